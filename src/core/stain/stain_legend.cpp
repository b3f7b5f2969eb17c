/*
 * Formats three legend lines from a stain setup and its scores: the scored stain with its
 * compartment and object count, the count in each tier, then the H-score and the positive
 * percentage.
 */
#include "core/stain/stain_legend.h"

#include <charconv>

namespace tintara {

namespace {

// One decimal, with a point in every locale.
std::string oneDecimal(double v)
{
    // A value whose fixed form needs more than 32 characters makes to_chars fail, and the text
    // becomes "?".
    char buffer[32];
    // Precision 1 rounds to one decimal, e.g. 123.456 gives "123.5".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

} // namespace

std::vector<std::string> StainLegendLines(const StainSetup& setup, const StainScores& scores, const std::string& objects)
{
    const size_t scored = static_cast<size_t>(setup.set.scored);
    // A scored index outside the set falls back to the word "stain" rather than reading past the
    // list.
    const std::string stain = scored < setup.set.stains.size() ? setup.set.stains[scored].name : std::string("stain");
    std::vector<std::string> lines;
    lines.push_back(stain + " (" + CompartmentName(setup.compartment) + "), " + std::to_string(scores.objects) + " " +
                    objects);
    // One threshold splits objects into two tiers, neg and pos; any other count reads four tiers,
    // neg to 3+.
    if (setup.thresholds.values.size() == 1)
        lines.push_back("neg " + std::to_string(scores.tiers[0]) + ", pos " + std::to_string(scores.tiers[1]));
    else
        lines.push_back("neg " + std::to_string(scores.tiers[0]) + ", 1+ " + std::to_string(scores.tiers[1]) + ", 2+ " +
                        std::to_string(scores.tiers[2]) + ", 3+ " + std::to_string(scores.tiers[3]));
    lines.push_back("H-score " + oneDecimal(scores.hScore) + ", positive " + oneDecimal(scores.positivePercent) + " %");
    return lines;
}

} // namespace tintara

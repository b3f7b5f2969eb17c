/*
 * Turns a score card into the lines of text shown to the user, one per figure, followed by the
 * card's notes. ScoreCardLines writes at most one headline for the share. For HER2 that is the
 * headline plus its membrane breakdown; otherwise for PD-L1 it is the TPS plus its category;
 * otherwise it is the plain share, phrased by the preset's kind. Each headline requires a counted
 * global share. After it come the hot-spot line, when a hot spot was found, and the
 * hormone-receptor category line. Adequacy is phrased by AdequacyWords, and counts pass through
 * GroupedCount.
 */
#include "core/scores/score_card_text.h"

#include "core/base/numbers.h"
#include "core/stain/stain_tables.h"

namespace tintara {

namespace {

const char* const kDash = "\xE2\x80\x93";     // en dash, between the ends of an interval
const char* const kLongDash = "\xE2\x80\x94"; // em dash, before the adequacy
const char* const kMicrons = "\xC2\xB5m";

std::string percentText(double v) { return FixedNumber(v, 1) + " %"; }

std::string intervalText(const ShareEstimate& s)
{
    return "(95 % CI " + FixedNumber(s.low, 1) + kDash + FixedNumber(s.high, 1) + " %)";
}

// Separates the cut-offs with commas and puts " and " before the last one: {5, 20} gives "5 % and
// 20 %", and {1, 5, 20} gives "1 %, 5 % and 20 %".
std::string cutoffList(const std::vector<double>& cutoffs)
{
    std::string text;
    for (size_t k = 0; k < cutoffs.size(); ++k) {
        if (k > 0)
            text += k + 1 == cutoffs.size() ? " and " : ", ";
        text += formatReal(cutoffs[k]) + " %";
    }
    return text;
}

// The singular is used only for exactly 1, so a count of 0 reads "0 nuclei".
std::string nucleiText(long long n) { return GroupedCount(n) + (n == 1 ? " nucleus" : " nuclei"); }
std::string cellsText(long long n) { return GroupedCount(n) + (n == 1 ? " cell" : " cells"); }

// What the HER2 score rests on, in words: "complete intense membranes", and so on.
std::string her2Basis(const std::string& score)
{
    // Any score other than 3+ or 2+, including 1+ and 0, is phrased as "stained membranes".
    if (score == "3+")
        return "complete intense membranes";
    if (score == "2+")
        return "complete membranes";
    return "stained membranes";
}

} // namespace

// Works on the digits of the absolute value, with a comma before each digit that leaves a multiple
// of 3 digits to its right. For 1204 (4 digits), k = 1 leaves 3, giving "1,204". The sign is put
// back in front.
std::string GroupedCount(long long n)
{
    const std::string digits = intText(n < 0 ? -n : n);
    std::string text;
    for (size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0)
            text += ',';
        text += digits[k];
    }
    return n < 0 ? "-" + text : text;
}

// The count argument separates "no nuclei" (0 or less) from "fewer than" the judgement's minimum,
// since the judgement itself holds only the minimum. Straddled cut-offs are appended after a
// comma, so both parts can appear. The result is "adequate" only when neither applies.
std::string AdequacyWords(const AdequacyJudgement& j, long long count)
{
    std::string words;
    if (j.adequacy == Adequacy::FewCells)
        words = count <= 0 ? "no nuclei" : "fewer than " + nucleiText(j.minimum);
    if (!j.straddled.empty()) {
        if (!words.empty())
            words += ", ";
        words += "near the " + cutoffList(j.straddled) + (j.straddled.size() == 1 ? " cut-off" : " cut-offs");
    }
    return words.empty() ? "adequate" : words;
}

std::vector<std::string> ScoreCardLines(const ScoreCard& card)
{
    std::vector<std::string> lines;
    const MarkerPreset& p = card.preset;
    const ShareEstimate& g = card.global;
    // HER2 takes precedence over TPS and the plain share. Its headline percent and interval are
    // those of h.deciding, while the count is the global count.
    if (card.her2 && g.counted()) {
        const Her2Score& h = *card.her2;
        lines.push_back(p.title + " " + h.score + ", " + her2Basis(h.score) + " in " + percentText(h.deciding.percent) +
                        " of cells " + intervalText(h.deciding) + ", " + cellsText(g.count) + " counted " + kLongDash +
                        " " + AdequacyWords(card.adequacy, g.count));
        lines.push_back("Membranes: none " + percentText(h.classes[0].percent) + ", incomplete faint " +
                        percentText(h.classes[1].percent) + ", complete weak-to-moderate " +
                        percentText(h.classes[2].percent) + ", complete intense " + percentText(h.classes[3].percent));
    } else if (card.tps && g.counted()) {
        lines.push_back(p.title + " TPS " + percentText(card.tps->percent) + " " + intervalText(*card.tps) + ", " +
                        cellsText(g.count) + " counted " + kLongDash + " " + AdequacyWords(card.adequacy, g.count));
        // The second PD-L1 line gives the category alone, as in "PD-L1 TPS 1-49%".
        lines.push_back(p.title + " TPS " + card.category);
    } else if (g.counted()) {
        std::string line = p.title;
        // The phrasing depends on the kind: "Ki-67 index 23.4 %" for proliferation, "45.2 % of
        // nuclei positive" for hormone receptors, and the bare percent for anything else.
        if (p.kind == ScoreCardKind::Proliferation)
            line += " index " + percentText(g.percent);
        else if (p.kind == ScoreCardKind::HormoneReceptor)
            line += " " + percentText(g.percent) + " of nuclei positive";
        else
            line += " " + percentText(g.percent);
        line += " " + intervalText(g) + ", " + nucleiText(g.count) + " counted " + kLongDash + " " +
                AdequacyWords(card.adequacy, g.count);
        lines.push_back(line);
    }
    // The hot-spot line is written independently of the headline. It uses the hot spot's own
    // share, count and adequacy judgement, and gives the radius in µm or px on the same test as
    // the score card.
    if (card.hotSpot && card.hotSpot->spot.found) {
        const HotSpotCard& h = *card.hotSpot;
        const bool microns = card.micronsPerPixel > 0;
        std::string line = "Hot spot " + percentText(h.share.percent) + " " + intervalText(h.share) + ", " +
                           nucleiText(h.share.count) + " within " + formatReal(p.hotSpotRadiusMicrons) +
                           (microns ? std::string(" ") + kMicrons : std::string(" px")) + " of (" +
                           FixedNumber(h.spot.x, 0) + ", " + FixedNumber(h.spot.y, 0) + ") px";
        if (microns)
            line += ", (" + FixedNumber(h.spot.x * card.micronsPerPixel, 1) + ", " +
                    FixedNumber(h.spot.y * card.micronsPerPixel, 1) + ") " + kMicrons;
        // The field is set only on a case's card, to name the picture that holds the hot spot.
        if (!h.field.empty())
            line += " in " + h.field;
        line += std::string(" ") + kLongDash + " " + AdequacyWords(h.adequacy, h.share.count);
        lines.push_back(line);
    }
    // The category line is written only for counted hormone-receptor cards; the intensity part is
    // left out when the intensity is empty.
    if (p.kind == ScoreCardKind::HormoneReceptor && g.counted()) {
        std::string line = p.title + " " + card.category;
        if (!card.intensity.empty())
            line += ", " + card.intensity + " intensity";
        line += ", Allred " + intText(card.stain.allred);
        lines.push_back(line);
    }
    // The notes always come last, after every figure line.
    lines.insert(lines.end(), card.notes.begin(), card.notes.end());
    return lines;
}

} // namespace tintara

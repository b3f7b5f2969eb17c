/*
 * Sorts each object into a tier by its value and turns the counts per tier into summary scores. It
 * also maps compartments to and from the names that setup files use. TierOf only counts the
 * thresholds a value reaches, so it gives ordered tiers only for thresholds that have passed
 * CheckThresholds. ScoreTiers needs just the tiers and, if given, the areas in the same order.
 */
#include "core/stain/stain_scores.h"

#include <cmath>

namespace tintara {

std::string CompartmentName(StainCompartment compartment)
{
    switch (compartment) {
    case StainCompartment::NucleusMean:
        return "nucleus";
    case StainCompartment::NucleusMax:
        return "nucleus_max";
    case StainCompartment::CellMean:
        return "cell";
    case StainCompartment::CytoplasmMean:
        return "cytoplasm";
    case StainCompartment::Membrane:
        return "membrane";
    }
    // Reached only for a value outside the enum's named members; it falls back to the first name.
    return "nucleus";
}

std::optional<StainCompartment> CompartmentOfName(const std::string& name)
{
    // The match is exact and case-sensitive, which is why the setup reader lower-cases the text
    // before calling.
    for (StainCompartment c : {StainCompartment::NucleusMean, StainCompartment::NucleusMax, StainCompartment::CellMean,
                               StainCompartment::CytoplasmMean, StainCompartment::Membrane})
        if (CompartmentName(c) == name)
            return c;
    return std::nullopt;
}

bool CheckThresholds(const StainThresholds& thresholds, std::string& error)
{
    const std::vector<double>& t = thresholds.values;
    if (t.size() != 1 && t.size() != 3) {
        error = "Tiers take three thresholds, or one.";
        return false;
    }
    for (double v : t) {
        if (!std::isfinite(v)) {
            error = "A tier threshold is not a number.";
            return false;
        }
        // Optical densities of stain start at 0: a threshold below it puts every nucleus, however
        // pale, in a tier above the negative one.
        if (v < 0) {
            error = "A tier threshold is below 0; the thresholds are optical densities of 0 or more.";
            return false;
        }
    }
    if (t.size() == 3 && !(t[0] < t[1] && t[1] < t[2])) {
        error = "The tier thresholds must rise: t1 < t2 < t3.";
        return false;
    }
    return true;
}

// Counts the thresholds at or below the value. With 0.2, 0.4 and 0.6, a value of 0.4 gives tier 2
// and 0.1 gives tier 0. A NaN compares false with every threshold, so it lands in tier 0.
int TierOf(double value, const StainThresholds& thresholds)
{
    int tier = 0;
    for (double t : thresholds.values)
        if (value >= t)
            ++tier;
    return tier;
}

StainScores ScoreTiers(const std::vector<int>& tiers, const std::vector<double>& areas)
{
    StainScores s;
    s.objects = static_cast<int>(tiers.size());
    double positiveArea = 0, allArea = 0;
    for (size_t i = 0; i < tiers.size(); ++i) {
        // Tiers outside 0..3 are clamped, so the counts always index inside the array.
        const int tier = tiers[i] < 0 ? 0 : (tiers[i] > 3 ? 3 : tiers[i]);
        ++s.tiers[static_cast<size_t>(tier)];
        // When areas is shorter than tiers, only the objects that have an area count towards the
        // index by area.
        if (i < areas.size()) {
            allArea += areas[i];
            if (tier > 0)
                positiveArea += areas[i];
        }
    }
    if (s.objects == 0)
        return s;
    const double n = s.objects;
    const int positives = s.tiers[1] + s.tiers[2] + s.tiers[3];
    // Example: tiers 0, 1, 2, 3 give 3 positives and a weighted sum of 6, so 75 % positive and an
    // H-score of 150.
    const int weighted = s.tiers[1] + 2 * s.tiers[2] + 3 * s.tiers[3];
    s.positivePercent = 100.0 * positives / n;
    s.hScore = 100.0 * weighted / n;
    s.labellingIndexCount = s.positivePercent;
    s.labellingIndexArea = allArea > 0 ? 100.0 * positiveArea / allArea : 0;
    // The proportion bands compare counts in integers, so that a share of exactly 1/3 is not
    // "below 1/3" through rounding.
    const long long p = positives, all = s.objects;
    // Continuing the example, p = 3 and all = 4: 3p = 9 is not below 2 × 4, so the proportion is
    // 5. For intensity, 18 > 21 fails but 18 > 15 holds, so the intensity is 2 and Allred is 7.
    if (p == 0)
        s.allredProportion = 0;
    else if (100 * p < all)
        s.allredProportion = 1;
    else if (10 * p < all)
        s.allredProportion = 2;
    else if (3 * p < all)
        s.allredProportion = 3;
    else if (3 * p < 2 * all)
        s.allredProportion = 4;
    else
        s.allredProportion = 5;
    // Mean tier of the positives against 7/3 and 5/3, again in integers: weighted / p > 7/3.
    if (p == 0)
        s.allredIntensity = 0;
    else if (3LL * weighted > 7 * p)
        s.allredIntensity = 3;
    else if (3LL * weighted > 5 * p)
        s.allredIntensity = 2;
    else
        s.allredIntensity = 1;
    s.allred = s.allredProportion + s.allredIntensity;
    return s;
}

} // namespace tintara

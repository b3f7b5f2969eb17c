/*
 * Turns a measurement's nuclei into scored nuclei, keeps the ones inside the included area and
 * counts them per tier. ScoresOfCounts rebuilds a tier list from counts alone, so the stain scores
 * can also be computed from counts pooled across pictures.
 */
#include "core/scores/scored_nuclei.h"

#include <algorithm>

namespace tintara {

std::vector<ScoredNucleus> ScoredNucleiOf(const NucleiMeasurement& measurement)
{
    std::vector<ScoredNucleus> nuclei;
    nuclei.reserve(measurement.nuclei.size());
    // A nucleus with no matching entry in tiers, because tiers is shorter than nuclei, gets tier 0
    // (negative).
    for (size_t i = 0; i < measurement.nuclei.size(); ++i)
        nuclei.push_back({measurement.nuclei[i].x, measurement.nuclei[i].y,
                          i < measurement.tiers.size() ? measurement.tiers[i] : 0});
    return nuclei;
}

std::vector<ScoredNucleus> IncludedNuclei(const std::vector<ScoredNucleus>& nuclei, const IncludedArea& included)
{
    // An empty function returns a copy of every nucleus.
    if (!included)
        return nuclei;
    std::vector<ScoredNucleus> kept;
    for (const ScoredNucleus& n : nuclei)
        if (included(n.x, n.y))
            kept.push_back(n);
    return kept;
}

TierCounts& TierCounts::operator+=(const TierCounts& other)
{
    for (size_t t = 0; t < tiers.size(); ++t)
        tiers[t] += other.tiers[t];
    return *this;
}

TierCounts CountTiers(const std::vector<ScoredNucleus>& nuclei)
{
    TierCounts counts;
    for (const ScoredNucleus& n : nuclei)
        ++counts.tiers[static_cast<size_t>(std::clamp(n.tier, 0, 3))];
    return counts;
}

StainScores ScoresOfCounts(const TierCounts& counts)
{
    // The stain scores are defined over a list of tiers; a list in tier order has the same counts.
    std::vector<int> tiers;
    tiers.reserve(static_cast<size_t>(counts.total()));
    for (int t = 0; t < 4; ++t)
        tiers.insert(tiers.end(), static_cast<size_t>(counts.tiers[static_cast<size_t>(t)]), t);
    return ScoreTiers(tiers, {});
}

} // namespace tintara

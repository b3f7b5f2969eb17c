#pragma once
// The nuclei a score card counts: each one's centre and tier, kept to the included area when the
// analysis has one (regions drawn or read), and their counts per tier. A nucleus is positive
// from tier 1 (1+) up.
#include "core/stain/stain_measurement.h"

#include <array>
#include <functional>
#include <vector>

namespace tintara {

struct ScoredNucleus {
    double x = 0; // centre, picture pixels (a pixel's centre at whole numbers)
    double y = 0;
    int tier = 0; // 0 negative, 1..3 the tiers 1+..3+

    bool operator==(const ScoredNucleus&) const = default;
};

// Whether a point of the picture (pixels) lies in the included area. An empty function includes
// everything.
using IncludedArea = std::function<bool(double x, double y)>;

// The nuclei of a measurement with their tiers.
std::vector<ScoredNucleus> ScoredNucleiOf(const NucleiMeasurement& measurement);

// The nuclei whose centres lie in the included area, in their order.
std::vector<ScoredNucleus> IncludedNuclei(const std::vector<ScoredNucleus>& nuclei, const IncludedArea& included);

struct TierCounts {
    std::array<long long, 4> tiers{}; // negative, 1+, 2+, 3+

    long long total() const { return tiers[0] + tiers[1] + tiers[2] + tiers[3]; }
    long long positives() const { return tiers[1] + tiers[2] + tiers[3]; }
    TierCounts& operator+=(const TierCounts& other);
    bool operator==(const TierCounts&) const = default;
};

// Tiers below 0 count as negative, above 3 as 3+.
TierCounts CountTiers(const std::vector<ScoredNucleus>& nuclei);

// The stain scores (positive share, H-score, Allred) of nuclei in these counts.
StainScores ScoresOfCounts(const TierCounts& counts);

} // namespace tintara

#pragma once
// One-to-one matching of a pathologist's points to the program's nuclei: a point and a nucleus
// may pair when they lie at most a given distance apart, and of all pairings the one with the
// most pairs is taken and, among those, the one with the least total distance (an optimal
// assignment, solved by the Hungarian method). Only the points and nuclei that reach each other,
// directly or through others, are solved together, so a picture's thousands of points make many
// small problems. A group too large to solve exactly (more than about four million point-nucleus
// couples) is paired greedily, nearest first, and the matching says so.
#include <cstddef>
#include <utility>
#include <vector>

namespace tintara {

using PlanePoint = std::pair<double, double>; // x, y

struct PointPair {
    size_t point = 0;   // place among the points
    size_t nucleus = 0; // place among the nuclei
    double distance = 0;

    bool operator==(const PointPair&) const = default;
};

struct PointMatching {
    std::vector<PointPair> pairs; // in the order of the points
    std::vector<size_t> missed;   // points no nucleus was paired with, rising
    std::vector<size_t> extra;    // nuclei no point was paired with, rising
    bool greedy = false;          // some group was paired greedily
};

inline constexpr size_t kMaxExactCouples = size_t{1} << 22;

// maxDistance in pixels, above 0. A group whose points times nuclei exceed maxExactCouples is
// paired greedily.
PointMatching MatchPoints(const std::vector<PlanePoint>& points, const std::vector<PlanePoint>& nuclei,
                          double maxDistance, size_t maxExactCouples = kMaxExactCouples);

} // namespace tintara

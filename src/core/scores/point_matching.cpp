/*
 * Pairs points with nuclei one to one within a distance. candidates finds every point-nucleus
 * couple in reach through a grid of cells as wide as the distance, and Components joins those
 * couples into groups that reach each other directly or through others. MatchPoints then solves
 * each group on its own. A group whose distinct points times distinct nuclei stay within
 * maxExactCouples goes to solveExactly, which fills a dense cost matrix for hungarian; a larger
 * group goes to solveGreedily, nearest couple first. Groups are visited by rising root, and the
 * missed points and extra nuclei are rebuilt at the end from the pairs alone.
 */
#include "core/scores/point_matching.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace tintara {

namespace {

// A couple in reach: the point and the nucleus by their places in the input lists, with their
// Euclidean distance.
struct Candidate {
    size_t point, nucleus;
    double distance;
};

// Union-find over points and nuclei together, where nucleus n is node points.size() + n. join
// hangs the larger root under the smaller, so each set's root is its smallest node. A group made
// from candidates always holds a point, so its root is its smallest point.
class Components {
public:
    explicit Components(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), size_t{0}); }
    size_t find(size_t a)
    {
        // Path halving: each step hangs a node on its grandparent, which shortens later finds.
        while (parent_[a] != a)
            a = parent_[a] = parent_[parent_[a]];
        return a;
    }
    void join(size_t a, size_t b)
    {
        a = find(a);
        b = find(b);
        if (a != b)
            parent_[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<size_t> parent_;
};

// Each couple comes back at most once, because a nucleus lies in one cell and a point looks at
// nine distinct cells. For example, with maxDistance 10 the point (25, 3) lies in cell (2, 0); the
// nucleus (31, 12) lies in cell (3, 1) and is checked, but at sqrt(117), about 10.8, it is out of
// reach.
std::vector<Candidate> candidates(const std::vector<PlanePoint>& points, const std::vector<PlanePoint>& nuclei,
                                  double maxDistance)
{
    // Nuclei binned into cells as wide as the distance: a point reaches only its own cell and the
    // eight around it.
    const auto key = [&](double x, double y) {
        // Clamped so that a distance tiny beside the coordinates cannot overflow the cell number.
        const long long i = static_cast<long long>(std::clamp(std::floor(x / maxDistance), -1e15, 1e15));
        const long long j = static_cast<long long>(std::clamp(std::floor(y / maxDistance), -1e15, 1e15));
        return std::pair<long long, long long>(i, j);
    };
    struct Hash {
        size_t operator()(const std::pair<long long, long long>& k) const
        {
            // Mixes the two cell numbers into one hash; a collision costs only time, since the map
            // still compares whole keys.
            return std::hash<long long>()(k.first * 1000003LL ^ k.second);
        }
    };
    std::unordered_map<std::pair<long long, long long>, std::vector<size_t>, Hash> cells;
    for (size_t n = 0; n < nuclei.size(); ++n)
        cells[key(nuclei[n].first, nuclei[n].second)].push_back(n);
    std::vector<Candidate> found;
    // Squared distances are compared so that a square root is taken only for kept couples; a
    // couple exactly maxDistance apart is kept.
    const double d2 = maxDistance * maxDistance;
    for (size_t p = 0; p < points.size(); ++p) {
        const auto [i, j] = key(points[p].first, points[p].second);
        for (long long dj = -1; dj <= 1; ++dj)
            for (long long di = -1; di <= 1; ++di) {
                const auto cell = cells.find({i + di, j + dj});
                if (cell == cells.end())
                    continue;
                for (size_t n : cell->second) {
                    const double dx = nuclei[n].first - points[p].first, dy = nuclei[n].second - points[p].second;
                    const double dd = dx * dx + dy * dy;
                    if (dd <= d2)
                        found.push_back({p, n, std::sqrt(dd)});
                }
            }
    }
    return found;
}

// The assignment of rows to columns (rows <= columns) of least total cost; column of each row.
std::vector<size_t> hungarian(const std::vector<double>& cost, size_t rows, size_t columns)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> u(rows + 1, 0), v(columns + 1, 0);
    std::vector<size_t> rowOf(columns + 1, 0), way(columns + 1, 0);
    for (size_t i = 1; i <= rows; ++i) {
        // The new row starts the search on the dummy column 0.
        rowOf[0] = i;
        size_t j0 = 0;
        std::vector<double> least(columns + 1, inf);
        std::vector<bool> used(columns + 1, false);
        do {
            used[j0] = true;
            const size_t i0 = rowOf[j0];
            double delta = inf;
            size_t j1 = 0;
            // least[j] is the cheapest reduced cost found so far to reach column j, and way[j] is
            // the column it was reached from; j1 becomes the cheapest unused column.
            for (size_t j = 1; j <= columns; ++j)
                if (!used[j]) {
                    const double reduced = cost[(i0 - 1) * columns + (j - 1)] - u[i0] - v[j];
                    if (reduced < least[j]) {
                        least[j] = reduced;
                        way[j] = j0;
                    }
                    if (least[j] < delta) {
                        delta = least[j];
                        j1 = j;
                    }
                }
            // Shifts the potentials so that used columns keep a reduced cost of zero and column j1
            // becomes reachable at zero.
            for (size_t j = 0; j <= columns; ++j)
                if (used[j]) {
                    u[rowOf[j]] += delta;
                    v[j] -= delta;
                } else {
                    least[j] -= delta;
                }
            j0 = j1;
        } while (rowOf[j0] != 0);
        // Walks back along way, moving each row one column along the path; this gives the new row
        // its column without changing the total of the earlier rows.
        do {
            const size_t j1 = way[j0];
            rowOf[j0] = rowOf[j1];
            j0 = j1;
        } while (j0 != 0);
    }
    // Columns are 0-based here again, with the dummy column dropped.
    std::vector<size_t> columnOf(rows, 0);
    for (size_t j = 1; j <= columns; ++j)
        if (rowOf[j] != 0)
            columnOf[rowOf[j] - 1] = j - 1;
    return columnOf;
}

// Renumbers the group's distinct points and nuclei to 0.. by their sorted ids. The smaller side
// becomes the rows, because hungarian needs rows <= columns.
void solveExactly(const std::vector<Candidate>& group, double maxDistance, std::vector<PointPair>& pairs)
{
    std::vector<size_t> points, nuclei;
    for (const Candidate& c : group) {
        points.push_back(c.point);
        nuclei.push_back(c.nucleus);
    }
    for (std::vector<size_t>* list : {&points, &nuclei}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    const bool pointRows = points.size() <= nuclei.size();
    const size_t rows = pointRows ? points.size() : nuclei.size();
    const size_t columns = pointRows ? nuclei.size() : points.size();
    // A couple out of reach costs more than every couple in reach together, so no pairing with
    // fewer couples in reach can cost less than one with more.
    const double out = (static_cast<double>(rows) + 1) * maxDistance + 1;
    // Every couple starts out of reach. For example, with 2 rows and maxDistance 10, out is 31,
    // while any two couples in reach cost at most 20.
    std::vector<double> cost(rows * columns, out);
    // Gives an id's place in its sorted, deduplicated list by binary search.
    const auto place = [](const std::vector<size_t>& list, size_t id) {
        return static_cast<size_t>(std::lower_bound(list.begin(), list.end(), id) - list.begin());
    };
    for (const Candidate& c : group) {
        const size_t p = place(points, c.point), n = place(nuclei, c.nucleus);
        // The cell depends on the orientation: the point's row when points are the rows, otherwise
        // the nucleus's row.
        cost[pointRows ? p * columns + n : n * columns + p] = c.distance;
    }
    const std::vector<size_t> columnOf = hungarian(cost, rows, columns);
    for (size_t r = 0; r < rows; ++r) {
        const double d = cost[r * columns + columnOf[r]];
        // Exact equality is enough, because out is only ever stored, never computed into, and it
        // exceeds every distance in reach; such a row stays unpaired.
        if (d == out)
            continue;
        const size_t p = pointRows ? points[r] : points[columnOf[r]];
        const size_t n = pointRows ? nuclei[columnOf[r]] : nuclei[r];
        pairs.push_back({p, n, d});
    }
}

// The group is taken by value because it is sorted here. Ties in distance go to the lower point,
// then to the lower nucleus, so the pairing does not depend on the order of the candidates.
void solveGreedily(std::vector<Candidate> group, std::vector<PointPair>& pairs, std::vector<bool>& pointTaken,
                   std::vector<bool>& nucleusTaken)
{
    std::sort(group.begin(), group.end(), [](const Candidate& a, const Candidate& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        return a.point != b.point ? a.point < b.point : a.nucleus < b.nucleus;
    });
    for (const Candidate& c : group)
        if (!pointTaken[c.point] && !nucleusTaken[c.nucleus]) {
            pointTaken[c.point] = nucleusTaken[c.nucleus] = true;
            pairs.push_back({c.point, c.nucleus, c.distance});
        }
}

} // namespace

// Invalid distances (zero, negative, NaN, infinite) give no candidates, so every point is missed
// and every nucleus extra.
PointMatching MatchPoints(const std::vector<PlanePoint>& points, const std::vector<PlanePoint>& nuclei,
                          double maxDistance, size_t maxExactCouples)
{
    PointMatching m;
    std::vector<Candidate> all;
    if (maxDistance > 0 && std::isfinite(maxDistance))
        all = candidates(points, nuclei, maxDistance);
    Components components(points.size() + nuclei.size());
    // Nuclei are offset past the points so the two share one index space.
    for (const Candidate& c : all)
        components.join(c.point, points.size() + c.nucleus);
    std::unordered_map<size_t, std::vector<Candidate>> groups;
    // Each candidate is filed under the root of its point, which is also its nucleus's root after
    // the joins.
    for (const Candidate& c : all)
        groups[components.find(c.point)].push_back(c);
    std::vector<size_t> roots;
    for (const auto& [root, group] : groups)
        roots.push_back(root);
    // Sorted roots make the order of the groups, and of the greedy flags, independent of the hash
    // map's order.
    std::sort(roots.begin(), roots.end());

    std::vector<bool> pointTaken(points.size(), false), nucleusTaken(nuclei.size(), false);
    for (size_t root : roots) {
        const std::vector<Candidate>& group = groups[root];
        // For example, 30 distinct points and 40 distinct nuclei give 1,200 couples, far below the
        // default of 2^22, so that group is solved exactly.
        size_t groupPoints = 0, groupNuclei = 0;
        {
            std::vector<size_t> p, n;
            for (const Candidate& c : group) {
                p.push_back(c.point);
                n.push_back(c.nucleus);
            }
            std::sort(p.begin(), p.end());
            std::sort(n.begin(), n.end());
            groupPoints = static_cast<size_t>(std::unique(p.begin(), p.end()) - p.begin());
            groupNuclei = static_cast<size_t>(std::unique(n.begin(), n.end()) - n.begin());
        }
        if (groupPoints * groupNuclei <= maxExactCouples) {
            solveExactly(group, maxDistance, m.pairs);
        } else {
            solveGreedily(group, m.pairs, pointTaken, nucleusTaken);
            m.greedy = true;
        }
    }
    // Each point appears in at most one pair, so sorting by point alone gives one fixed order.
    std::sort(m.pairs.begin(), m.pairs.end(), [](const PointPair& a, const PointPair& b) { return a.point < b.point; });
    // The flags are rebuilt from the pairs, because exact groups never set them.
    std::fill(pointTaken.begin(), pointTaken.end(), false);
    std::fill(nucleusTaken.begin(), nucleusTaken.end(), false);
    for (const PointPair& p : m.pairs)
        pointTaken[p.point] = nucleusTaken[p.nucleus] = true;
    // Scanning in index order leaves missed and extra rising.
    for (size_t p = 0; p < points.size(); ++p)
        if (!pointTaken[p])
            m.missed.push_back(p);
    for (size_t n = 0; n < nuclei.size(); ++n)
        if (!nucleusTaken[n])
            m.extra.push_back(n);
    return m;
}

} // namespace tintara

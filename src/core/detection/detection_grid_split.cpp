// The filter and split of GridGroupDetection over owner cells. On stained tissue the groups are
// large and a split peels one layer off each of them per round, so the split looks at every point
// of the large groups some thirty times: here each point is the offset of its cell in the owner
// grid, its eight neighbours are read at fixed offsets from it, and its picture position is worked
// out only where a result or the group list needs it. The steps, their order and what they tell
// the host are those of FilterAndSplitGroups; the equivalence tests run both.
#include "core/detection/detection_grid.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include <emmintrin.h>

namespace tintara {

namespace {

// Whether the eight neighbours of the cell at `at` (one the owner holds, in columns `column`
// cells apart) are all the owner's. The column before, the cell's own and the one after are read
// as four cells each from the row above: the first three of each are the neighbours and the cell
// itself.
inline bool allNeighboursOwnedBy(const int32_t* at, std::ptrdiff_t column, int32_t owner)
{
    const __m128i want = _mm_set1_epi32(owner);
    const __m128i before = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at - column - 1)), want);
    const __m128i here = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1)), want);
    const __m128i after = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + column - 1)), want);
    const int mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(_mm_and_si128(before, here), after)));
    return (mask & 7) == 7;
}

} // namespace

bool GridGroupDetection::CanSplitByCells()
{
    if (joinByPoints || Debugging() || Step() < 1 || Step() != cellStep_)
        return false;
    // A group list loaded by hand may hold a point twice, which one cell cannot tell apart.
    const auto noPointTwice = [this](std::vector<Group>& list, int sign) {
        constexpr int32_t kVisited = INT32_MIN;
        bool once = true;
        for (size_t k = 1; k < list.size() && once; ++k) {
            for (const DetectionPoint& p : list[k].points) {
                int32_t* cell = Cell(p.x, p.y);
                once = once && *cell != kVisited;
                *cell = kVisited;
            }
            SetOwner(list[k].points, static_cast<int32_t>(k) * sign);
        }
        return once;
    };
    return OwnersMatch(groups_, kGroupOwner) && OwnersMatch(pieces_, kPieceOwner) && noPointTwice(groups_, kGroupOwner) &&
           noPointTwice(pieces_, kPieceOwner);
}

GridGroupDetection::Cells GridGroupDetection::CellsOf(const std::vector<DetectionPoint>& points) const
{
    Cells cells;
    cells.reserve(points.size());
    for (const DetectionPoint& p : points)
        cells.push_back(static_cast<uint32_t>(cellColumn_[static_cast<size_t>(p.x)] + cellRow_[static_cast<size_t>(p.y)]));
    return cells;
}

DetectionPoint GridGroupDetection::PointOf(uint32_t cell) const
{
    // Cell (column i + 1, row j + 1) holds the grid point at (1 + i step, 1 + j step).
    const int s = Step();
    const int column = static_cast<int>(cell / stride_), row = static_cast<int>(cell % stride_);
    return {1 + (column - 1) * s, 1 + (row - 1) * s};
}

std::vector<DetectionPoint> GridGroupDetection::PointsOf(const Cells& cells) const
{
    std::vector<DetectionPoint> points;
    points.reserve(cells.size());
    for (const uint32_t c : cells)
        points.push_back(PointOf(c));
    return points;
}

void GridGroupDetection::FilterAndSplitByCells(bool drawMarkers)
{
    const long countMax = CountMax(), countMin = CountMin();
    std::ptrdiff_t offsets[8];
    std::copy(std::begin(neighbourOffsets_), std::end(neighbourOffsets_), offsets);

    // The groups' and pieces' points as cells while the split runs; groups_ keeps each group's
    // other state, and gets the points back (as does pieces_) whenever the split ends.
    std::vector<Cells> groupCells(groups_.size()), pieceCells(pieces_.size());
    for (size_t k = 1; k < groups_.size(); ++k) {
        groupCells[k] = CellsOf(groups_[k].points);
        std::vector<DetectionPoint>().swap(groups_[k].points);
    }
    for (size_t k = 1; k < pieces_.size(); ++k)
        pieceCells[k] = CellsOf(pieces_[k].points);
    const auto giveBack = [&] {
        for (size_t k = 1; k < groupCells.size(); ++k)
            if (!groupCells[k].empty())
                groups_[k].points = PointsOf(groupCells[k]);
        pieces_.assign(pieceCells.size(), Group{});
        for (size_t k = 1; k < pieceCells.size(); ++k)
            pieces_[k].points = PointsOf(pieceCells[k]);
    };
    std::vector<DetectionPoint> centrePoints;
    const auto accept = [&](size_t k) {
        centrePoints.clear();
        for (const uint32_t c : groupCells[k])
            centrePoints.push_back(PointOf(c));
        AcceptGroup(centrePoints, drawMarkers);
        SetCellOwner(groupCells[k], 0);
        Cells().swap(groupCells[k]);
        groups_[k] = Group{};
    };
    const auto tooLarge = [&](size_t k) { return static_cast<long>(groupCells[k].size()) - 1 > countMax; };

    for (size_t k = 1; k < groupCells.size(); ++k) {
        if (groupCells[k].empty())
            continue;
        const long n = static_cast<long>(groupCells[k].size()) - 1;
        if (countMin <= n && n <= countMax) {
            accept(k);
        } else if (n < countMin) {
            SetCellOwner(groupCells[k], 0);
            Cells().swap(groupCells[k]);
            groups_[k] = Group{};
        }
    }

    Cells interior;
    std::vector<std::vector<int32_t>> besidePiece;
    bool split = true;
    while (split) {
        split = false;
        const size_t last = groupCells.size() - 1;
        for (size_t k = 1; k <= last; ++k) {
            if (SplitStopped()) {
                giveBack();
                return;
            }
            if (groupCells[k].empty() || !tooLarge(k))
                continue;
            Cells points = std::move(groupCells[k]);
            groupCells[k] = Cells();
            // What is left after one layer is taken off: the points whose eight neighbours all
            // belong to the group.
            const int32_t owner = static_cast<int32_t>(k);
            interior.clear();
            const int32_t* grid = owners_.data();
            const std::ptrdiff_t column = static_cast<std::ptrdiff_t>(stride_);
            for (const uint32_t c : points)
                if (allNeighboursOwnedBy(grid + c, column, owner))
                    interior.push_back(c);
            if (interior.empty()) {
                const long n = static_cast<long>(points.size()) - 1;
                const long r = SplitTrim(n);
                for (long i = r; i <= n - r - 1; ++i)
                    interior.push_back(points[static_cast<size_t>(i)]);
            }
            SetCellOwner(points, 0);
            groups_[k] = Group{};
            for (const Cells& piece : pieceCells)
                SetCellOwner(piece, 0);
            pieceCells.assign(1, Cells());
            besidePiece.assign(1, {});
            // Each point joins the lowest piece beside it, or starts a piece of its own. Which
            // pieces touch is noted on the way: no piece changes before they are joined, so the
            // pieces a point sees now are the ones the join would find beside it.
            // Every cell that holds a negative owner is one of these pieces (the cells of the
            // pieces before were emptied above, and groups own positive ones), so a piece beside
            // a point is always one on the list and never empty.
            for (const uint32_t c : interior) {
                const int32_t* cell = &owners_[c];
                // The lowest piece: owners -1, -2, ... read as 0, 1, ... unsigned, and every
                // other owner (0 or a group's) as 2^31 or more.
                uint32_t lowest = UINT32_MAX, highest = 0;
                for (const std::ptrdiff_t offset : offsets) {
                    const uint32_t piece = static_cast<uint32_t>(-cell[offset] - 1);
                    lowest = std::min(lowest, piece);
                    highest = std::max(highest, piece < 0x80000000u ? piece : 0);
                }
                int32_t best;
                if (lowest < 0x80000000u) {
                    best = static_cast<int32_t>(lowest) + 1;
                    pieceCells[static_cast<size_t>(best)].push_back(c);
                } else {
                    pieceCells.push_back(Cells{c});
                    besidePiece.emplace_back();
                    best = static_cast<int32_t>(pieceCells.size() - 1);
                }
                owners_[c] = -best;
                // Pieces other than the one joined lie beside the point only when the lowest
                // and the highest piece around it differ.
                if (lowest >= 0x80000000u || highest == lowest)
                    continue;
                for (const std::ptrdiff_t offset : offsets) {
                    const int32_t other = -cell[offset];
                    if (other <= 0 || other == best)
                        continue;
                    std::vector<int32_t>& mine = besidePiece[static_cast<size_t>(best)];
                    if (!mine.empty() && mine.back() == other)
                        continue;
                    mine.push_back(other);
                    besidePiece[static_cast<size_t>(other)].push_back(best);
                }
            }
            if (MergePieces(pieceCells, besidePiece)) {
                giveBack();
                return;
            }
            for (size_t i = 1; i < pieceCells.size(); ++i) {
                if (pieceCells[i].empty())
                    continue;
                if (SplitStopped()) {
                    giveBack();
                    return;
                }
                groups_.push_back(Group{});
                groupCells.push_back(std::move(pieceCells[i]));
                pieceCells[i] = Cells();
                SetCellOwner(groupCells.back(), static_cast<int32_t>(groupCells.size() - 1));
            }
            split = true;
        }
        for (size_t k = 1; k < groupCells.size(); ++k)
            if (!groupCells[k].empty() && !tooLarge(k))
                accept(k);
    }
    host_.setBusyPointer(false);
    giveBack();
}

bool GridGroupDetection::MergePieces(std::vector<Cells>& list, std::vector<std::vector<int32_t>>& beside)
{
    // MergeGroups over the pieces as cells: the same union-find join, given the pieces beside
    // each piece (in any order, a piece named more than once), the columns compared as grid
    // columns (a point's column is its cell's offset over the column stride, and picture columns
    // are one step apart per grid column).
    const int last = static_cast<int>(list.size()) - 1;
    const size_t count = list.size();
    constexpr int32_t kEnd = -1;
    std::vector<int32_t> next(count, kEnd), tail(count);
    std::vector<size_t> firstColumn(count, 0), lastColumn(count, 0);
    std::vector<size_t> length(count, 0);
    std::vector<int32_t> parent(count);
    std::vector<uint32_t> seen(count, 0);
    uint32_t mark = 0;
    for (size_t k = 0; k < count; ++k)
        parent[k] = tail[k] = static_cast<int32_t>(k);
    for (size_t k = 1; k < count; ++k) {
        const Cells& own = list[k];
        if (own.empty())
            continue;
        firstColumn[k] = own.front() / stride_;
        lastColumn[k] = own.back() / stride_;
        length[k] = own.size();
    }
    auto find = [&parent](int32_t k) {
        while (parent[static_cast<size_t>(k)] != k) {
            const int32_t up = parent[static_cast<size_t>(parent[static_cast<size_t>(k)])];
            parent[static_cast<size_t>(k)] = up;
            k = up;
        }
        return k;
    };
    auto columnsApart = [&](size_t a, size_t b) {
        return lastColumn[a] + 1 < firstColumn[b] || lastColumn[b] + 1 < firstColumn[a];
    };

    bool stopped = false;
    for (int pass = 0; pass < 2 && !stopped; ++pass) {
        ProgressZero();
        for (int j = last; j >= 1; --j) {
            if (CheckForStop()) {
                stopped = true;
                break;
            }
            const size_t source = static_cast<size_t>(j);
            if (length[source] > 0) {
                std::vector<int32_t>& neighbours = beside[source];
                ++mark;
                seen[source] = mark;
                int32_t best = 0;
                size_t kept = 0;
                for (const int32_t named : neighbours) {
                    const int32_t k = find(named);
                    if (seen[static_cast<size_t>(k)] == mark)
                        continue;
                    seen[static_cast<size_t>(k)] = mark;
                    neighbours[kept++] = k;
                    if (k > best && k < last && !columnsApart(static_cast<size_t>(k), source))
                        best = k;
                }
                neighbours.resize(kept);
                if (best > 0) {
                    const size_t target = static_cast<size_t>(best);
                    parent[source] = best;
                    next[static_cast<size_t>(tail[target])] = static_cast<int32_t>(source);
                    tail[target] = tail[source];
                    lastColumn[target] = lastColumn[source];
                    length[target] += length[source];
                    length[source] = 0;
                    std::vector<int32_t>& into = beside[target];
                    if (into.size() < neighbours.size())
                        into.swap(neighbours);
                    into.insert(into.end(), neighbours.begin(), neighbours.end());
                    std::vector<int32_t>().swap(neighbours);
                }
            }
            MergeProgress(j, last);
        }
    }

    for (size_t k = 1; k < count; ++k) {
        if (parent[k] != static_cast<int32_t>(k) || next[k] == kEnd)
            continue;
        Cells& own = list[k];
        own.reserve(length[k]);
        for (int32_t g = next[k]; g != kEnd; g = next[static_cast<size_t>(g)]) {
            Cells& joined = list[static_cast<size_t>(g)];
            SetCellOwner(joined, static_cast<int32_t>(k) * kPieceOwner);
            own.insert(own.end(), joined.begin(), joined.end());
            Cells().swap(joined);
        }
    }
    EndMerge();
    return stopped;
}

} // namespace tintara

#include "core/detection/detection_grid.h"

#include "core/detection/detection_text.h"

#include <algorithm>

namespace tintara {

namespace {

constexpr ColorValue kEdgeDot = rgbColor(0, 0, 0);
constexpr ColorValue kPieceDot = rgbColor(255, 255, 0);
constexpr ColorValue kSplitDot = rgbColor(255, 0, 255);
constexpr int kNeighbourDx[8] = {-1, -1, 1, 1, 0, 0, -1, 1};
constexpr int kNeighbourDy[8] = {0, -1, 0, 1, -1, 1, 1, -1};

} // namespace

void GridGroupDetection::BeginScan(int width, int height)
{
    ++listGeneration_;
    const int s = Step();
    gridWidth_ = width >= 1 && s >= 1 ? (width - 1) / s + 1 : 0;
    gridHeight_ = height >= 1 && s >= 1 ? (height - 1) / s + 1 : 0;
    stride_ = static_cast<size_t>(gridHeight_) + 2;
    // Four cells more than the grid: the split reads the three neighbours of a column side by
    // side as four (detection_grid_split.cpp), one past the last cell at most.
    owners_.assign(stride_ * (static_cast<size_t>(gridWidth_) + 2) + 4, 0);
    for (int n = 0; n < 8; ++n)
        neighbourOffsets_[n] = kNeighbourDy[n] + kNeighbourDx[n] * static_cast<std::ptrdiff_t>(stride_);
    // Which column and row of the grid each picture position is, to find cells without dividing.
    cellStep_ = s;
    cellColumn_.assign(static_cast<size_t>(std::max(width, 0)) + 1, 0);
    cellRow_.assign(static_cast<size_t>(std::max(height, 0)) + 1, 0);
    for (int i = 0; i < gridWidth_; ++i)
        cellColumn_[static_cast<size_t>(1 + i * s)] = (static_cast<size_t>(i) + 1) * stride_;
    for (int j = 0; j < gridHeight_; ++j)
        cellRow_[static_cast<size_t>(1 + j * s)] = static_cast<size_t>(j) + 1;
    digitColumn_ = -1;
}

void GridGroupDetection::EmptyGroupList()
{
    ++listGeneration_;
    groups_.assign(1, Group{});
    pieces_.assign(1, Group{});
    std::fill(owners_.begin(), owners_.end(), 0);
}

int32_t* GridGroupDetection::CellAfterStepChange(int x, int y)
{
    const int s = Step();
    if (s < 1 || x < 1 || y < 1 || (x - 1) % s != 0 || (y - 1) % s != 0)
        return nullptr;
    const int i = (x - 1) / s, j = (y - 1) / s;
    if (i >= gridWidth_ || j >= gridHeight_)
        return nullptr;
    return &owners_[(static_cast<size_t>(i) + 1) * stride_ + static_cast<size_t>(j) + 1];
}

int32_t GridGroupDetection::OwnerAt(int x, int y) const
{
    const int32_t* cell = const_cast<GridGroupDetection*>(this)->Cell(x, y);
    return cell ? *cell : 0;
}

void GridGroupDetection::NeighbourOwners(int x, int y, int32_t (&owners)[8]) const
{
    if (const int32_t* cell = const_cast<GridGroupDetection*>(this)->Cell(x, y)) {
        for (int n = 0; n < 8; ++n)
            owners[n] = cell[neighbourOffsets_[n]];
        return;
    }
    // Off the grid, a neighbour may still lie on it (a position one step before the first).
    const int s = Step();
    for (int n = 0; n < 8; ++n)
        owners[n] = OwnerAt(x + kNeighbourDx[n] * s, y + kNeighbourDy[n] * s);
}

void GridGroupDetection::SetOwner(const std::vector<DetectionPoint>& points, int32_t owner)
{
    for (const DetectionPoint& p : points)
        if (int32_t* cell = Cell(p.x, p.y))
            *cell = owner;
}

void GridGroupDetection::Empty(Group& group)
{
    SetOwner(group.points, 0);
    group = Group{};
}

std::vector<std::string> GridGroupDetection::GroupTexts() const
{
    std::vector<std::string> texts;
    for (const Group& g : groups_) {
        std::string text;
        for (const DetectionPoint& p : g.points)
            text += (text.empty() ? "" : "\\") + PointText(p.x, p.y);
        texts.push_back(text);
    }
    return texts;
}

void GridGroupDetection::LoadGroupTexts(const std::vector<std::string>& texts)
{
    ++listGeneration_;
    BeginScan(picture_.width(), picture_.height());
    groups_.assign(1, Group{});
    pieces_.assign(1, Group{});
    for (size_t k = 1; k < texts.size(); ++k) {
        Group g;
        const std::string& text = texts[k];
        const long n = text.empty() ? -1 : TextGroupDetection::PointCount(text);
        for (long i = 0; i <= n; ++i) {
            const std::string p = TextGroupDetection::GroupPoint(text, static_cast<int>(i));
            g.points.push_back({TextGroupDetection::PointColumn(p), TextGroupDetection::PointRow(p)});
        }
        SetOwner(g.points, static_cast<int32_t>(k));
        groups_.push_back(std::move(g));
    }
}

bool GridGroupDetection::NumberHoldsDigits(int value)
{
    if (value >= 0 && static_cast<size_t>(value) < numberHolds_.size() && numberHolds_[static_cast<size_t>(value)] >= 0)
        return numberHolds_[static_cast<size_t>(value)] == 1;
    const std::string text = std::to_string(value);
    const bool holds = text.find(digitsBefore_) != std::string::npos || text.find(digitsHere_) != std::string::npos;
    if (value >= 0 && static_cast<size_t>(value) < numberHolds_.size())
        numberHolds_[static_cast<size_t>(value)] = holds ? 1 : 0;
    return holds;
}

bool GridGroupDetection::HoldsColumnDigits(Group& group, int x)
{
    // The digits are searched in the whole group text, but they hold no separator, so they can
    // only lie inside one of its numbers.
    if (digitColumn_ != x) {
        digitColumn_ = x;
        digitsBefore_ = std::to_string(x - Step());
        digitsHere_ = std::to_string(x);
        numberHolds_.assign(static_cast<size_t>(std::max(picture_.width(), picture_.height())) + 1, -1);
    }
    if (group.digitColumn != x || group.digitChecked > group.points.size()) {
        group.digitColumn = x;
        group.digitChecked = 0;
        group.digitFound = false;
    }
    for (; !group.digitFound && group.digitChecked < group.points.size(); ++group.digitChecked) {
        const DetectionPoint& p = group.points[group.digitChecked];
        group.digitFound = NumberHoldsDigits(p.x) || NumberHoldsDigits(p.y);
    }
    return group.digitFound;
}

long GridGroupDetection::CountNearbyGroups(int x)
{
    const int s = Step();
    // Asked again for the same column with only scan points added since, the count has grown by
    // the groups added: every group the walk below passes ends in column x - s or x and still
    // does with a point of column x added, and the group it stops at ends before them and takes
    // no point of this column.
    if (nearby_.column == x && nearby_.step == s && nearby_.generation == listGeneration_)
        return nearby_.count + static_cast<long>(groups_.size() - nearby_.groups);
    long count = 0;
    for (size_t i = groups_.size(); i-- > 1;) {
        Group& g = groups_[i];
        if (g.empty())
            continue;
        const int lastColumn = g.points.back().x;
        // The last point's text starts with its column, so a group that ends in column x - s or
        // x holds the digits without a search.
        if (lastColumn == x || lastColumn == x - s || HoldsColumnDigits(g, x))
            ++count;
        if (lastColumn < x - s)
            break;
    }
    nearby_ = {x, s, count, groups_.size(), listGeneration_};
    return count;
}

bool GridGroupDetection::ColumnsApart(const Group& a, const Group& b) const
{
    const int s = Step();
    return a.points.back().x + s < b.points.front().x || b.points.back().x + s < a.points.front().x;
}

bool GridGroupDetection::ColumnsApart(const Group& a, int x) const
{
    const int s = Step();
    return a.points.back().x + s < x || x + s < a.points.front().x;
}

void GridGroupDetection::AddScanPoint(int x, int y)
{
    const long c = CountNearbyGroups(x);
    const long last = static_cast<long>(groups_.size()) - 1;
    const long lowest = std::max(1L, last - c - 4);
    // Of the groups in the search window that touch the point, the highest is found first.
    int32_t best = 0;
    int32_t owners[8];
    NeighbourOwners(x, y, owners);
    for (const int32_t owner : owners) {
        if (owner > best && owner >= lowest && !ColumnsApart(groups_[static_cast<size_t>(owner)], x))
            best = owner;
    }
    int32_t* cell = Cell(x, y);
    if (best > 0) {
        // A group ending elsewhere than in column x - s or x (only a list loaded by hand has one
        // that takes a point) is counted otherwise from now on.
        const int lastColumn = groups_[static_cast<size_t>(best)].points.back().x;
        if (lastColumn != x && lastColumn != x - Step())
            ++listGeneration_;
        groups_[static_cast<size_t>(best)].points.push_back({x, y});
    } else {
        groups_.push_back(Group{{{x, y}}});
        best = static_cast<int32_t>(groups_.size() - 1);
    }
    if (cell)
        *cell = best;
}

bool GridGroupDetection::OwnersMatch(const std::vector<Group>& list, int sign)
{
    for (size_t k = 1; k < list.size(); ++k)
        for (const DetectionPoint& p : list[k].points) {
            const int32_t* cell = Cell(p.x, p.y);
            if (!cell || *cell != static_cast<int32_t>(k) * sign)
                return false;
        }
    return true;
}

bool GridGroupDetection::MergeGroups(std::vector<Group>& list, int sign)
{
    ++listGeneration_;
    // A group list loaded by hand may hold a point twice or off the grid; then only looking at
    // the points themselves answers as the owner grid does.
    if (joinByPoints || !OwnersMatch(list, sign))
        return MergeGroupsByPoints(list, sign);

    const int last = static_cast<int>(list.size()) - 1;
    const size_t count = list.size();
    const int s = Step();

    // Every group heads a chain of the groups joined to it, through `next`, in the order their
    // points would have been appended to its own; the points move once, when the joins are done.
    // A group's first and last columns are those of its chain's first and last points.
    constexpr int32_t kEnd = -1;
    std::vector<int32_t> next(count, kEnd), tail(count);
    std::vector<int> firstColumn(count, 0), lastColumn(count, 0);
    std::vector<size_t> length(count, 0);
    std::vector<int32_t> parent(count);
    std::vector<std::vector<int32_t>> beside(count);
    // seen[k] == mark when group k was already taken into the neighbour list being built.
    std::vector<uint32_t> seen(count, 0);
    uint32_t mark = 0;
    for (size_t k = 0; k < count; ++k)
        parent[k] = tail[k] = static_cast<int32_t>(k);
    for (size_t k = 1; k < count; ++k) {
        const std::vector<DetectionPoint>& own = list[k].points;
        if (own.empty())
            continue;
        firstColumn[k] = own.front().x;
        lastColumn[k] = own.back().x;
        length[k] = own.size();
        ++mark;
        int32_t owners[8];
        for (const DetectionPoint& p : own) {
            NeighbourOwners(p.x, p.y, owners);
            for (const int32_t owner : owners) {
                const int32_t other = owner * sign;
                if (other > 0 && static_cast<size_t>(other) < count && other != static_cast<int32_t>(k) &&
                    seen[static_cast<size_t>(other)] != mark) {
                    seen[static_cast<size_t>(other)] = mark;
                    beside[k].push_back(other);
                }
            }
        }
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
        return lastColumn[a] + s < firstColumn[b] || lastColumn[b] + s < firstColumn[a];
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
                // The highest group below the last that touches group j and whose columns are
                // not apart from it. The neighbour list is brought up to date on the way: the
                // groups it names that were joined since are replaced by the group that took
                // them, once each.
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

    // The owner cells and point lists as the joins left them: each group that took others gets
    // their points in chain order and their cells; a joined group is emptied as it would have
    // been on joining, while the group that took it keeps its other state. A joined group lies
    // on one chain only.
    for (size_t k = 1; k < count; ++k) {
        if (parent[k] != static_cast<int32_t>(k) || next[k] == kEnd)
            continue;
        std::vector<DetectionPoint>& own = list[k].points;
        own.reserve(length[k]);
        for (int32_t g = next[k]; g != kEnd; g = next[static_cast<size_t>(g)]) {
            Group& joined = list[static_cast<size_t>(g)];
            SetOwner(joined.points, static_cast<int32_t>(k) * sign);
            own.insert(own.end(), joined.points.begin(), joined.points.end());
            joined = Group{};
        }
    }
    EndMerge();
    return stopped;
}

bool GridGroupDetection::MergeGroupsByPoints(std::vector<Group>& list, int sign)
{
    ++listGeneration_;
    const int last = static_cast<int>(list.size()) - 1;
    const int s = Step();
    bool stopped = false;
    for (int pass = 0; pass < 2 && !stopped; ++pass) {
        ProgressZero();
        for (int j = last; j >= 1; --j) {
            if (CheckForStop()) {
                stopped = true;
                break;
            }
            Group& source = list[static_cast<size_t>(j)];
            if (!source.empty()) {
                // The text search takes the highest group below the last that touches group j.
                int best = 0;
                for (const DetectionPoint& p : source.points)
                    for (int n = 0; n < 8; ++n) {
                        const int k = OwnerAt(p.x + kNeighbourDx[n] * s, p.y + kNeighbourDy[n] * s) * sign;
                        // An emptied group is no target, as in the text search.
                        if (k > best && k != j && k < last && !list[static_cast<size_t>(k)].empty() &&
                            !ColumnsApart(list[static_cast<size_t>(k)], source))
                            best = k;
                    }
                if (best > 0) {
                    Group& target = list[static_cast<size_t>(best)];
                    SetOwner(source.points, best * sign);
                    target.points.insert(target.points.end(), source.points.begin(), source.points.end());
                    source = Group{};
                }
            }
            MergeProgress(j, last);
        }
    }
    EndMerge();
    return stopped;
}

void GridGroupDetection::AddPiecePoint(int x, int y)
{
    int best = 0;
    int32_t owners[8];
    NeighbourOwners(x, y, owners);
    for (const int32_t owner : owners) {
        const int k = -owner;
        if (k > 0 && static_cast<size_t>(k) < pieces_.size() && !pieces_[static_cast<size_t>(k)].empty() && (best == 0 || k < best))
            best = k;
    }
    if (best > 0) {
        pieces_[static_cast<size_t>(best)].points.push_back({x, y});
    } else {
        pieces_.push_back(Group{{{x, y}}});
        best = static_cast<int>(pieces_.size() - 1);
    }
    if (int32_t* cell = Cell(x, y))
        *cell = -best;
    if (Debugging())
        host_.drawDot(x, y, kPieceDot);
}

bool GridGroupDetection::ContainsAllNeighbours(int32_t owner, const DetectionPoint& p) const
{
    int32_t owners[8];
    NeighbourOwners(p.x, p.y, owners);
    for (const int32_t o : owners)
        if (o != owner)
            return false;
    return true;
}

void GridGroupDetection::Accept(Group& group, bool drawMarkers)
{
    AcceptGroup(group.points, drawMarkers);
    Empty(group);
}

void GridGroupDetection::LayOutForStep()
{
    if (Step() == cellStep_)
        return;
    // The step changed since the grid was laid out (a run stopped, then started again with
    // another step): the cells are laid out again for this step and the groups' points put in.
    BeginScan(picture_.width(), picture_.height());
    for (Group& piece : pieces_)
        piece = Group{};
    for (size_t k = 1; k < groups_.size(); ++k)
        SetOwner(groups_[k].points, static_cast<int32_t>(k));
}

bool GridGroupDetection::MergeGroupList()
{
    LayOutForStep();
    return MergeGroups(groups_, kGroupOwner);
}

void GridGroupDetection::FilterAndSplitGroups(bool drawMarkers)
{
    ++listGeneration_;
    LayOutForStep();
    if (CanSplitByCells()) {
        FilterAndSplitByCells(drawMarkers);
        return;
    }
    const long countMax = CountMax(), countMin = CountMin();
    for (size_t k = 1; k < groups_.size(); ++k) {
        Group& g = groups_[k];
        if (g.empty())
            continue;
        const long n = static_cast<long>(g.points.size()) - 1;
        if (countMin <= n && n <= countMax)
            Accept(g, drawMarkers);
        else if (n < countMin)
            Empty(g);
    }
    bool split = true;
    while (split) {
        split = false;
        const size_t last = groups_.size() - 1;
        for (size_t k = 1; k <= last; ++k) {
            if (SplitStopped())
                return;
            if (groups_[k].empty() || static_cast<long>(groups_[k].points.size()) - 1 <= countMax)
                continue;
            const std::vector<DetectionPoint> points = std::move(groups_[k].points);
            groups_[k].points.clear();
            std::vector<DetectionPoint> interior;
            for (const DetectionPoint& p : points) {
                if (ContainsAllNeighbours(static_cast<int32_t>(k), p))
                    interior.push_back(p);
                else if (Debugging())
                    host_.drawDot(p.x, p.y, kEdgeDot);
            }
            if (interior.empty()) {
                const long n = static_cast<long>(points.size()) - 1;
                const long r = SplitTrim(n);
                for (long i = r; i <= n - r - 1; ++i)
                    interior.push_back(points[static_cast<size_t>(i)]);
            }
            SetOwner(points, 0);
            groups_[k] = Group{};
            if (Debugging())
                host_.waitSeconds(1);
            // Pieces a stopped split left behind are dropped, their cells with them.
            for (Group& piece : pieces_)
                SetOwner(piece.points, 0);
            pieces_.assign(1, Group{});
            for (const DetectionPoint& p : interior)
                AddPiecePoint(p.x, p.y);
            if (MergeGroups(pieces_, kPieceOwner))
                return;
            if (Debugging())
                host_.waitSeconds(1);
            for (size_t i = 1; i < pieces_.size(); ++i) {
                Group& piece = pieces_[i];
                if (piece.empty())
                    continue;
                if (SplitStopped())
                    return;
                if (Debugging()) {
                    for (const DetectionPoint& p : piece.points)
                        host_.drawDot(p.x, p.y, kSplitDot);
                    host_.waitSeconds(1);
                }
                groups_.push_back(Group{});
                groups_.back().points = std::move(piece.points);
                piece = Group{};
                SetOwner(groups_.back().points, static_cast<int32_t>(groups_.size() - 1));
            }
            split = true;
        }
        for (size_t k = 1; k < groups_.size(); ++k)
            if (!groups_[k].empty() && static_cast<long>(groups_[k].points.size()) - 1 <= countMax)
                Accept(groups_[k], drawMarkers);
    }
    host_.setBusyPointer(false);
}

} // namespace tintara

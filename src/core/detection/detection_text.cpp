/*
 * Finds objects by growing groups of scan points, each group a text of "x;y" points joined by
 * backslashes. AddScanPoint adds a point to a recent group it touches or starts a new group, and
 * MergeGroupList then joins touching groups. FilterAndSplitGroups accepts groups whose counts lie
 * between the Min and Max counts and drops smaller ones. It erodes larger groups round after
 * round, regrouping each eroded interior through AddPiecePoint and MergeGroups. Index 0 of groups_
 * and pieces_ starts empty and is skipped by the loops that add to, merge, filter and split
 * groups. The stop flag is polled throughout, and a stop returns with the work part done.
 */
#include "core/detection/detection_text.h"

#include "core/program/shared_procedures.h"

namespace tintara {

namespace {

constexpr ColorValue kEdgeDot = rgbColor(0, 0, 0);
constexpr ColorValue kPieceDot = rgbColor(255, 255, 0);
constexpr ColorValue kSplitDot = rgbColor(255, 0, 255);

// The eight neighbours at distance s, in the order they are tested.
std::vector<std::string> neighbourTexts(int x, int y, int s)
{
    return {PointText(x - s, y),     PointText(x - s, y - s), PointText(x + s, y), PointText(x + s, y + s),
            PointText(x, y - s),     PointText(x, y + s),     PointText(x - s, y + s), PointText(x + s, y - s)};
}

std::vector<std::string> allPoints(const std::string& group)
{
    std::vector<std::string> points;
    // An empty group has no points, not one empty point.
    if (group.empty())
        return points;
    size_t start = 0;
    for (;;) {
        // Splits at each backslash; the last point runs to the end of the text.
        const size_t end = group.find('\\', start);
        points.push_back(group.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return points;
        start = end + 1;
    }
}

// A backslash goes only between points, so appending to an empty text gives just the point.
void append(std::string& group, const std::string& more) { group += group.empty() ? more : "\\" + more; }

} // namespace

long TextGroupDetection::PointCount(const std::string& group) { return CountOccurrences(group, "\\"); }

std::string TextGroupDetection::GroupPoint(const std::string& group, int i)
{
    int last = i + 1;
    return GetFieldRange(group, i, '\\', last);
}

int TextGroupDetection::PointColumn(const std::string& point)
{
    int last = 1;
    return static_cast<int>(leadingNumber(GetFieldRange(point, 0, ';', last)));
}

int TextGroupDetection::PointRow(const std::string& point)
{
    int last = 2;
    return static_cast<int>(leadingNumber(GetFieldRange(point, 1, ';', last)));
}

bool TextGroupDetection::GroupContains(const std::string& group, const std::string& point)
{
    // Wrapping both texts in backslashes matches whole points only: "1;2" is not found inside
    // "11;2" or "1;22".
    return ("\\" + group + "\\").find("\\" + point + "\\") != std::string::npos;
}

bool TextGroupDetection::ContainsNeighbour(const std::string& group, const std::string& point) const
{
    // One neighbour at distance Step() in any of the eight directions is enough to link the point
    // to the group.
    for (const std::string& n : neighbourTexts(PointColumn(point), PointRow(point), Step()))
        if (GroupContains(group, n))
            return true;
    return false;
}

bool TextGroupDetection::ContainsAllNeighbours(const std::string& group, const std::string& point) const
{
    for (const std::string& n : neighbourTexts(PointColumn(point), PointRow(point), Step()))
        if (!GroupContains(group, n))
            return false;
    return true;
}

long TextGroupDetection::CountNearbyGroups(int x)
{
    const int s = Step();
    // A group counts when the text of x - s or x appears anywhere in it, rows included; groups are
    // scanned from the newest back.
    const std::string before = std::to_string(x - s), here = std::to_string(x);
    long count = 0;
    for (size_t i = groups_.size(); i-- > 0;) {
        const std::string& g = groups_[i];
        if (g.empty())
            continue;
        if (g.find(before) != std::string::npos || g.find(here) != std::string::npos)
            ++count;
        // Stops at the first group, going back, whose last point lies left of x - s; that group is
        // still counted when it matched.
        if (PointColumn(GroupPoint(g, static_cast<int>(PointCount(g)))) < x - s)
            return count;
    }
    return count;
}

void TextGroupDetection::AddScanPoint(int x, int y)
{
    // c limits how many of the newest groups are tried to c + 5, e.g. 2 nearby groups allow up to
    // 7 tries.
    const long c = CountNearbyGroups(x);
    const std::string point = PointText(x, y);
    long visited = 0;
    // Tries groups from the newest down, never index 0, and adds the point to the first that
    // touches it; if none touches, the point starts a new group.
    for (size_t i = groups_.size() - 1; i >= 1 && visited < c + 5; --i, ++visited) {
        if (!groups_[i].empty() && GroupsTouch(groups_[i], point)) {
            groups_[i] += "\\" + point;
            return;
        }
    }
    groups_.push_back(point);
}

bool TextGroupDetection::GroupsTouch(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    // The group with fewer backslashes is walked, a on a tie, and each point looked up in the
    // larger one.
    const bool bSmaller = PointCount(b) < PointCount(a);
    const std::string& small = bSmaller ? b : a;
    const std::string& large = bSmaller ? a : b;
    const int s = Step();
    const int largeFirst = PointColumn(GroupPoint(large, 0));
    const int largeLast = PointColumn(GroupPoint(large, static_cast<int>(PointCount(large))));
    const int smallFirst = PointColumn(GroupPoint(small, 0));
    const int smallLast = PointColumn(GroupPoint(small, static_cast<int>(PointCount(small))));
    // Quick reject: when the column spans from each group's first to last point, widened by one
    // step, do not meet, no pair of points is tested.
    if (largeLast + s < smallFirst || smallLast + s < largeFirst)
        return false;
    const int t = static_cast<int>(PointCount(small));
    // Walks in from both ends: i and t - i cover indices 0..t. A small group of 5 points has t = 4
    // and m = 2, testing (0,4), (1,3) and (2,2).
    const int m = static_cast<int>(roundHalfEven(t / 2.0));
    for (int i = 0; i <= m; ++i) {
        // A stop request counts as no touch, after the picture is refreshed.
        if (CheckForStop()) {
            host_.refreshPicture();
            return false;
        }
        if (ContainsNeighbour(large, GroupPoint(small, i)) || ContainsNeighbour(large, GroupPoint(small, t - i)))
            return true;
    }
    return false;
}

bool TextGroupDetection::MergeGroups(std::vector<std::string>& list)
{
    // Each source j, from the end down to 1, is folded into the first other non-empty target k,
    // searched from last - 1 down, that it touches, and is then emptied. The second pass catches
    // joins that the first pass's merges made possible; index last is only ever a source.
    const int last = static_cast<int>(list.size()) - 1;
    bool stopped = false;
    for (int pass = 0; pass < 2 && !stopped; ++pass) {
        ProgressZero();
        for (int j = last; j >= 1 && !stopped; --j) {
            if (CheckForStop()) {
                stopped = true;
                break;
            }
            if (!list[static_cast<size_t>(j)].empty()) {
                for (int k = last - 1; k >= 1; --k) {
                    std::string& target = list[static_cast<size_t>(k)];
                    if (k == j || target.empty())
                        continue;
                    if (StopFlag()) {
                        stopped = true;
                        break;
                    }
                    std::string& source = list[static_cast<size_t>(j)];
                    if (GroupsTouch(target, source)) {
                        target += "\\" + source;
                        source.clear();
                        break;
                    }
                }
                if (stopped)
                    break;
            }
            // Progress is reported after each source, stopped or not.
            MergeProgress(j, last);
        }
    }
    // EndMerge runs on a stop as well as on a full run.
    EndMerge();
    return stopped;
}

void TextGroupDetection::AddPiecePoint(int x, int y)
{
    const std::string point = PointText(x, y);
    bool placed = false;
    // A point joins the first piece, from index 1 up, holding one of its eight neighbours; a point
    // touching several pieces joins only the first, so the pieces are joined later by MergeGroups.
    for (size_t i = 1; i < pieces_.size() && !placed; ++i)
        if (ContainsNeighbour(pieces_[i], point)) {
            pieces_[i] += "\\" + point;
            placed = true;
        }
    if (!placed)
        pieces_.push_back(point);
    if (Debugging())
        host_.drawDot(x, y, kPieceDot);
}

void TextGroupDetection::Accept(std::string& group, bool drawMarkers)
{
    // Turns the group's points into DetectionPoints for AcceptGroup, then empties the group so
    // that later passes skip it.
    std::vector<DetectionPoint> points;
    for (const std::string& p : allPoints(group))
        points.push_back({PointColumn(p), PointRow(p)});
    AcceptGroup(points, drawMarkers);
    group.clear();
}

void TextGroupDetection::FilterAndSplitGroups(bool drawMarkers)
{
    const long countMax = CountMax(), countMin = CountMin();
    for (size_t k = 1; k < groups_.size(); ++k) {
        std::string& g = groups_[k];
        if (g.empty())
            continue;
        // n counts backslashes, one less than points. With counts 3 and 27, a 4-point group (n 3)
        // is accepted, a 3-point group dropped and a 30-point group left for splitting.
        const long n = PointCount(g);
        if (countMin <= n && n <= countMax)
            Accept(g, drawMarkers);
        else if (n < countMin)
            g.clear();
    }
    bool split = true;
    // Repeats while a round split something, since appended pieces may still exceed countMax and
    // need eroding again.
    while (split) {
        split = false;
        // last is fixed before the round, so pieces appended during it wait for the next round.
        const size_t last = groups_.size() - 1;
        for (size_t k = 1; k <= last; ++k) {
            if (SplitStopped())
                return;
            // A copy, because push_back on groups_ below may reallocate and leave a reference
            // dangling.
            const std::string group = groups_[k];
            if (group.empty() || PointCount(group) <= countMax)
                continue;
            // Erode: keep the points whose eight neighbours all belong to the group.
            std::string interior;
            const std::vector<std::string> points = allPoints(group);
            for (const std::string& p : points) {
                if (ContainsAllNeighbours(group, p))
                    append(interior, p);
                else if (Debugging())
                    host_.drawDot(PointColumn(p), PointRow(p), kEdgeDot);
            }
            // When erosion leaves nothing, as for a group one step thick, points r through n - r -
            // 1 of the original are kept instead, with r from SplitTrim.
            if (interior.empty()) {
                const long n = PointCount(group);
                const long r = SplitTrim(n);
                for (long i = r; i <= n - r - 1; ++i)
                    append(interior, points[static_cast<size_t>(i)]);
            }
            // The original is emptied; its pieces take its place at the end of the list.
            groups_[k].clear();
            if (Debugging())
                host_.waitSeconds(1);
            // pieces_ restarts with only the empty entry at index 0.
            pieces_.assign(1, std::string());
            for (const std::string& p : allPoints(interior))
                AddPiecePoint(PointColumn(p), PointRow(p));
            // A stop while merging pieces returns at once.
            if (MergeGroups(pieces_))
                return;
            if (Debugging())
                host_.waitSeconds(1);
            for (size_t i = 1; i < pieces_.size(); ++i) {
                const std::string& piece = pieces_[i];
                if (piece.empty())
                    continue;
                if (SplitStopped())
                    return;
                if (Debugging()) {
                    for (const std::string& p : allPoints(piece))
                        host_.drawDot(PointColumn(p), PointRow(p), kSplitDot);
                    host_.waitSeconds(1);
                }
                groups_.push_back(piece);
            }
            // Any group that went through erosion causes another round.
            split = true;
        }
        // After each round, every remaining non-empty group at or below countMax is accepted;
        // countMin is not tested at this stage.
        for (size_t k = 1; k < groups_.size(); ++k)
            if (!groups_[k].empty() && PointCount(groups_[k]) <= countMax)
                Accept(groups_[k], drawMarkers);
    }
    // Reached only when a round splits nothing.
    host_.setBusyPointer(false);
}

} // namespace tintara

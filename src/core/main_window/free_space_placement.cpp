#include "core/main_window/free_space_placement.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <tuple>

namespace tintara {

namespace {

long long overlapWithAll(const WindowRect& r, const std::vector<WindowRect>& others)
{
    long long total = 0;
    for (const WindowRect& o : others)
        total += OverlapArea(r, o);
    return total;
}

// The starts worth trying along one axis: the area's ends, the wanted start, and each place where
// the window's edge meets a rectangle's edge. How much a window covers of the others changes
// linearly between these places along either axis, so the least covering lies on them.
std::vector<int> startsAlong(int wanted, int side, int areaStart, int areaSide,
                             const std::vector<std::pair<int, int>>& spans)
{
    std::vector<int> starts{wanted, areaStart, areaStart + areaSide - side};
    for (const auto& [start, length] : spans)
        for (const int s : {start + length, start - side, start, start + length - side})
            starts.push_back(s);
    const int lowest = areaStart;
    const int highest = areaStart + std::max(areaSide - side, 0);
    for (int& s : starts)
        s = std::clamp(s, lowest, highest);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

} // namespace

long long OverlapArea(const WindowRect& a, const WindowRect& b)
{
    const long long left = std::max<long long>(a.left, b.left);
    const long long top = std::max<long long>(a.top, b.top);
    const long long right = std::min<long long>(static_cast<long long>(a.left) + a.width,
                                                static_cast<long long>(b.left) + b.width);
    const long long bottom = std::min<long long>(static_cast<long long>(a.top) + a.height,
                                                 static_cast<long long>(b.top) + b.height);
    if (right <= left || bottom <= top)
        return 0;
    return (right - left) * (bottom - top);
}

namespace {

WindowRect placeAtSize(const FreeSpaceRequest& request)
{
    const WindowRect& area = request.area;
    const WindowRect& wanted = request.wanted;
    std::vector<std::pair<int, int>> columns, rows;
    for (const auto* list : {&request.kept, &request.shown, &request.work, &request.background})
        for (const WindowRect& r : *list) {
            columns.emplace_back(r.left, r.width);
            rows.emplace_back(r.top, r.height);
        }
    const std::vector<int> lefts = startsAlong(wanted.left, wanted.width, area.left, area.width, columns);
    const std::vector<int> tops = startsAlong(wanted.top, wanted.height, area.top, area.height, rows);

    // Covering a kept area counts before covering a window, which counts before covering the
    // work, then the background, before distance; ties go to the higher, then the more left
    // place, so the answer never depends on list order.
    using Score = std::tuple<long long, long long, long long, long long, long long, int, int>;
    Score best{std::numeric_limits<long long>::max(), 0, 0, 0, 0, 0, 0};
    WindowRect chosen = wanted;
    for (const int top : tops)
        for (const int left : lefts) {
            const WindowRect r{left, top, wanted.width, wanted.height};
            const long long dx = static_cast<long long>(left) - wanted.left;
            const long long dy = static_cast<long long>(top) - wanted.top;
            const Score score{overlapWithAll(r, request.kept), overlapWithAll(r, request.shown),
                              overlapWithAll(r, request.work), overlapWithAll(r, request.background),
                              dx * dx + dy * dy, top, left};
            if (score < best) {
                best = score;
                chosen = r;
            }
        }
    return chosen;
}

// The heights at which a window fits exactly between the area's ends and the kept areas; the
// tallest that fits beside none of them is the one to try.
std::vector<int> fittingHeights(const FreeSpaceRequest& request)
{
    const WindowRect& area = request.area;
    std::vector<int> floors{area.top}, ceilings{area.top + area.height};
    for (const WindowRect& k : request.kept) {
        floors.push_back(k.top + k.height);
        ceilings.push_back(k.top);
    }
    std::vector<int> heights;
    for (const int floor : floors)
        for (const int ceiling : ceilings)
            if (ceiling > floor)
                heights.push_back(ceiling - floor);
    std::sort(heights.begin(), heights.end(), std::greater<>());
    return heights;
}

} // namespace

WindowRect PlaceOnFreeSpace(const FreeSpaceRequest& request)
{
    const WindowRect placed = placeAtSize(request);
    if (request.minHeight <= 0 || request.minHeight >= request.wanted.height ||
        overlapWithAll(placed, request.kept) == 0)
        return placed;
    for (const int height : fittingHeights(request)) {
        if (height >= request.wanted.height)
            continue;
        if (height < request.minHeight)
            break;
        FreeSpaceRequest shorter = request;
        shorter.wanted.height = height;
        const WindowRect r = placeAtSize(shorter);
        if (overlapWithAll(r, request.kept) == 0)
            return r;
    }
    return placed;
}

} // namespace tintara

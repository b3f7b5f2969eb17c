#include "core/stain/marker_watershed.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tintara {

namespace {

constexpr double kStepsPerUnit = 16;

} // namespace

void FloodFromMarkers(const std::vector<float>& relief, const std::vector<uint8_t>& mask, std::vector<int32_t>& labels,
                      int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < n; ++i)
        if (labels[i] < 0 || !mask[i])
            labels[i] = 0;
    float lowest = 0, highest = 0;
    bool any = false;
    for (size_t i = 0; i < n; ++i)
        if (mask[i]) {
            lowest = any ? std::min(lowest, relief[i]) : relief[i];
            highest = any ? std::max(highest, relief[i]) : relief[i];
            any = true;
        }
    if (!any)
        return;
    const size_t levels = static_cast<size_t>(std::floor((static_cast<double>(highest) - lowest) * kStepsPerUnit)) + 1;
    auto levelOf = [&](size_t i) {
        return std::min(levels - 1, static_cast<size_t>((static_cast<double>(relief[i]) - lowest) * kStepsPerUnit));
    };
    // One queue per level; a level's queue is read from the front while pixels of the same level
    // are still added at its end.
    std::vector<std::vector<size_t>> queues(levels);
    // A queued pixel holds the label of the region that reached it, negated, until its turn comes;
    // so it is queued once, and takes the label of the region that reached it first.
    const size_t w = static_cast<size_t>(width);
    auto pushNeighbours = [&](size_t p, size_t level) {
        const size_t x = p % w, y = p / w;
        const int32_t label = labels[p];
        auto visit = [&](size_t q) {
            if (!mask[q] || labels[q] != 0)
                return;
            labels[q] = -label;
            // The flood never goes back down: a lower pixel reached late waits at the present level.
            queues[std::max(level, levelOf(q))].push_back(q);
        };
        if (y > 0)
            visit(p - w);
        if (x > 0)
            visit(p - 1);
        if (x + 1 < w)
            visit(p + 1);
        if (y + 1 < static_cast<size_t>(height))
            visit(p + w);
    };
    for (size_t i = 0; i < n; ++i)
        if (labels[i] > 0)
            pushNeighbours(i, levelOf(i));
    for (size_t level = 0; level < levels; ++level) {
        std::vector<size_t>& queue = queues[level];
        for (size_t k = 0; k < queue.size(); ++k) {
            const size_t p = queue[k];
            labels[p] = -labels[p];
            pushNeighbours(p, level);
        }
        std::vector<size_t>().swap(queue);
    }
}

} // namespace tintara

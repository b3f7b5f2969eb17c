#include "core/targets/random_targets.h"

#include "core/program/app_state.h"
#include "core/base/numbers.h"

#include <cmath>

namespace tintara {

float RandomGridStep(int width, int height, int count)
{
    if (count <= 0)
        return 0;
    return static_cast<float>(std::sqrt(static_cast<double>(width) * height / count));
}

std::vector<GridPoint> RandomTargetPositions(int width, int height, int count, int liveBefore)
{
    std::vector<GridPoint> points;
    const float step = RandomGridStep(width, height, count);
    if (step <= 0)
        return points;
    const long long perRow = roundHalfEven(width / static_cast<double>(step));
    int live = liveBefore;
    float row = 0;
    float x = 0;
    long long inRow = 0;
    int column = 1;
    for (int j = 1; j <= count; ++j) {
        if (live <= kMaxTargets - 1) {
            if (inRow >= perRow) {
                row += step;
                inRow = 0;
                column = 1;
            }
            x = column == 1 ? step / 2 : x + step;
            const float y = step / 2 + row;
            if (y >= static_cast<float>(height))
                break;
            points.push_back({x, y});
            ++live;
            ++inRow;
        }
        ++column;
    }
    return points;
}

int RandomTargetCount(std::string_view stored)
{
    const long long n = leadingInteger(stored);
    return n == 0 ? 100 : static_cast<int>(n);
}

RandomWindowCount RandomCountAtLoad(std::string_view stored)
{
    if (stored.empty() || leadingNumber(stored) <= 0)
        return {"10", true};
    return {std::string(stored), false};
}

} // namespace tintara

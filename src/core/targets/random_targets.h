#pragma once
// The random pattern: a square grid with the same spacing in both directions, starting half a
// step from the top-left corner, filled row by row until n targets, the picture height or the
// target limit is reached.
#include <string>
#include <string_view>
#include <vector>

namespace tintara {

struct GridPoint {
    float x, y;
};

// Spacing of the grid for n targets on a width x height picture (single precision).
float RandomGridStep(int width, int height, int count);

// Centres of the targets the pattern places, in placement order. liveBefore is the number of
// targets already present; nothing is placed once 238 would be exceeded.
std::vector<GridPoint> RandomTargetPositions(int width, int height, int count, int liveBefore = 0);

// The count the pattern uses for a stored "cdRandomSetting": its whole-number value, 100 when 0.
int RandomTargetCount(std::string_view stored);

// The count the random window starts with: the stored "cdRandomSetting", or "10" (to be written
// back) when it is empty or not above 0.
struct RandomWindowCount {
    std::string text;
    bool writeBack = false;
};
RandomWindowCount RandomCountAtLoad(std::string_view stored);

inline constexpr int kRandomSliderMin = 100;
inline constexpr int kRandomSliderMax = 225;

} // namespace tintara

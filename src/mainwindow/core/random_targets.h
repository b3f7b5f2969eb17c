#pragma once
// The random pattern: a square grid with the same spacing in both directions, starting half a
// step from the top-left corner, filled row by row until n targets, the picture height or the
// target limit is reached.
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

} // namespace tintara

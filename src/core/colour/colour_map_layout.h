#pragma once
// Geometry of the targets colour map: 238 squares of 16 pixels, 17 to a row, the number labels
// above them, the cursor that the arrow keys move and the border line between the two halves.
#include "core/colour/colour_map_painter.h"

namespace tintara {

inline constexpr int kMapNumberLabels = 272; // 16 rows of labels, more than the squares need
inline constexpr int kMapCursorMaxLeft = 256;
inline constexpr int kMapCursorMaxTop = 240;

struct MapPoint {
    int x = 0, y = 0;
    bool operator==(const MapPoint&) const = default;
};

// Top-left of square k (0-based) inside its 1-pixel outline.
MapPoint MapSquareOrigin(int square);

// The square under a point of the map (coordinates rounded to whole pixels first).
int MapSquareAt(double x, double y);
// The cursor's grid position for a point.
MapPoint MapCursorAt(double x, double y);
// The square under the cursor.
int MapSquareOfCursor(MapPoint cursor);
// The cursor position of square k (1-based as the user counts): used to show a target's square.
MapPoint MapCursorOfNumber(int number);

enum class MapKey { Left, Right, Up, Down, Other };
// Where an arrow key moves the cursor; it never leaves the 17 x 16 grid.
MapPoint MapCursorMove(MapPoint cursor, MapKey key);

// Top-left of number label b (1-based).
MapPoint MapNumberLabelPlace(int label);

// Where the border line goes when square k is the last one before the border.
MapPoint MapBorderLinePlace(int square);

// A type mark on the colour map: 1 pixel right of and 11 below the square's number label.
MapPoint MapTypeMarkPlace(int label);
inline constexpr int kMapTypeMarkSize = 6;

} // namespace tintara

/*
 * Converts between map pixel points, 0-based square indices, 1-based square numbers and the
 * cursor's grid position, and places labels, type marks and the border line relative to a square.
 * Point lookups divide by the 16-pixel square size after rounding and ignore the one-pixel outline
 * offset the painter uses.
 */
#include "core/colour/colour_map_layout.h"

#include "core/base/numbers.h"

#include <algorithm>

namespace tintara {

MapPoint MapSquareOrigin(int square)
{
    return {MapSquareLeft(square), MapSquareTop(square)};
}

int MapSquareAt(double x, double y)
{
    const int px = roundToInt(x);
    const int py = roundToInt(y);
    // Example: (40.4, 20) rounds to (40, 20), which is row 1, column 2, square 19.
    return (py / kMapSquareSize) * kMapColumns + px / kMapSquareSize;
}

MapPoint MapCursorAt(double x, double y)
{
    const int px = roundToInt(x);
    const int py = roundToInt(y);
    return {(px / kMapSquareSize) * kMapSquareSize, (py / kMapSquareSize) * kMapSquareSize};
}

int MapSquareOfCursor(MapPoint cursor)
{
    return (cursor.y / kMapSquareSize) * kMapColumns + cursor.x / kMapSquareSize;
}

MapPoint MapCursorOfNumber(int number)
{
    // Example: number 18 is row 1, column 0, giving (0, 16).
    return {((number - 1) % kMapColumns) * kMapSquareSize, ((number - 1) / kMapColumns) * kMapSquareSize};
}

MapPoint MapCursorMove(MapPoint c, MapKey key)
{
    const int onGridX = (c.x / kMapSquareSize) * kMapSquareSize;
    const int onGridY = (c.y / kMapSquareSize) * kMapSquareSize;
    switch (key) {
    case MapKey::Left:
        // Left snaps to the grid and steps back one square; below x 16 the max keeps it at 0, so x
        // 40 goes to 16 and x 5 to 0.
        return {(std::max(c.x, kMapSquareSize) / kMapSquareSize) * kMapSquareSize - kMapSquareSize, onGridY};
    case MapKey::Right:
        // Right and Down clamp to the last cursor position, column 16 or row 15.
        return {std::min(onGridX + kMapSquareSize, kMapCursorMaxLeft), onGridY};
    case MapKey::Up:
        return {onGridX, (std::max(c.y, kMapSquareSize) / kMapSquareSize) * kMapSquareSize - kMapSquareSize};
    case MapKey::Down:
        return {onGridX, std::min(onGridY + kMapSquareSize, kMapCursorMaxTop)};
    case MapKey::Other:
        break;
    }
    return c;
}

MapPoint MapNumberLabelPlace(int label)
{
    const int row = (label - 1) / kMapColumns;
    const int column = (label - 1) % kMapColumns;
    return {column * kMapSquareSize + 8, row * kMapSquareSize};
}

MapPoint MapBorderLinePlace(int square)
{
    const MapPoint label = MapNumberLabelPlace(square + 1);
    // Example: square 20 has label 21 at (56, 16), and shift 11 puts the line at (67, 17).
    const int shift = (square + 1 <= 8 || square == 16) ? 10 : 11;
    return {label.x + shift, label.y + 1};
}

MapPoint MapTypeMarkPlace(int label)
{
    const MapPoint place = MapNumberLabelPlace(label);
    return {place.x + 1, place.y + 11};
}

} // namespace tintara

/*
 * Paints map squares onto a surface as filled, outlined rectangles and records each painted colour
 * in the caller's mapColors list. The surface is refreshed only when something was painted.
 */
#include "core/colour/colour_map_painter.h"

#include "core/program/app_state.h"

#include <algorithm>

namespace tintara {

void DrawSquareRect(PaintSurface& surface, int penWidth, int left, int top, int right, int bottom,
                    ColorValue penColour, ColorValue fillColour)
{
    // Swapping lets callers give corners in either order; a zero width or height draws nothing.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (right == left || bottom == top)
        return;
    // The pen is at least one pixel and at most half of each side, so a tiny rectangle becomes
    // solid outline; a 16-pixel square with pen 0 gets a 1-pixel border around a 14 by 14 fill.
    const int pen = std::min({std::max(penWidth, 1), (right - left + 1) / 2, (bottom - top + 1) / 2});
    surface.fillRect(left + pen, top + pen, right - pen, bottom - pen, fillColour);
    surface.fillRect(left, top, right, top + pen, penColour);
    surface.fillRect(left, bottom - pen, right, bottom, penColour);
    surface.fillRect(left, top + pen, left + pen, bottom - pen, penColour);
    surface.fillRect(right - pen, top + pen, right, bottom - pen, penColour);
}

void PaintMapSquare(PaintSurface& map, int square, ColorValue colour, bool clear,
                    std::vector<ColorValue>& mapColors, const MapSquareColours& colours)
{
    if (clear) {
        DrawSquareRect(map, 0, 1, 1, 17, 17, colours.outline, colours.unset);
        mapColors.assign(1, 0);
    } else if (square >= 0 && square < kMapSquares) {
        const ColorValue fill = colour == 0 ? colours.unset : colour;
        const int x = MapSquareLeft(square);
        const int y = MapSquareTop(square);
        DrawSquareRect(map, 0, x, y, x + kMapSquareSize, y + kMapSquareSize, colours.outline, fill);
        // resize also drops every entry after this square, so the list always ends at the square
        // painted last.
        mapColors.resize(static_cast<size_t>(square) + 1);
        mapColors[static_cast<size_t>(square)] = fill;
    } else {
        return;
    }
    map.refresh();
}

} // namespace tintara

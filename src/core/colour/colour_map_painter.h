#pragma once
// The painter of one square of the targets colour map: 238 squares of 16 x 16 pixels, 17 to a
// row. The colour map window and the report builder both paint through it, and it keeps
// MapColors in step with what is painted.
#include "core/picture/paint_surface.h"

#include <vector>

namespace tintara {

inline constexpr int kMapSquares = 238;
inline constexpr int kMapSquareSize = 16;
inline constexpr int kMapColumns = 17;

// Top-left corner of square i on the map picture.
constexpr int MapSquareLeft(int square) { return (square % kMapColumns) * kMapSquareSize + 1; }
constexpr int MapSquareTop(int square) { return (square / kMapColumns) * kMapSquareSize + 1; }

// The two colours the map takes from its window: the outline (the desktop's window-text colour,
// already as a colour value) and the unset colour an empty square is filled with.
struct MapSquareColours {
    ColorValue outline = 0;
    ColorValue unset = kUnsetColor;
};

// Draws a rectangle filled with fillColour and outlined with penColour; right and bottom are
// excluded. Pen width 0 is the thinnest line (one pixel); wider pens thicken the outline inward.
void DrawSquareRect(PaintSurface& surface, int penWidth, int left, int top, int right, int bottom,
                    ColorValue penColour, ColorValue fillColour);

// With clear set: paints square 0 empty and leaves mapColors as the single element 0.
// Otherwise paints square (0..237) in colour (0 counts as the unset colour) and makes mapColors
// exactly square + 1 elements long, ending with the painted colour. A square outside 0..237
// without clear paints nothing and leaves mapColors alone.
void PaintMapSquare(PaintSurface& map, int square, ColorValue colour, bool clear,
                    std::vector<ColorValue>& mapColors, const MapSquareColours& colours = {});

} // namespace tintara

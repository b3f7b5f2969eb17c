/*
 * Serves the report's map calls. Squares go through the shared square painter onto the given
 * surface, or onto a do-nothing surface when the pointer is null, and mapColors is updated either
 * way. Labels and the border line go to optional callbacks.
 */
#include "core/colour/report_colour_map.h"

namespace tintara {

PaintedReportMap::PaintedReportMap(PaintSurface* surface, std::vector<ColorValue>& mapColors, MapSquareColours colours)
    : surface_(surface ? surface : &none_), mapColors_(mapColors), colours_(colours)
{
}

void PaintedReportMap::PaintMapSquare(int square, ColorValue colour)
{
    tintara::PaintMapSquare(*surface_, square, colour, false, mapColors_, colours_);
}

void PaintedReportMap::ShowNumberLabel(int number)
{
    // An unset callback makes the call do nothing.
    if (showNumberLabel)
        showNumberLabel(number);
}

void PaintedReportMap::MoveBorderLine(int square)
{
    if (setLineBorder)
        setLineBorder(square);
}

} // namespace tintara

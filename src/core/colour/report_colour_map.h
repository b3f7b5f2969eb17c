#pragma once
// The report's view of the colour map when the map is painted through the square painter: the
// squares go to a drawing surface (or nowhere while the map window is closed) and MapColors
// follows them either way; labels and the border line go to the window through callbacks.
#include "core/colour/colour_map_painter.h"
#include "core/colour/html_report.h"

#include <functional>
#include <vector>

namespace tintara {

class PaintedReportMap : public ReportMap {
public:
    PaintedReportMap(PaintSurface* surface, std::vector<ColorValue>& mapColors, MapSquareColours colours = {});

    std::function<void(int)> showNumberLabel; // label number, 1-based
    std::function<void(int)> setLineBorder;   // borderSquare

    void PaintMapSquare(int square, ColorValue colour) override;
    void ShowNumberLabel(int number) override;
    void MoveBorderLine(int square) override;

private:
    class NoSurface : public PaintSurface {
    public:
        void fillRect(int, int, int, int, ColorValue) override {}
    };
    NoSurface none_;
    PaintSurface* surface_;
    std::vector<ColorValue>& mapColors_;
    MapSquareColours colours_;
};

} // namespace tintara

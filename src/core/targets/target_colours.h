#pragma once
// The target colour list and the colour map squares kept in step with it.
#include "core/colour/colour_map_painter.h"
#include "core/program/app_state.h"

namespace tintara {

// Stores the colour of target index k (0-based) in TargetColors; an index beyond the end grows the
// list by one element, which takes the colour. Unless paintFlag is -1 the map square k is painted
// with it (map may be null when the colour map is not open).
void SetTargetColor(AppState& state, int k, ColorValue colour, int paintFlag, PaintSurface* map,
                    const MapSquareColours& colours = {});

} // namespace tintara

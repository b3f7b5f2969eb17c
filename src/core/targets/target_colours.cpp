#include "core/targets/target_colours.h"

namespace tintara {

void SetTargetColor(AppState& state, int k, ColorValue colour, int paintFlag, PaintSurface* map,
                    const MapSquareColours& colours)
{
    if (paintFlag != -1 && map)
        PaintMapSquare(*map, k, colour, false, state.MapColors, colours);
    if (k < 0)
        return;
    if (static_cast<size_t>(k) < state.TargetColors.size())
        state.TargetColors[static_cast<size_t>(k)] = colour;
    else
        state.TargetColors.push_back(colour);
}

} // namespace tintara

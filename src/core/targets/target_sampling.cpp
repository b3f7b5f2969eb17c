#include "core/targets/target_sampling.h"

#include "core/targets/target_average_colour.h"

namespace tintara {

ColorValue SampleTarget(const TargetTable& table, const PixelSource& picture, int slot)
{
    const TargetSlot& s = table.slot(slot);
    return DetectRGBColorAt(picture, s.top, s.left, static_cast<int>(table.templateDiameter()), &table.state().notices());
}

SampledTarget SampleAndStoreTarget(AppState& state, const TargetTable& table, const PixelSource& picture,
                                   int slot, bool isNew, PaintSurface* map, const MapSquareColours& colours)
{
    SampledTarget result;
    if (!table.isSlot(slot))
        return result;
    result.colour = SampleTarget(table, picture, slot);
    if (isNew) {
        if (result.colour == colours.unset)
            result.colour = colours.unset - 1;
        result.index = table.liveCount() - 1;
        SetTargetColor(state, result.index, result.colour, 0, map, colours);
    } else if (table.isVisible(slot)) {
        result.index = table.numberOf(slot) - 1;
        SetTargetColor(state, result.index, result.colour, -1, map, colours);
    }
    return result;
}

int ReadTargetColours(AppState& state, const TargetTable& table, const PixelSource& picture)
{
    state.TargetColors.clear();
    int count = 0;
    for (int slot = 1; slot <= table.slotCount(); ++slot) {
        if (!table.isVisible(slot))
            continue;
        SetTargetColor(state, count, SampleTarget(table, picture, slot), -1, nullptr);
        ++count;
    }
    return count;
}

} // namespace tintara

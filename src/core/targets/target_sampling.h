#pragma once
// Taking the average colour of targets and keeping TargetColors in the order of the target
// numbers: element k - 1 holds the colour of target number k.
#include "core/picture/pixel_source.h"
#include "core/targets/target_colours.h"
#include "core/targets/target_table.h"

namespace tintara {

// The average colour under a slot, sampled with the current (template) diameter.
ColorValue SampleTarget(const TargetTable& table, const PixelSource& picture, int slot);

struct SampledTarget {
    ColorValue colour = 0; // as stored
    int index = -1;        // element of TargetColors written, -1 when none
};

// Samples a slot and stores its colour. A new target (the last one placed) goes to element
// LiveTargets - 1 and its map square is painted, white stored as 16777214 so that it is not taken
// for an empty square; an existing target is stored unchanged at its own element, unpainted.
SampledTarget SampleAndStoreTarget(AppState& state, const TargetTable& table, const PixelSource& picture,
                                   int slot, bool isNew, PaintSurface* map, const MapSquareColours& colours = {});

// Re-reads TargetColors from the present targets in slot order (the colour map's refresh): the
// list ends up with exactly one element per present target. Returns the number of targets read.
int ReadTargetColours(AppState& state, const TargetTable& table, const PixelSource& picture);

} // namespace tintara

#pragma once
// Handing the detected centres to the main picture as targets.
#include "core/detection/detection_engine.h"

#include <functional>
#include <vector>

namespace tintara {

struct TransferMapping {
    int areaKind = 1;         // 1: the whole picture was examined, scaled; 2: a selected area, shifted
    double mainWidth = 0;    // the main picture
    double mainHeight = 0;
    double autoWidth = 0;    // the scaled copy the detection window was given
    double autoHeight = 0;
    float areaLeft = 0;     // the selected area's offsets
    float areaTop = 0;
};

// The main-picture position of a result, rounded halves to even; (0, 0) for an unknown mapping
// or a scaled copy without size.
DetectionPoint MapResultPoint(const DetectionPoint& result, const TransferMapping& mapping);

// Adds a target at every mapped result in order, skipping those with a zero coordinate, and
// stops once the main window uses more than 237 target slots. addTarget adds one target and
// returns the number of slots in use afterwards. Returns the number of targets added.
int TransferResults(const std::vector<DetectionPoint>& results, const TransferMapping& mapping,
                    const std::function<int(int x, int y)>& addTarget);

} // namespace tintara

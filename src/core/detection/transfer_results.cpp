#include "core/detection/transfer_results.h"

#include "core/program/app_state.h"

namespace tintara {

DetectionPoint MapResultPoint(const DetectionPoint& result, const TransferMapping& mapping)
{
    double x = 0, y = 0;
    if (mapping.areaKind == 1) {
        if (mapping.autoWidth == 0 || mapping.autoHeight == 0)
            return {};
        x = result.x * (mapping.mainWidth / mapping.autoWidth);
        y = result.y * (mapping.mainHeight / mapping.autoHeight);
    } else if (mapping.areaKind == 2) {
        x = result.x + static_cast<double>(mapping.areaLeft);
        y = result.y + static_cast<double>(mapping.areaTop);
    }
    return {roundToInt(x), roundToInt(y)};
}

int TransferResults(const std::vector<DetectionPoint>& results, const TransferMapping& mapping,
                    const std::function<int(int x, int y)>& addTarget)
{
    int added = 0;
    for (const DetectionPoint& r : results) {
        const DetectionPoint p = MapResultPoint(r, mapping);
        if (p.x == 0 || p.y == 0)
            continue;
        ++added;
        if (addTarget(p.x, p.y) > kMaxTargets - 1)
            break;
    }
    return added;
}

} // namespace tintara

#include "io/batch/batch_pictures.h"

#include "core/base/kept_file.h"
#include "core/detection/detection_window_settings.h"
#include "core/detection/detection_setup_file.h"
#include "core/detection/detection_grid.h"
#include "core/detection/detection_settings.h"
#include "core/detection/transfer_results.h"
#include "io/picture/pixel_buffer_image.h"
#include "io/picture/detection_working_picture.h"
#include "io/picture/picture_file.h"
#include "core/detection/detection_picture_scale.h"


namespace tintara {

namespace {

const std::string& detectSetupOf(const BatchOptions& options)
{
    return options.detectSetup.empty() ? options.methodSetup : options.detectSetup;
}

} // namespace

double DetectionScale(const BatchOptions& options, int pictureWidth)
{
    const double recorded = ReadWorkingScale(detectSetupOf(options));
    return recorded > 0 ? recorded : AutoDetectScale(pictureWidth);
}

std::string DetectTargetCentres(const QImage& picture, const BatchOptions& options,
                                std::vector<TargetCentre>& centres)
{
    const std::string& setupPath = detectSetupOf(options);
    if (!ReadKeptFile(setupPath))
        return "cannot read the auto-detect setup file " + setupPath;
    MemorySettingsStore store;
    ReadAutoDetectSetup(setupPath, store);
    const AutoDetectSettings s = ResolveAutoDetectSettings(store, true);
    if (const std::string bad = AutoDetectSliderError(s); !bad.empty())
        return "the auto-detect setup cannot be applied: " + bad;
    if (s.radiusMin == s.radiusMax)
        return "the auto-detect setup has equal Min and Max radii";

    // The working picture: at the scale the setup's sizes were set at, when the file records it,
    // so that the same objects are found whatever the picture's or the field's size; else as the
    // main window prepares it for a picture of this width.
    const double scale = DetectionScale(options, picture.width());
    const int workingWidth = ScaledSide(picture.width(), scale), workingHeight = ScaledSide(picture.height(), scale);
    if (static_cast<double>(workingWidth) * workingHeight > static_cast<double>(MaxPicturePixels()))
        return "the working picture of the detection, " + std::to_string(workingWidth) + " x " +
               std::to_string(workingHeight) + " pixels, is too large to hold";
    const QImage working = StretchedPicture(picture, workingWidth, workingHeight);
    PixelBuffer source;
    if (!BufferFromImage(working, source))
        return "not enough memory for the working picture";
    PixelBuffer display;
    PrepareDetectionPicture(source, s, display);

    DetectionHost host;
    GridGroupDetection detection(display, host);
    detection.settings = DetectionSettingsOf(s);
    detection.StartDetection();

    TransferMapping mapping;
    mapping.areaKind = 1;
    mapping.mainWidth = picture.width();
    mapping.mainHeight = picture.height();
    mapping.autoWidth = display.Width();
    mapping.autoHeight = display.Height();
    // Every object found is handed on, not only the first 238 the window would transfer: the
    // analysis places at most 238 targets and counts those it leaves out, so the run can say so.
    centres.clear();
    for (const DetectionPoint& result : detection.Results()) {
        const DetectionPoint p = MapResultPoint(result, mapping);
        if (p.x != 0 && p.y != 0)
            centres.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    }
    return {};
}

} // namespace tintara

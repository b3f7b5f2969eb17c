#include "io/batch/batch_pictures.h"

#include "core/base/kept_file.h"
#include "core/detection/detection_window_settings.h"
#include "core/detection/detection_setup_file.h"
#include "core/detection/detection_setup_text.h"
#include "core/base/ini_profile.h"
#include "core/detection/detection_grid.h"
#include "core/detection/detection_settings.h"
#include "core/detection/transfer_results.h"
#include "io/picture/image_pixels.h"
#include "io/picture/pixel_buffer_image.h"
#include "io/picture/detection_working_picture.h"
#include "io/picture/picture_file.h"
#include "core/detection/detection_picture_scale.h"

#include <memory>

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

double DetectionScale(const BatchDetection& detection, int pictureWidth)
{
    return detection.recordedScale > 0 ? detection.recordedScale : AutoDetectScale(pictureWidth);
}

BatchDetection SettleBatchDetection(const std::string& setupBytes)
{
    BatchDetection detection;
    const IniDocument document = IniDocument::parse(setupBytes);
    MemorySettingsStore store;
    ReadAutoDetectSetup(document, store);
    detection.settings = ResolveAutoDetectSettings(store, true);
    detection.recordedScale = ReadWorkingScale(document);
    if (const std::string bad = AutoDetectSliderError(detection.settings); !bad.empty())
        detection.error = "the auto-detect setup cannot be applied: " + bad;
    else if (detection.settings.radiusMin == detection.settings.radiusMax)
        detection.error = "the auto-detect setup has equal Min and Max radii";
    return detection;
}

std::string DetectTargetCentres(const QImage& picture, const BatchOptions& options,
                                std::vector<TargetCentre>& centres)
{
    const std::string& setupPath = detectSetupOf(options);
    const std::optional<std::string> bytes = ReadKeptFile(setupPath);
    if (!bytes)
        return "cannot read the auto-detect setup file " + setupPath;
    return DetectTargetCentres(picture, SettleBatchDetection(*bytes), centres);
}

std::string DetectTargetCentres(const QImage& picture, const BatchDetection& detection,
                                std::vector<TargetCentre>& centres)
{
    if (!detection.error.empty())
        return detection.error;
    const AutoDetectSettings& s = detection.settings;

    // The working picture: at the scale the setup's sizes were set at, when the file records it,
    // so that the same objects are found whatever the picture's or the field's size; else as the
    // main window prepares it for a picture of this width.
    const double scale = DetectionScale(detection, picture.width());
    const int workingWidth = ScaledSide(picture.width(), scale), workingHeight = ScaledSide(picture.height(), scale);
    if (static_cast<double>(workingWidth) * workingHeight > static_cast<double>(MaxPicturePixels()))
        return "the working picture of the detection, " + std::to_string(workingWidth) + " x " +
               std::to_string(workingHeight) + " pixels, is too large to hold";
    // At the picture's own size a 32-bit picture is its own working picture (drawing it
    // stretched to the same size copies it), and contrast and brightness are applied to the
    // pixels detection reads: no copy of the whole picture is made.
    const bool direct = workingWidth == picture.width() && workingHeight == picture.height() &&
                        picture.format() == QImage::Format_RGB32 && AdjustedPixels::Possible(s);
    PixelBuffer display;
    std::unique_ptr<PixelSource> view, adjusted;
    if (direct) {
        view = std::make_unique<ImageView>(picture);
        adjusted = std::make_unique<AdjustedPixels>(*view, s);
    } else {
        PixelBuffer source;
        if (!BufferFromImage(StretchedPicture(picture, workingWidth, workingHeight), source))
            return "not enough memory for the working picture";
        PrepareDetectionPicture(source, s, display);
    }
    const PixelSource& examined = direct ? *adjusted : static_cast<const PixelSource&>(display);

    DetectionHost host;
    GridGroupDetection run(examined, host);
    run.settings = DetectionSettingsOf(s);
    run.StartDetection();

    TransferMapping mapping;
    mapping.areaKind = 1;
    mapping.mainWidth = picture.width();
    mapping.mainHeight = picture.height();
    mapping.autoWidth = examined.width();
    mapping.autoHeight = examined.height();
    // Every object found is handed on, not only the first 238 the window would transfer: the
    // analysis places at most 238 targets and counts those it leaves out, so the run can say so.
    centres.clear();
    for (const DetectionPoint& result : run.Results()) {
        const DetectionPoint p = MapResultPoint(result, mapping);
        if (p.x != 0 && p.y != 0)
            centres.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    }
    return {};
}

} // namespace tintara

// Object detection on a small generated picture with settings from the input (any step, radii,
// colour range and reductions the sliders allow), prepared and run as tintara-batch runs it.
#include "core/detection/detection_grid.h"
#include "core/detection/detection_settings.h"
#include "core/detection/detection_window_settings.h"
#include "fuzz_picture_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tintara;
    fuzz::Bytes in(data, size);
    PixelBuffer source;
    fuzz::makePicture(in, source);
    AutoDetectSettings s;
    s.contrastSlider = in.between(0, 50);
    s.brightnessSlider = in.between(0, 200);
    s.greyScale = in.byte() & 1;
    const uint8_t reductions = in.byte();
    s.reduce16 = reductions & 1;
    s.reduceBlackWhite = reductions & 2;
    s.reduceHalftone = reductions & 4;
    s.step = in.between(1, 5);
    s.radiusMin = in.between(2, 20);
    s.radiusMax = in.between(s.radiusMin, 20);
    s.etalon0 = in.word() & 0xFFFFFF;
    s.etalon1 = in.word() & 0xFFFFFF;
    if (!AutoDetectSliderError(s).empty() || s.radiusMin == s.radiusMax)
        return 0;
    PixelBuffer display;
    PrepareDetectionPicture(source, s, display);
    DetectionHost host;
    GridGroupDetection detection(display, host);
    detection.settings = DetectionSettingsOf(s);
    detection.StartDetection();
    for (const DetectionPoint& p : detection.Results())
        if (p.x < -display.Width() || p.y < -display.Height() || p.x > 2 * display.Width() || p.y > 2 * display.Height())
            __builtin_trap(); // a centre far off the picture is a fault
    return 0;
}

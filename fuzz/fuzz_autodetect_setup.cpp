// The detection settings of a setup file (section AUTODETECT), read and checked as the detection
// window and tintara-batch --targets detect apply them.
#include "core/base/settings_store.h"
#include "core/detection/detection_setup_file.h"
#include "core/detection/detection_window_settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tintara;
    const std::string& path = fuzz::inputPath(".ini");
    if (!fuzz::writeInput(path, data, size))
        return 0;
    MemorySettingsStore store;
    ReadAutoDetectSetup(path, store);
    for (bool remembering : {false, true}) {
        const AutoDetectSettings s = ResolveAutoDetectSettings(store, remembering);
        (void)AutoDetectSliderError(s);
        (void)ContrastLabel(s.contrastSlider);
        (void)BrightnessLabel(s.brightnessSlider);
    }
    return 0;
}

// The stain setup of a setup file (section STAINS), as the program and tintara-batch read it; a
// setup that is read is then used on a small stained picture: nuclei found and measured, targets
// measured, stains estimated and picked.
#include "core/stain/stain_estimate.h"
#include "core/stain/stain_setup_file.h"
#include "fuzz_support.h"

#include <cmath>

namespace {

// Discs of hematoxylin and DAB on glass, the same for every input.
const tintara::PixelBuffer& picture()
{
    static const tintara::PixelBuffer dib = [] {
        tintara::PixelBuffer d;
        d.Create(40, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool nucleus = std::hypot(x - 10, y - 12) < 6 || std::hypot(x - 28, y - 18) < 7;
                const int dab = x > 20 ? 60 : 0;
                d.SetPixel(x, y, nucleus ? tintara::rgbColor(120 - dab, 110 - dab / 2, 170 - dab) : tintara::rgbColor(238, 236, 232));
            }
        return d;
    }();
    return dib;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tintara;
    const std::string& path = fuzz::inputPath(".ini");
    if (!fuzz::writeInput(path, data, size))
        return 0;
    StainSetup setup;
    std::string error;
    if (!ReadStainSetupFile(path, setup, error)) {
        if (error.empty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    const PictureView view = ViewOf(picture());
    const NucleiMeasurement m = MeasureNuclei(view, setup, 0.5);
    if (m.ok && m.scores.objects != static_cast<int>(m.nuclei.size()))
        __builtin_trap();
    const TargetsMeasurement t = MeasureTargets(view, {{10, 6, 8}, {-5, 30, 12}}, setup);
    (void)t;
    StainEstimate estimate;
    (void)EstimateStains(view, std::nullopt, setup.white, setup.set, estimate, error);
    StainVector picked{};
    (void)PickStain(view, {4, 6, 12, 12}, setup.white, picked, error);
    return 0;
}

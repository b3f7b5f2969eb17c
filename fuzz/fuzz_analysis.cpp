// One whole analysis as tintara-batch runs it: a small generated picture, targets anywhere (on
// it, on its edges, off it), a diameter, a sort method with readers and a score from the input.
#include "core/analysis/batch_analysis.h"
#include "core/colour/colour_measures.h"
#include "core/colour/sort_methods.h"
#include "fuzz_picture_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tintara;
    fuzz::Bytes in(data, size);
    PixelBuffer picture;
    fuzz::makePicture(in, picture);
    std::vector<TargetCentre> centres(static_cast<size_t>(in.between(0, 40)));
    for (TargetCentre& c : centres) {
        c.x = in.between(-8, 56);
        c.y = in.between(-8, 56);
    }
    const int diameter = in.between(1, 40);
    SortSetup setup;
    setup.method = in.between(0, 12);
    setup.borderText = std::to_string(in.between(0, 255)) + "." + std::to_string(in.between(0, 9));
    for (size_t t = 0; t < 6; ++t) {
        const uint8_t flags = in.byte();
        if (flags & 1)
            setup.left[t] = in.word() & 0xFFFFFF;
        if (flags & 2)
            setup.right[t] = in.word() & 0xFFFFFF;
        // The values the Sort methods window stores with its readers; a reader it refuses (black
        // under a share method) makes no setup file.
        if (isSortMethod(setup.method)) {
            try {
                if (setup.left[t] != kUnsetColor)
                    setup.leftValue[t] = formatReal(ReaderValue(setup.left[t], setup.method, 0));
                if (setup.right[t] != kUnsetColor)
                    setup.rightValue[t] = formatReal(ReaderValue(setup.right[t], setup.method, 0));
            } catch (const ColourMathError&) {
                return 0;
            }
        }
        setup.signs[t] = flags & 4 ? "+" : "-";
        setup.weights[t] = std::to_string(in.between(0, 12));
    }
    PictureAnalysis analysis;
    AnalysePicture(picture, centres, diameter, setup, analysis);
    return 0;
}

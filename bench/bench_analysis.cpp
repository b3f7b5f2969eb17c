// One picture's whole analysis as tintara-batch and the Calculate window run it: 238 targets
// sampled, sorted under a method, the report and both result files written, the types counted.
#include "core/analysis/batch_analysis.h"
#include "core/colour/sort_methods.h"
#include "core/picture/pixel_buffer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

using namespace tintara;

namespace {

// Builds a side x side picture of 40-pixel checker squares that alternate a brownish and a bluish
// colour, with noise n from 0 to 59. The generator is seeded with side, so a given size always
// gives the same picture. For example, (45, 10) gives 1 + 0, which is odd, so the pixel gets the
// brownish colour.
PixelBuffer stainedPicture(int side)
{
    std::mt19937 rng(static_cast<unsigned>(side));
    PixelBuffer dib;
    dib.Create(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int n = static_cast<int>(rng() % 60);
            dib.SetPixel(x, y, (x / 40 + y / 40) % 2 ? rgbColor(120 + n, 60 + n / 2, 40) : rgbColor(50, 60 + n / 2, 140 + n));
        }
    return dib;
}

// Two readers, each with a left and a right colour. Their value texts come from ReaderValue under
// the same method, so they change with the benchmark's argument.
SortSetup brownAndBlue(int method)
{
    SortSetup s;
    s.method = method;
    s.borderText = "0.0";
    const ColorValue readers[2][2] = {{rgbColor(120, 60, 40), rgbColor(180, 90, 40)},
                                      {rgbColor(50, 60, 140), rgbColor(50, 90, 200)}};
    for (size_t t = 0; t < 2; ++t) {
        s.left[t] = readers[t][0];
        s.right[t] = readers[t][1];
        s.leftValue[t] = formatReal(ReaderValue(readers[t][0], method, 0));
        s.rightValue[t] = formatReal(ReaderValue(readers[t][1], method, 0));
    }
    s.signs = {"+", "-", "-", "-", "-", "-"};
    s.weights = {"3", "1", "0", "0", "0", "0"};
    return s;
}

void BM_AnalysePicture(benchmark::State& state)
{
    const int method = static_cast<int>(state.range(0));
    const PixelBuffer picture = stainedPicture(1000);
    std::vector<TargetCentre> centres;
    // 17 columns by 14 rows. The last centre, i = 237, sits at (20 + 16 * 55, 20 + 13 * 65) =
    // (900, 865), which is inside the 1000-pixel picture.
    for (int i = 0; i < 238; ++i)
        centres.push_back({20.0 + (i % 17) * 55, 20.0 + (i / 17) * 65});
    const SortSetup setup = brownAndBlue(method);
    for (auto _ : state) {
        PictureAnalysis analysis;
        AnalysePicture(picture, centres, 12, setup, analysis);
        if (!analysis.ok)
            state.SkipWithError(analysis.error.c_str());
        benchmark::DoNotOptimize(analysis.resultsText);
    }
    state.SetLabel(sortMethodInfo(method).caption);
}

} // namespace

// The arguments are method numbers, passed to brownAndBlue and to sortMethodInfo for the label.
BENCHMARK(BM_AnalysePicture)->Arg(1)->Arg(2)->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// Object detection on generated microscope-like pictures: the grid-based detection against the
// text-group detection that defines its results.
#include "core/picture/pixel_buffer.h"
#include "core/detection/detection_grid.h"
#include "core/detection/detection_text.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>

using namespace tintara;

namespace {

constexpr ColorValue kRangeLow = rgbColor(0, 0, 110);
constexpr ColorValue kRangeHigh = rgbColor(255, 255, 170);

// Pink-grey tissue with noise and dark violet nuclei of radius 6 to 10, some of them touching or
// overlapping.
cDIBSection microscopePicture(int side, int nuclei)
{
    std::mt19937 rng(static_cast<unsigned>(side * 7919 + nuclei));
    auto noise = [&](int spread) { return static_cast<int>(rng() % static_cast<unsigned>(2 * spread + 1)) - spread; };
    cDIBSection dib;
    dib.Create(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            dib.SetPixel(x, y, rgbColor(230 + noise(10), 200 + noise(10), 215 + noise(10)));
    for (int n = 0; n < nuclei; ++n) {
        const int cx = static_cast<int>(rng() % static_cast<unsigned>(side));
        const int cy = static_cast<int>(rng() % static_cast<unsigned>(side));
        const int rx = 6 + static_cast<int>(rng() % 5), ry = 6 + static_cast<int>(rng() % 5);
        for (int y = cy - ry; y <= cy + ry; ++y)
            for (int x = cx - rx; x <= cx + rx; ++x) {
                const double dx = static_cast<double>(x - cx) / rx, dy = static_cast<double>(y - cy) / ry;
                if (dx * dx + dy * dy <= 1)
                    dib.SetPixel(x, y, rgbColor(70 + noise(15), 50 + noise(15), 140 + noise(15)));
            }
    }
    return dib;
}

const cDIBSection& picture(int megapixels, int nuclei)
{
    static std::map<std::pair<int, int>, cDIBSection> pictures;
    cDIBSection& p = pictures[{megapixels, nuclei}];
    if (p.IsEmpty())
        p = microscopePicture(megapixels == 1 ? 1024 : 2048, nuclei);
    return p;
}

template <typename Detection>
void BM_Detection(benchmark::State& state)
{
    const cDIBSection& pic = picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    DetectionHost host;
    size_t found = 0;
    for (auto _ : state) {
        Detection d(pic, host);
        d.settings = DetectionSettings{kRangeLow, kRangeHigh, 3, 4, 10, PixelCount(4, 3), PixelCount(10, 3), false, false};
        d.StartDetection();
        found = d.Results().size();
    }
    state.counters["centres"] = static_cast<double>(found);
    state.SetLabel(std::to_string(state.range(0)) + " MP, " + std::to_string(state.range(1)) + " nuclei");
}

} // namespace

BENCHMARK_TEMPLATE(BM_Detection, GridGroupDetection)->Args({1, 1000})->Args({4, 2000})->Args({4, 4000})->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Detection, TextGroupDetection)->Args({1, 1000})->Args({4, 2000})->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();

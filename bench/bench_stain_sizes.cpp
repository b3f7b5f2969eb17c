// The stain measurement's time per megapixel on pictures of growing size: finding and measuring
// nuclei (the whole picture at once, and a field of 1000 pixels at a time), and the deconvolution
// alone. Megapixels per second (of processor time) stay flat when the work grows with the
// picture's size only.
// The pictures are drawn by Beer-Lambert: nuclei of hematoxylin and DAB, 30 to 40 pixels apart,
// on glass with noise.
#include "core/stain/stain_amounts.h"
#include "core/stain/stain_measurement.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>

using namespace tintara;

namespace {

const PixelBuffer& picture(int side)
{
    static std::map<int, PixelBuffer> pictures;
    PixelBuffer& dib = pictures[side];
    if (!dib.IsEmpty())
        return dib;
    dib.Create(side, side);
    std::mt19937 rng(static_cast<unsigned>(side));
    std::normal_distribution<double> noise(0.0, 2.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    StainMatrix matrix;
    std::string error;
    MakeStainMatrix(DefaultStainSet(), matrix, error);
    // One nucleus per cell of a 35-pixel grid, somewhere in its cell, with its own DAB.
    constexpr int kCell = 35;
    const int cells = side / kCell + 1;
    std::vector<std::array<double, 4>> nuclei; // x, y, radius, dab
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i)
            nuclei.push_back({(i + 0.3 + 0.4 * unit(rng)) * kCell, (j + 0.3 + 0.4 * unit(rng)) * kCell,
                              5 + 3 * unit(rng), 0.8 * unit(rng)});
    const double white[3] = {240, 238, 235};
    for (int y = 0; y < side; ++y) {
        uint8_t* p = dib.StorageRow(side - 1 - y);
        for (int x = 0; x < side; ++x, p += 3) {
            const auto& n = nuclei[static_cast<size_t>((y / kCell) * cells + x / kCell)];
            const bool inside = std::hypot(x - n[0], y - n[1]) <= n[2];
            const double h = inside ? 0.45 : 0.02, dab = inside ? n[3] : 0.0;
            for (int c = 0; c < 3; ++c) {
                const double od = h * matrix.rows[0][static_cast<size_t>(c)] + dab * matrix.rows[1][static_cast<size_t>(c)];
                const double v = white[c] * std::pow(10.0, -od) + noise(rng);
                p[2 - c] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
            }
        }
    }
    return dib;
}

void perMegapixel(benchmark::State& state, int side)
{
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * side * side / 1e6,
                                                benchmark::Counter::kIsRate);
}

void BM_Nuclei(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const PictureView view = ViewOf(picture(side));
    const StainSetup setup;
    for (auto _ : state) {
        const NucleiMeasurement m = MeasureNuclei(view, setup);
        benchmark::DoNotOptimize(m.nuclei.data());
    }
    perMegapixel(state, side);
}

void BM_NucleiInFields(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const PixelBuffer& dib = picture(side);
    const FieldReader read = [&](const PixelRect& rect, PixelBuffer& pixels, std::string&) {
        pixels.CreateUnfilled(rect.width, rect.height);
        CopyPixelRect(dib, rect.left, rect.top, pixels, 0, 0, rect.width, rect.height);
        return true;
    };
    StainSetup setup;
    setup.nuclei.threshold = 0.15; // one pass over the fields, as with a threshold chosen beforehand
    for (auto _ : state) {
        const NucleiMeasurement m = MeasureNucleiInFields(side, side, 1000, read, setup);
        benchmark::DoNotOptimize(m.nuclei.data());
    }
    perMegapixel(state, side);
}

void BM_Deconvolution(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const PictureView view = ViewOf(picture(side));
    StainMatrix matrix;
    std::string error;
    MakeStainMatrix(DefaultStainSet(), matrix, error);
    const StainConverter converter(StainWhite{}, matrix);
    StainPlanes planes;
    for (auto _ : state) {
        ComputeStainPlanes(view, converter, planes);
        benchmark::DoNotOptimize(planes.amount[0].data());
    }
    perMegapixel(state, side);
}

} // namespace

BENCHMARK(BM_Nuclei)->Name("StainNuclei")->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NucleiInFields)->Name("StainNucleiInFields")->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deconvolution)->Name("StainDeconvolution")->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

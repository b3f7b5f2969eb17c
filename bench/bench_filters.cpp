// Every image filter and palette reduction on 1, 4 and 16 megapixel pictures.
#include "core/picture/brightness_contrast.h"
#include "core/picture/picture_filters.h"
#include "core/picture/palette_reductions.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace tintara;

namespace {

// A square picture of about the given number of megapixels with smooth colour and some noise,
// so palette choices and diffusion see varied colours.
PixelBuffer picture(int megapixels)
{
    // 1 MP is 1024 x 1024, 4 MP is 2048 x 2048, and any other value gives 4096 x 4096.
    const int side = megapixels == 1 ? 1024 : megapixels == 4 ? 2048 : 4096;
    PixelBuffer dib;
    dib.Create(side, side);
    std::mt19937 rng(7);
    for (int row = 0; row < side; ++row) {
        // Writes three bytes per pixel straight into each storage row. The generator keeps seed 7
        // for every size, so the pictures are the same from run to run.
        uint8_t* p = dib.StorageRow(row);
        for (int x = 0; x < side; ++x, p += 3) {
            const int noise = static_cast<int>(rng() % 32);
            // Each channel is a gradient plus noise from 0 to 31, wrapped to a byte by & 255. At
            // side 1024, x = 1023 gives 254 + 31 = 285, which is stored as 29.
            p[0] = static_cast<uint8_t>((x * 255 / side + noise) & 255);
            p[1] = static_cast<uint8_t>((row * 255 / side + noise) & 255);
            p[2] = static_cast<uint8_t>(((x + row) * 127 / side + noise) & 255);
        }
    }
    return dib;
}

const PixelBuffer& cached(int megapixels)
{
    // One slot per size, filled on first use and then shared by every benchmark. Any size other
    // than 1 and 4 uses the 16 MP slot.
    static PixelBuffer pictures[3];
    PixelBuffer& p = pictures[megapixels == 1 ? 0 : megapixels == 4 ? 1 : 2];
    if (p.IsEmpty())
        p = picture(megapixels);
    return p;
}

void setLabel(benchmark::State& state)
{
    state.SetLabel(std::to_string(state.range(0)) + " MP");
}

void BM_Filter(benchmark::State& state, int type)
{
    const PixelBuffer& source = cached(static_cast<int>(state.range(0)));
    PixelBuffer image = source, work = source;
    PictureFilters engine;
    engine.FilterType(type);
    for (auto _ : state) {
        // image and work persist across iterations, so each pass filters what the previous pass
        // left.
        engine.ProcessImage(image, work);
        benchmark::DoNotOptimize(image.Bits());
    }
    setLabel(state);
}

void BM_BrightnessContrast(benchmark::State& state)
{
    const PixelBuffer& source = cached(static_cast<int>(state.range(0)));
    PixelBuffer destination = source;
    BrightnessContrastFilter adjuster;
    adjuster.Contrast(1.4);
    adjuster.Brightness(-20);
    for (auto _ : state)
        adjuster.Adjust(source, destination);
    setLabel(state);
}

void BM_GrayScale(benchmark::State& state)
{
    PixelBuffer image = cached(static_cast<int>(state.range(0)));
    // Converts in place, so each pass after the first works on the result of the pass before.
    for (auto _ : state)
        PictureFilters::GrayScale(image);
    setLabel(state);
}

void BM_ChannelCopy(benchmark::State& state)
{
    PixelBuffer image = cached(static_cast<int>(state.range(0)));
    for (auto _ : state)
        PictureFilters::SpreadChannel(image, 2);
    setLabel(state);
}

void BM_ApplyPalette16Diffused(benchmark::State& state)
{
    const PixelBuffer& source = cached(static_cast<int>(state.range(0)));
    ColourTable palette;
    palette.Create16Colour();
    for (auto _ : state) {
        // Fresh copies each pass, so every conversion starts from the cached picture. The copying
        // is kept out of the time.
        state.PauseTiming();
        PixelBuffer image = source, destination = source;
        state.ResumeTiming();
        PictureFilters::ApplyPalette(image, destination, palette, true);
    }
    setLabel(state);
}

void BM_Convert(benchmark::State& state, int depth, int method)
{
    const PixelBuffer& source = cached(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        PixelBuffer image = source;
        state.ResumeTiming();
        // The reduction object is made inside the timed part, so its setup counts.
        PaletteReduction save;
        save.ColourDepth(depth);
        save.ReductionMethod(method);
        save.Convert(image);
    }
    setLabel(state);
}

// The sizes must be the ones cached maps to its slots: 1, 4 and 16.
void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
}

} // namespace

// The last capture argument is the filter type handed to FilterType. For BM_Convert, the two
// arguments are the colour depth and the reduction method.
BENCHMARK_CAPTURE(BM_Filter, Blur3x3, 1)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, BlurMore5x5, 2)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, Sharpen, 5)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, SharpenMore, 6)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, Minimum3x3, 10)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, Maximum3x3, 11)->Apply(sizes);
BENCHMARK(BM_BrightnessContrast)->Apply(sizes);
BENCHMARK(BM_GrayScale)->Apply(sizes);
BENCHMARK(BM_ChannelCopy)->Apply(sizes);
BENCHMARK(BM_ApplyPalette16Diffused)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Convert, BlackAndWhite, 0, 0)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Convert, Sixteen, 1, 2)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Convert, HalfTone, 2, 0)->Apply(sizes);

BENCHMARK_MAIN();

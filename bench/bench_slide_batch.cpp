// tintara-batch over a whole slide of a gigapixel: time per megapixel of the slide and the peak
// resident memory of the run, with one job and with two. The slide is made here, a pyramidal
// tiled TIFF (deflate) of 32768 x 32768 pixels: blocks of 4096 pixels in a checkerboard, those of
// tissue holding red and blue nuclei on white, the others blank. Every tile of a level is one of
// two, each compressed once and written as often as it occurs, so making the slide takes seconds.
//
// Beside it, a slide as scanners write them: all tissue (python3-skimage's ihc.png, cut into
// tiles at jittered places), 256-pixel JPEG tiles in YCbCr 4:2:0, 28672 x 28672 pixels (822 MP;
// 12288 x 12288 in a quick run). One job of tintara-batch over it is timed against the floor of
// any reader, decoding every level-0 tile once with libtiff and libjpeg; and the fields alone,
// read by the own tile reader and by OpenSlide (not in a quick run). Paired runs in turn,
// repeated, in processor time; the ratios' minimum, median and maximum are printed, the batch's
// as the goal line of the table scripts/bench.sh prints. A quick run leaves out the half-blank
// gigapixel slide, which has no goal.
#include "bench_gui_main.h"
#include "goal_line.h"
#include "bench_setups.h"
#include "io/batch/batch_runner.h"
#include "core/colour/sort_methods.h"
#include "core/colour/sort_setup_file.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <jpeglib.h>

#include "io/slide/slide_file.h"

#include <QImage>
#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace tintara;

namespace {

constexpr int kSide = 32768;      // level 0, square
constexpr int kTile = 512;
constexpr int kBlock = 4096;      // tissue or blank, on level 0
constexpr int kLevels = 7;        // 32768 down to 512
constexpr int kField = 2048;

using Rgb = std::vector<uint8_t>;

// One tile of tissue on level 0: nuclei on a jittered grid, red and blue ones, on white.
Rgb tissueTile()
{
    Rgb rgb(static_cast<size_t>(kTile) * kTile * 3, 255);
    uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int gy = 16; gy < kTile; gy += 32)
        for (int gx = 16; gx < kTile; gx += 32) {
            const int cx = gx + static_cast<int>(next() >> 29) - 4, cy = gy + static_cast<int>(next() >> 29) - 4;
            const int shade = static_cast<int>(next() >> 26);
            const bool red = next() % 3 != 0;
            const uint8_t colour[3] = {static_cast<uint8_t>(red ? 170 + shade / 2 : 40 + shade),
                                       static_cast<uint8_t>(red ? 40 + shade : 50),
                                       static_cast<uint8_t>(red ? 40 : 150 + shade)};
            for (int y = cy - 9; y <= cy + 9; ++y)
                for (int x = cx - 9; x <= cx + 9; ++x)
                    if (x >= 0 && y >= 0 && x < kTile && y < kTile && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 81)
                        for (int c = 0; c < 3; ++c)
                            rgb[(static_cast<size_t>(y) * kTile + static_cast<size_t>(x)) * 3 + static_cast<size_t>(c)] = colour[c];
        }
    return rgb;
}

// Half the size of a width by height picture, each pixel the mean of its two by two.
Rgb halve(const Rgb& rgb, int width, int height)
{
    const int w = width / 2, h = height / 2;
    Rgb out(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const auto at = [&](int sx, int sy) {
                    return static_cast<int>(rgb[(static_cast<size_t>(sy) * static_cast<size_t>(width) + static_cast<size_t>(sx)) * 3 + static_cast<size_t>(c)]);
                };
                out[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3 + static_cast<size_t>(c)] =
                    static_cast<uint8_t>((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) / 4);
            }
    return out;
}

// The same tile one level down: the tile repeated two by two (the pattern repeats with it), halved.
Rgb nextLevelTile(const Rgb& tile)
{
    Rgb twice(static_cast<size_t>(kTile) * kTile * 12);
    for (int y = 0; y < 2 * kTile; ++y)
        for (int x = 0; x < 2 * kTile; ++x)
            for (int c = 0; c < 3; ++c)
                twice[(static_cast<size_t>(y) * 2 * kTile + static_cast<size_t>(x)) * 3 + static_cast<size_t>(c)] =
                    tile[(static_cast<size_t>(y % kTile) * kTile + static_cast<size_t>(x % kTile)) * 3 + static_cast<size_t>(c)];
    return halve(twice, 2 * kTile, 2 * kTile);
}

std::string deflated(const Rgb& rgb)
{
    uLongf size = compressBound(static_cast<uLong>(rgb.size()));
    std::string bytes(size, '\0');
    compress2(reinterpret_cast<Bytef*>(bytes.data()), &size, rgb.data(), static_cast<uLong>(rgb.size()), Z_BEST_SPEED);
    bytes.resize(size);
    return bytes;
}

bool tissueAt(int64_t x0, int64_t y0) { return ((x0 / kBlock) + (y0 / kBlock)) % 2 == 0; }

void startLevel(TIFF* tif, int level, int side)
{
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, level == 0 ? 0 : FILETYPE_REDUCEDIMAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(side));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(side));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, static_cast<uint32_t>(kTile));
    TIFFSetField(tif, TIFFTAG_TILELENGTH, static_cast<uint32_t>(kTile));
    // 40000 pixels a centimetre: 0.25 microns per pixel, as a 40x scan.
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(40000.0 / (1 << level)));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(40000.0 / (1 << level)));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
}

bool writeSlide(const std::string& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w8"); // BigTIFF: no limit to worry about
    if (!tif)
        return false;
    bool ok = true;
    Rgb tissue = tissueTile();
    const std::string blank = deflated(Rgb(static_cast<size_t>(kTile) * kTile * 3, 255));
    Rgb small; // the first level whose tiles hold more than one block, whole
    int side = kSide;
    for (int level = 0; level < kLevels && ok; ++level, side /= 2) {
        startLevel(tif, level, side);
        const int64_t scale = int64_t{1} << level;
        if (kTile * scale <= kBlock) {
            // Every tile lies in one block: one of two tiles.
            const std::string full = deflated(tissue);
            for (int ty = 0; ty < side && ok; ty += kTile)
                for (int tx = 0; tx < side && ok; tx += kTile) {
                    const std::string& bytes = tissueAt(tx * scale, ty * scale) ? full : blank;
                    ok = TIFFWriteRawTile(tif, TIFFComputeTile(tif, static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0, 0),
                                          const_cast<char*>(bytes.data()), static_cast<tmsize_t>(bytes.size())) >= 0;
                }
            if (kTile * scale * 2 > kBlock) {
                // The levels below are small: made whole from this one, halved.
                small.assign(static_cast<size_t>(side) * static_cast<size_t>(side) * 3, 255);
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x)
                        if (tissueAt(x * scale, y * scale))
                            for (int c = 0; c < 3; ++c)
                                small[(static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)) * 3 + static_cast<size_t>(c)] =
                                    tissue[(static_cast<size_t>(y % kTile) * kTile + static_cast<size_t>(x % kTile)) * 3 + static_cast<size_t>(c)];
            }
            tissue = nextLevelTile(tissue);
        } else {
            small = halve(small, side * 2, side * 2);
            Rgb tile(static_cast<size_t>(kTile) * kTile * 3);
            for (int ty = 0; ty < side && ok; ty += kTile)
                for (int tx = 0; tx < side && ok; tx += kTile) {
                    for (int y = 0; y < kTile; ++y)
                        std::copy_n(&small[(static_cast<size_t>(ty + y) * static_cast<size_t>(side) + static_cast<size_t>(tx)) * 3], kTile * 3,
                                    &tile[static_cast<size_t>(y) * kTile * 3]);
                    ok = TIFFWriteTile(tif, tile.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0, 0) >= 0;
                }
        }
        ok = ok && TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return ok;
}

// The peak resident memory since the last reset, in MB (VmHWM).
double peakResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// Starts the peak resident memory anew, so that it is the run's and not the slide's making.
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct SlideFolder {
    QTemporaryDir dir;
    std::string setup, slide;
    bool ok = false;

    SlideFolder()
    {
        const std::string root = dir.path().toStdString();
        setup = root + "/method.ini";
        tintara::bench::WriteRedBlueSortSetup(setup);
        slide = root + "/slide.tif";
        const auto start = std::chrono::steady_clock::now();
        ok = writeSlide(slide);
        std::cerr << "slide of " << kSide << " x " << kSide << " pixels made in "
                  << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s\n";
    }
};

void BM_SlideBatch(benchmark::State& state)
{
    static SlideFolder folder;
    if (!folder.ok) {
        state.SkipWithError("the slide could not be written");
        return;
    }
    const std::string out = folder.dir.path().toStdString() + "/out-" + std::to_string(state.range(0));
    const std::vector<std::string> args = {"--method-setup", folder.setup, "--targets", "random:100", "--field",
                                           std::to_string(kField), "--annotate", "jpg", "--quiet", "--out", out,
                                           "--jobs", std::to_string(state.range(0)), folder.slide};
    double peak = 0, seconds = 0;
    for (auto _ : state) {
        resetPeakResident();
        const auto start = std::chrono::steady_clock::now();
        std::ostringstream o, e;
        if (RunBatchCommandLine(args, o, e) != kBatchAllAnalysed)
            state.SkipWithError(e.str().c_str());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = std::max(peak, peakResidentMb());
    }
    const double megapixels = static_cast<double>(kSide) * kSide / 1e6;
    state.counters["ms/MP"] = seconds * 1000 / (megapixels * static_cast<double>(state.iterations()));
    state.counters["peak_MB"] = peak;
    state.counters["slide_MB"] = megapixels * 4; // its pixels, were they read whole
    state.SetLabel(std::to_string(state.range(0)) + (state.range(0) == 1 ? " job" : " jobs") +
                   ", half the slide tissue, fields of " + std::to_string(kField));
}

// ---- the all-tissue JPEG slide ------------------------------------------------------------------

constexpr const char* kTissuePicture = "/usr/lib/python3/dist-packages/skimage/data/ihc.png";
constexpr int kJpegTile = 256;
constexpr int kTissueLevels = 5; // down to a sixteenth

// The size of a slide a scanner writes at 40x; a quick run takes a fifth of it.
int tissueSide() { return tintara::bench::QuickRun() ? 12288 : 28672; }

// Every level of tiles cut from the tissue picture at jittered places (the levels below the first
// are tissue too, which is all the background judgement looks at).
bool writeTissueSlide(const std::string& path, const QImage& tissue)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w8");
    if (!tif)
        return false;
    const QImage rgb = tissue.convertToFormat(QImage::Format_RGB888);
    uint32_t seed = 99;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<uint8_t> tile(static_cast<size_t>(kJpegTile) * kJpegTile * 3);
    bool ok = true;
    int side = tissueSide();
    for (int level = 0; level < kTissueLevels && ok; ++level, side /= 2) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, level == 0 ? 0 : FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(side));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(side));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 80);
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, static_cast<uint32_t>(kJpegTile));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, static_cast<uint32_t>(kJpegTile));
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(40000.0 / (1 << level)));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(40000.0 / (1 << level)));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
        for (int ty = 0; ty < side && ok; ty += kJpegTile)
            for (int tx = 0; tx < side && ok; tx += kJpegTile) {
                const int ox = static_cast<int>(next() % static_cast<uint32_t>(rgb.width() - kJpegTile));
                const int oy = static_cast<int>(next() % static_cast<uint32_t>(rgb.height() - kJpegTile));
                for (int y = 0; y < kJpegTile; ++y)
                    std::copy_n(rgb.constScanLine(oy + y) + ox * 3, kJpegTile * 3, &tile[static_cast<size_t>(y) * kJpegTile * 3]);
                ok = TIFFWriteTile(tif, tile.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0, 0) >= 0;
            }
        ok = ok && TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return ok;
}

// The floor: every level-0 tile's data read and decoded once to RGB, as djpeg would.
bool decodeEveryTile(const std::string& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "rm");
    if (!tif)
        return false;
    uint32_t count = 0;
    void* tables = nullptr;
    TIFFGetField(tif, TIFFTAG_JPEGTABLES, &count, &tables);
    std::vector<uint8_t> raw, rgb(static_cast<size_t>(kJpegTile) * kJpegTile * 3);
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    bool ok = true;
    for (ttile_t tile = 0; tile < TIFFNumberOfTiles(tif) && ok; ++tile) {
        raw.resize(static_cast<size_t>(TIFFGetStrileByteCount(tif, tile)));
        ok = TIFFReadRawTile(tif, tile, raw.data(), static_cast<tmsize_t>(raw.size())) > 0;
        jpeg_mem_src(&info, static_cast<const unsigned char*>(tables), count);
        jpeg_read_header(&info, FALSE);
        jpeg_mem_src(&info, raw.data(), static_cast<unsigned long>(raw.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = &rgb[static_cast<size_t>(info.output_scanline) * info.output_width * 3];
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    TIFFClose(tif);
    return ok;
}

// Every field of level 0 read by one reader of the slide, into one buffer.
bool readEveryField(const std::string& path, SlideReading reading)
{
    SlideFile slide;
    if (!slide.open(path, reading))
        return false;
    QImage field;
    for (int64_t y = 0; y < tissueSide(); y += kField)
        for (int64_t x = 0; x < tissueSide(); x += kField)
            if (!slide.readRegionInto(0, x, y, kField, kField, field))
                return false;
    return true;
}

double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Processor time, not the clock's: every run here is on one thread, and on a shared machine the
// clock counts the waits for a core as well.
template <typename Work>
double millisecondsPerMegapixel(Work work, bool& ok)
{
    const double start = processorSeconds();
    ok = work() && ok;
    return (processorSeconds() - start) * 1000 / (static_cast<double>(tissueSide()) * tissueSide() / 1e6);
}

std::string spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.2f / %.2f / %.2f", values.front(), values[values.size() / 2], values.back());
    return text;
}

void BM_TissueSlideVsTileDecode(benchmark::State& state)
{
    const QImage tissue(kTissuePicture);
    if (tissue.isNull() || tissue.width() < kJpegTile || tissue.height() < kJpegTile) {
        state.SkipWithError("no tissue picture (python3-skimage's ihc.png)");
        return;
    }
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string setup = root + "/method.ini", slide = root + "/tissue.tif";
    tintara::bench::WriteRedBlueSortSetup(setup);
    if (!writeTissueSlide(slide, tissue)) {
        state.SkipWithError("the slide could not be written");
        return;
    }
    const std::vector<std::string> args = {"--method-setup", setup, "--targets", "random:100", "--field",
                                           std::to_string(kField), "--quiet", "--out", root + "/out", "--jobs", "1",
                                           slide};
    std::vector<double> decode, batch, own, openslide, batchRatio, ownRatio, openslideRatio;
    const int repeats = tintara::bench::Repetitions(5, 3);
    const bool withOpenSlide = !tintara::bench::QuickRun();
    bool ok = true;
    for (auto _ : state)
        for (int k = 0; k < repeats && ok; ++k) {
            decode.push_back(millisecondsPerMegapixel([&] { return decodeEveryTile(slide); }, ok));
            batch.push_back(millisecondsPerMegapixel(
                [&] {
                    std::ostringstream o, e;
                    return RunBatchCommandLine(args, o, e) == kBatchAllAnalysed;
                },
                ok));
            own.push_back(millisecondsPerMegapixel([&] { return readEveryField(slide, SlideReading::Fastest); }, ok));
            // OpenSlide takes several times as long: once, the first time round.
            if (k == 0 && withOpenSlide)
                openslide.push_back(
                    millisecondsPerMegapixel([&] { return readEveryField(slide, SlideReading::OpenSlideOnly); }, ok));
            batchRatio.push_back(batch.back() / decode.back());
            ownRatio.push_back(own.back() / decode.back());
            if (k == 0 && withOpenSlide)
                openslideRatio.push_back(openslide.back() / decode.back());
        }
    const std::string what = "all-tissue JPEG-tiled slide " + std::to_string(tissueSide()) + " x " +
                             std::to_string(tissueSide()) + ", tintara-batch one job / decoding every level-0 tile once, CPU, " +
                             std::to_string(repeats) + " pairs";
    if (!ok) {
        tintara::bench::PrintNotMeasured(1, what, "a run failed");
        state.SkipWithError("a run failed");
        return;
    }
    tintara::bench::PrintGoal(1, what, "<= 1.5", batchRatio);
    std::cerr << "all-tissue JPEG slide " << tissueSide() << " x " << tissueSide() << ", " << repeats
              << " paired runs, min / median / max\n"
              << "  tile decode (libtiff + libjpeg)  ms/MP " << spread(decode) << "\n"
              << "  tintara-batch, one job           ms/MP " << spread(batch) << "   x decode " << spread(batchRatio)
              << "\n"
              << "  fields read, own tile reader     ms/MP " << spread(own) << "   x decode " << spread(ownRatio) << "\n"
              << "  fields read, OpenSlide (once)    ms/MP "
              << (withOpenSlide ? spread(openslide) + "   x decode " + spread(openslideRatio) : "not in a quick run") << "\n";
    std::sort(batchRatio.begin(), batchRatio.end());
    state.counters["batch_x_decode_median"] = batchRatio[batchRatio.size() / 2];
    state.counters["decode_ms/MP"] = decode[decode.size() / 2];
    state.SetLabel("all tissue, JPEG 256-px tiles, fields of " + std::to_string(kField));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("BM_TissueSlideVsTileDecode", BM_TissueSlideVsTileDecode)
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    if (!tintara::bench::QuickRun())
        benchmark::RegisterBenchmark("BM_SlideBatch", BM_SlideBatch)
            ->Arg(1)
            ->Arg(2)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    return tintara::bench::RunWithGuiApplication(argc, argv);
}

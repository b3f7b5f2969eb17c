// Each picture filter beside OpenCV's comparable operation, one thread each, at 512 x 512,
// 2000 x 2000, 4000 x 3000 and 10000 x 10000, warm and cold:
// - warm: the same buffers again and again, as when a window filters the picture it shows;
// - cold: fresh buffers every time (the destination's pages are touched for the first time by
//   the operation itself) and the source flushed from the caches beforehand.
// The two sides run in pairs, taking turns at going first, and each pair gives the ratio of the
// processor times (ours over OpenCV's). Processor time rather than wall time, because on a shared
// machine wall time mostly measures the neighbours; the thread's own clock counts the kernel's
// work for the page faults too. After the runs, one goal line per filter, size and warmth gives
// the minimum, median and maximum of the pairs' ratios; then, for the filters whose result must
// end up in both buffers they are given, one line gives what the copy of the picture into the
// second buffer alone costs beside OpenCV's whole operation, timed in the same pairs.
//
// Google Benchmark runs each case once (its own repetitions would not be paired); the paired
// loop inside a case decides how many operations each sample takes.
#include "core/picture/brightness_contrast.h"
#include "core/picture/picture_filters.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

using namespace tintara;

namespace {

struct PictureSize {
    int width, height;
};

constexpr PictureSize kSizes[] = {{512, 512}, {2000, 2000}, {4000, 3000}, {10000, 10000}};
// A sample takes at least this much processor time per side, so that the clock's grain and a
// stray interrupt do not decide a ratio; large pictures take one operation a sample.
constexpr double kSampleSeconds = 0.03;

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Pushes every line of the bytes out of every cache level.
void flush(const uint8_t* bytes, size_t n)
{
#if defined(__x86_64__) || defined(__i386__)
    for (size_t i = 0; i < n; i += 64)
        _mm_clflush(bytes + i);
    _mm_mfence();
#else
    // Elsewhere a large write of other memory evicts them.
    static std::vector<uint8_t> other(size_t{256} << 20);
    for (size_t i = 0; i < other.size(); i += 64)
        other[i] = static_cast<uint8_t>(other[i] + 1);
    benchmark::DoNotOptimize(other.data());
    (void)bytes;
    (void)n;
#endif
}

size_t byteCount(const PixelBuffer& b) { return static_cast<size_t>(b.BytesPerScanLine()) * static_cast<size_t>(b.Height()); }

// Smooth colour with noise, as a stained slide looks at the pixel level; one size at a time is kept.
const PixelBuffer& source(PictureSize size)
{
    static PixelBuffer dib;
    if (dib.Width() != size.width || dib.Height() != size.height) {
        dib.Release();
        dib.CreateUnfilled(size.width, size.height);
        std::mt19937 rng(7);
        for (int row = 0; row < size.height; ++row) {
            uint8_t* p = dib.StorageRow(row);
            for (int x = 0; x < size.width; ++x, p += 3) {
                const uint32_t r = rng();
                const int noise = static_cast<int>(r % 32);
                p[0] = static_cast<uint8_t>((x * 255 / size.width + noise) & 255);
                p[1] = static_cast<uint8_t>((row * 255 / size.height + noise) & 255);
                p[2] = static_cast<uint8_t>(((x + row) * 127 / (size.width + size.height) * 2 + noise) & 255);
            }
        }
    }
    return dib;
}

PixelBuffer copyOf(const PixelBuffer& from)
{
    PixelBuffer to;
    to.CreateUnfilled(from.Width(), from.Height());
    std::memcpy(to.Bits(), from.Bits(), byteCount(from));
    return to;
}

// One side of a pair: buffers made (untimed), the operation (timed), buffers let go (untimed).
class Side {
public:
    virtual ~Side() = default;
    virtual void prepare(bool cold) = 0;
    virtual void run() = 0;
    virtual void release() = 0;
};

enum class Kind { Blur3, Blur5, Sharpen, SharpenMore, Minimum, Maximum, Grey, BrightnessContrast };

struct FilterCase {
    Kind kind;
    const char* name;     // in the goal line
    const char* peerName; // OpenCV's operation
    int type;             // the engine's filter type, where it is one
};

constexpr FilterCase kFilters[] = {
    {Kind::Blur3, "blur 3x3", "OpenCV blur", PictureFilters::kBlur},
    {Kind::Blur5, "blur more 5x5", "OpenCV blur", PictureFilters::kBlurMore},
    {Kind::Sharpen, "sharpen", "OpenCV filter2D", PictureFilters::kSharpen},
    {Kind::SharpenMore, "sharpen more", "OpenCV filter2D", PictureFilters::kSharpenMore},
    {Kind::Minimum, "minimum 3x3", "OpenCV erode", PictureFilters::kMinimum},
    {Kind::Maximum, "maximum 3x3", "OpenCV dilate", PictureFilters::kMaximum},
    {Kind::Grey, "grey", "OpenCV cvtColor", 0},
    {Kind::BrightnessContrast, "brightness/contrast", "OpenCV LUT", 0},
};

constexpr double kContrast = 1.4;
constexpr int kBrightness = -20;

// Ours: the engine's contract leaves the result in both buffers it is given; grey works in place
// and brightness/contrast writes a second buffer.
class OurSide : public Side {
public:
    OurSide(const FilterCase& filter, PictureSize size) : filter_(filter), size_(size)
    {
        if (filter.type)
            engine_.FilterType(filter.type);
        adjuster_.Contrast(kContrast);
        adjuster_.Brightness(kBrightness);
    }
    void prepare(bool cold) override
    {
        const PixelBuffer& from = source(size_);
        if (!cold && prepared_)
            return;
        prepared_ = true;
        switch (filter_.kind) {
        case Kind::Grey:
            image_ = copyOf(from);
            break;
        case Kind::BrightnessContrast:
            work_.CreateUnfilled(size_.width, size_.height);
            break;
        default:
            image_ = copyOf(from);
            // The other buffer's pages are fresh when cold: the filter touches them first.
            if (cold)
                work_.CreateUnfilled(size_.width, size_.height);
            else
                work_ = copyOf(from);
            break;
        }
        if (cold) {
            flush(from.Bits(), byteCount(from));
            if (!image_.IsEmpty())
                flush(image_.Bits(), byteCount(image_));
        }
    }
    void run() override
    {
        switch (filter_.kind) {
        case Kind::Grey:
            PictureFilters::GrayScale(image_);
            break;
        case Kind::BrightnessContrast:
            adjuster_.Adjust(source(size_), work_);
            break;
        default:
            engine_.ProcessImage(image_, work_);
            break;
        }
        benchmark::DoNotOptimize(image_.Bits());
        benchmark::DoNotOptimize(work_.Bits());
    }
    void release() override
    {
        image_.Release();
        work_.Release();
        prepared_ = false;
    }

private:
    FilterCase filter_;
    PictureSize size_;
    bool prepared_ = false;
    PictureFilters engine_;
    BrightnessContrastFilter adjuster_;
    PixelBuffer image_, work_;
};

// What the engine's contract alone costs the two-buffer filters: the result must end up in both
// buffers, so beside OpenCV's one destination every such filter writes the picture once more. The
// copy of the picture from one buffer into the other times that extra write: warm, between the
// same two buffers again and again; cold, between two flushed from the caches. (The second buffer
// is not fresh there: OpenCV's destination is fresh too, so the first touch of its pages is no
// extra.)
class ContractCopySide : public Side {
public:
    explicit ContractCopySide(PictureSize size) : size_(size) {}
    void prepare(bool cold) override
    {
        if (!cold && prepared_)
            return;
        prepared_ = true;
        const PixelBuffer& from = source(size_);
        image_ = copyOf(from);
        work_ = copyOf(from);
        if (cold) {
            flush(image_.Bits(), byteCount(image_));
            flush(work_.Bits(), byteCount(work_));
        }
    }
    void run() override
    {
        std::memcpy(work_.Bits(), image_.Bits(), byteCount(image_));
        benchmark::DoNotOptimize(work_.Bits());
    }
    void release() override
    {
        image_.Release();
        work_.Release();
        prepared_ = false;
    }

private:
    PictureSize size_;
    bool prepared_ = false;
    PixelBuffer image_, work_;
};

cv::Mat sharpenKernel(bool more)
{
    // The same weights as the filter's kernels, divided by their sum.
    const float c = more ? 0.f : -1.f, e = -1.f, m = more ? 5.f : 15.f;
    const float sum = 4 * c + 4 * e + m;
    cv::Mat k = (cv::Mat_<float>(3, 3) << c, e, c, e, m, e, c, e, c);
    return k / sum;
}

cv::Mat brightnessContrastTable()
{
    cv::Mat t(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v)
        t.at<uint8_t>(v) = cv::saturate_cast<uint8_t>((v - 128) * kContrast + 128 + kBrightness);
    return t;
}

// OpenCV's side reads the same pixels (a matrix over the source's own rows) and writes a
// destination matrix it allocates itself; cold, that destination is new every time.
class OpenCVSide : public Side {
public:
    OpenCVSide(const FilterCase& filter, PictureSize size)
        : filter_(filter), size_(size), sharpen_(sharpenKernel(false)), sharpenMore_(sharpenKernel(true)),
          table_(brightnessContrastTable())
    {
    }
    void prepare(bool cold) override
    {
        PixelBuffer& from = const_cast<PixelBuffer&>(source(size_));
        from_ = cv::Mat(size_.height, size_.width, CV_8UC3, from.Bits(), static_cast<size_t>(from.BytesPerScanLine()));
        if (cold) {
            to_.release();
            flush(from.Bits(), byteCount(from));
        }
    }
    void run() override
    {
        switch (filter_.kind) {
        case Kind::Blur3:
            cv::blur(from_, to_, cv::Size(3, 3));
            break;
        case Kind::Blur5:
            cv::blur(from_, to_, cv::Size(5, 5));
            break;
        case Kind::Sharpen:
            cv::filter2D(from_, to_, -1, sharpen_);
            break;
        case Kind::SharpenMore:
            cv::filter2D(from_, to_, -1, sharpenMore_);
            break;
        case Kind::Minimum:
            cv::erode(from_, to_, cv::Mat());
            break;
        case Kind::Maximum:
            cv::dilate(from_, to_, cv::Mat());
            break;
        case Kind::Grey:
            cv::cvtColor(from_, to_, cv::COLOR_BGR2GRAY);
            break;
        case Kind::BrightnessContrast:
            cv::LUT(from_, table_, to_);
            break;
        }
        benchmark::DoNotOptimize(to_.data);
    }
    void release() override { to_.release(); }

private:
    FilterCase filter_;
    PictureSize size_;
    cv::Mat sharpen_, sharpenMore_, table_;
    cv::Mat from_, to_;
};

// Processor seconds per operation over `count` operations; cold, each on fresh buffers.
double timeSide(Side& side, bool cold, int count)
{
    double total = 0;
    for (int i = 0; i < count; ++i) {
        if (cold || i == 0)
            side.prepare(cold);
        const double start = threadSeconds();
        side.run();
        total += threadSeconds() - start;
        if (cold)
            side.release();
    }
    return total / count;
}

double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const size_t low = static_cast<size_t>(std::floor(at));
    const size_t high = std::min(v.size() - 1, low + 1);
    return v[low] + (at - static_cast<double>(low)) * (v[high] - v[low]);
}

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

std::vector<std::string>& goalLines()
{
    static std::vector<std::string> lines;
    return lines;
}

std::vector<std::string>& contractLines()
{
    static std::vector<std::string> lines;
    return lines;
}

std::string spread(const std::vector<double>& v)
{
    return number(quantile(v, 0)) + " | " + number(quantile(v, 0.5)) + " | " + number(quantile(v, 1));
}

void BM_Paired(benchmark::State& state, FilterCase filter, PictureSize size, bool cold)
{
    cv::setNumThreads(1);
    const int pairs = size.width * size.height >= 50'000'000 ? 5 : 7;
    const bool twoBuffers = filter.type != 0;
    std::vector<double> ratios, ours, theirs, copyRatios;
    for (auto _ : state) {
        OurSide mine(filter, size);
        OpenCVSide peer(filter, size);
        ContractCopySide copy(size);
        // One untimed operation each first: the code paths and, warm, the buffers are then in place.
        const double probe = std::max(timeSide(mine, cold, 1), timeSide(peer, cold, 1));
        const int count = std::clamp(static_cast<int>(kSampleSeconds / std::max(probe, 1e-6)), 1, 2000);
        if (twoBuffers)
            timeSide(copy, cold, 1);
        for (int pair = 0; pair < pairs; ++pair) {
            double a = 0, b = 0;
            if (pair % 2 == 0) {
                a = timeSide(mine, cold, count);
                b = timeSide(peer, cold, count);
            } else {
                b = timeSide(peer, cold, count);
                a = timeSide(mine, cold, count);
            }
            ours.push_back(a);
            theirs.push_back(b);
            ratios.push_back(a / b);
            if (twoBuffers)
                copyRatios.push_back(timeSide(copy, cold, count) / b);
        }
        mine.release();
        peer.release();
        copy.release();
        state.SetIterationTime(quantile(ours, 0.5));
    }
    state.counters["ours_ms"] = 1e3 * quantile(ours, 0.5);
    state.counters["opencv_ms"] = 1e3 * quantile(theirs, 0.5);
    state.counters["ratio_min"] = quantile(ratios, 0);
    state.counters["ratio_median"] = quantile(ratios, 0.5);
    state.counters["ratio_max"] = quantile(ratios, 1);
    const std::string what = std::string(filter.name) + " at " + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + (cold ? ", cold" : ", warm");
    goalLines().push_back("GOAL | 6 | " + what + ", CPU ratio to " + filter.peerName + " | <= 1.0 | " + spread(ratios));
    if (twoBuffers) {
        state.counters["copy_ratio_median"] = quantile(copyRatios, 0.5);
        contractLines().push_back("CONTRACT | " + what + " | the copy into the second buffer alone, CPU ratio to " +
                                  filter.peerName + " | " + spread(copyRatios));
    }
}

void registerCases()
{
    for (const PictureSize& size : kSizes)
        for (const FilterCase& filter : kFilters)
            for (bool cold : {false, true}) {
                std::string name = std::string(filter.name) + "/" + std::to_string(size.width) + "x" +
                                   std::to_string(size.height) + (cold ? "/cold" : "/warm");
                std::replace(name.begin(), name.end(), ' ', '_');
                benchmark::RegisterBenchmark(name.c_str(), BM_Paired, filter, size, cold)
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
}

} // namespace

int main(int argc, char** argv)
{
    // Every picture-sized block comes straight from the system and goes back to it when freed, so
    // that a fresh buffer really has fresh pages on both sides.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerCases();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& line : goalLines())
        std::cout << line << '\n';
    for (const std::string& line : contractLines())
        std::cout << line << '\n';
    return 0;
}

// Object detection on generated microscope-like pictures: the grid-based detection against the
// text-group detection that defines its results; and on real stained tissue (scikit-image's
// immunohistochemistry picture, mirrored into 1, 4, 16 and 64 MP) with a colour range that takes
// every pixel darker than grey 200, as tissue needs, where nearly every grid point is in range
// and groups are joined all the time. The tissue runs print, after the table, the minimum,
// median and maximum time per size and the exponent of time against size from 1 to 64 MP
// (1.0 is linear), for the union-find join and, with --by-points, the join it replaced. Last,
// the exponent's goal line: rounds of one 64 MP detection beside 1 MP ones (their median) just
// before, an exponent per round. A quick run (TINTARA_BENCH_QUICK=1) times only those rounds.
#include "core/picture/pixel_buffer.h"
#include "core/detection/detection_grid.h"
#include "core/detection/detection_text.h"
#include "io/picture/pixel_buffer_image.h"

#include "goal_line.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <vector>

using namespace tintara;

namespace {

constexpr ColorValue kRangeLow = rgbColor(0, 0, 110);
constexpr ColorValue kRangeHigh = rgbColor(255, 255, 170);
constexpr const char* kTissuePicture = "/usr/lib/python3/dist-packages/skimage/data/ihc.png";

// Pink-grey tissue with noise and dark violet nuclei of radius 6 to 10, some of them touching or
// overlapping.
PixelBuffer microscopePicture(int side, int nuclei)
{
    std::mt19937 rng(static_cast<unsigned>(side * 7919 + nuclei));
    auto noise = [&](int spread) { return static_cast<int>(rng() % static_cast<unsigned>(2 * spread + 1)) - spread; };
    PixelBuffer dib;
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

const PixelBuffer& picture(int megapixels, int nuclei)
{
    static std::map<std::pair<int, int>, PixelBuffer> pictures;
    PixelBuffer& p = pictures[{megapixels, nuclei}];
    if (p.IsEmpty())
        p = microscopePicture(megapixels == 1 ? 1024 : 2048, nuclei);
    return p;
}

template <typename Detection>
void BM_Detection(benchmark::State& state)
{
    const PixelBuffer& pic = picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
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

// The tissue picture as it is (512 x 512).
const PixelBuffer* tissueTile()
{
    static PixelBuffer tile;
    if (tile.IsEmpty()) {
        const QImage source(kTissuePicture);
        if (source.isNull() || !BufferFromImage(source, tile))
            return nullptr;
    }
    return &tile;
}

// The tissue picture mirrored across its edges (so the tissue runs on without seams) to a square
// of about `megapixels`, each copy's colours shifted a little so that no two copies are the same.
const PixelBuffer* tissuePicture(int megapixels)
{
    static std::map<int, PixelBuffer> pictures;
    const PixelBuffer* source = tissueTile();
    if (!source)
        return nullptr;
    PixelBuffer& p = pictures[megapixels];
    if (!p.IsEmpty())
        return &p;
    const PixelBuffer& tile = *source;
    const int side = static_cast<int>(std::lround(std::sqrt(megapixels * 1048576.0)));
    const int tw = tile.Width(), th = tile.Height();
    if (!p.Create(side, side))
        return nullptr;
    std::mt19937 rng(static_cast<unsigned>(megapixels));
    std::vector<int> shifts;
    const int copiesX = (side + tw - 1) / tw, copiesY = (side + th - 1) / th;
    for (int i = 0; i < copiesX * copiesY; ++i)
        shifts.push_back(static_cast<int>(rng() % 9) - 4);
    auto clamp = [](int v) { return std::min(255, std::max(0, v)); };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int cx = x / tw, cy = y / th;
            const int sx = cx % 2 ? tw - 1 - x % tw : x % tw, sy = cy % 2 ? th - 1 - y % th : y % th;
            const ColorValue c = tile.pixel(sx, sy);
            const int d = shifts[static_cast<size_t>(cy * copiesX + cx)];
            p.SetPixel(x, y, rgbColor(clamp(redOf(c) + d), clamp(greenOf(c) + d), clamp(blueOf(c) + d)));
        }
    return &p;
}

// Every pixel darker than grey 200, step 3, radii 3 and 10: the setup of a tissue count.
DetectionSettings tissueSettings()
{
    return DetectionSettings{1, rgbColor(200, 200, 200), 3, 3, 10, PixelCount(3, 3), PixelCount(10, 3), false, false};
}

// Processor time of this thread: the machine the benchmarks run on is often shared.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct TissueTimes {
    std::map<int, std::vector<double>> seconds;
};
std::map<bool, TissueTimes>& tissueTimes()
{
    static std::map<bool, TissueTimes> times;
    return times;
}

void BM_TissueDetection(benchmark::State& state, bool byPoints)
{
    const int megapixels = static_cast<int>(state.range(0));
    const PixelBuffer* pic = tissuePicture(megapixels);
    if (!pic) {
        state.SkipWithError("no tissue picture (python3-skimage's ihc.png)");
        return;
    }
    DetectionHost host;
    size_t found = 0;
    for (auto _ : state) {
        GridGroupDetection d(*pic, host);
        d.settings = tissueSettings();
        d.joinByPoints = byPoints;
        const double start = threadSeconds();
        d.StartDetection();
        tissueTimes()[byPoints].seconds[megapixels].push_back(threadSeconds() - start);
        found = d.Results().size();
    }
    state.counters["centres"] = static_cast<double>(found);
    state.SetLabel(std::to_string(pic->Width()) + " x " + std::to_string(pic->Height()) + " tissue");
}

void registerTissue(bool byPoints)
{
    const char* name = byPoints ? "BM_TissueDetection/join_by_points" : "BM_TissueDetection/union_find";
    // Small sizes repeated, the largest once: the machine is shared.
    for (const auto& [mp, iterations] : std::vector<std::pair<int, int>>{{1, 5}, {4, 3}, {16, 1}, {64, 1}}) {
        if (byPoints && mp > 16)
            break; // nearly quadratic: 64 MP takes many minutes
        benchmark::RegisterBenchmark(name, BM_TissueDetection, byPoints)
            ->Arg(mp)
            ->Iterations(iterations)
            ->Unit(benchmark::kMillisecond);
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printTissueSummary()
{
    for (const auto& [byPoints, times] : tissueTimes()) {
        std::printf("Tissue detection, darker than grey 200, %s (processor time):\n", byPoints ? "join by points" : "union-find join");
        for (const auto& [mp, seconds] : times.seconds)
            std::printf("  %2d MP: min %.1f  median %.1f  max %.1f ms  (%.1f ms/MP, %zu runs)\n", mp,
                        1e3 * *std::min_element(seconds.begin(), seconds.end()), 1e3 * median(seconds),
                        1e3 * *std::max_element(seconds.begin(), seconds.end()), 1e3 * median(seconds) / mp,
                        seconds.size());
        const auto& s = times.seconds;
        if (s.size() >= 2) {
            const auto first = s.begin(), last = std::prev(s.end());
            const double exponent = std::log(median(last->second) / median(first->second)) /
                                    std::log(static_cast<double>(last->first) / first->first);
            std::printf("  exponent %d to %d MP: %.2f (goal <= 1.10)\n", first->first, last->first, exponent);
        }
    }
}

// Whether the union-find join and the join by points find the same centres in the same order on
// the tissue picture itself and on the 1 and 4 MP tilings, with steps 1 to 5.
bool tissueResultsAgree()
{
    bool agree = true;
    for (const int megapixels : {0, 1, 4})
        for (int step = 1; step <= 5; ++step) {
            const PixelBuffer* pic = megapixels == 0 ? tissueTile() : tissuePicture(megapixels);
            if (!pic)
                return true;
            DetectionHost host;
            std::vector<DetectionPoint> found[2];
            for (const bool byPoints : {false, true}) {
                GridGroupDetection d(*pic, host);
                d.settings = tissueSettings();
                d.settings.step = step;
                d.settings.count0 = PixelCount(d.settings.radius0, step);
                d.settings.count1 = PixelCount(d.settings.radius1, step);
                d.joinByPoints = byPoints;
                d.StartDetection();
                found[byPoints] = d.Results();
            }
            const bool same = found[0] == found[1];
            std::printf("%d x %d tissue, step %d: %zu centres, %s\n", pic->Width(), pic->Height(), step, found[0].size(),
                        same ? "the same with both joins" : "DIFFERENT between the joins");
            agree = agree && same;
        }
    return agree;
}

// Seconds of processor time of one tissue detection of `pic`.
double timedTissueDetection(const PixelBuffer& pic)
{
    DetectionHost host;
    GridGroupDetection d(pic, host);
    d.settings = tissueSettings();
    const double start = threadSeconds();
    d.StartDetection();
    return threadSeconds() - start;
}

// The goal: time linear in size on tissue. Each round times 64 MP once and 1 MP five times just
// before it (the median, as one run of 1 MP is short enough for a tick of the machine to show),
// so that the two sizes of a round share the machine's load.
void printExponentGoal()
{
    const int rounds = tintara::bench::Repetitions(5, 3);
    const std::string what = "detection on tissue (darker than grey 200), exponent of CPU time against size from 1 to 64 MP, " +
                             std::to_string(rounds) + " rounds";
    const PixelBuffer* small = tissuePicture(1);
    const PixelBuffer* large = tissuePicture(64);
    if (!small || !large) {
        tintara::bench::PrintNotMeasured(2, what, "no tissue picture (python3-skimage's ihc.png)");
        return;
    }
    std::vector<double> exponents;
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> smallSeconds;
        for (int k = 0; k < 5; ++k)
            smallSeconds.push_back(timedTissueDetection(*small));
        const double largeSeconds = timedTissueDetection(*large);
        const double ratio = largeSeconds / tintara::bench::Median(smallSeconds);
        exponents.push_back(std::log(ratio) / std::log(64.0));
        std::printf("round %d: 1 MP %.1f ms (median of 5), 64 MP %.1f ms, exponent %.3f\n", r + 1,
                    1e3 * tintara::bench::Median(smallSeconds), 1e3 * largeSeconds, exponents.back());
    }
    tintara::bench::PrintGoal(2, what, "<= 1.1", exponents);
}

} // namespace

int main(int argc, char** argv)
{
    // --by-points first checks that the union-find join and the join it replaced find the same
    // centres on tissue, then times the old join too, up to 16 MP, for the before and after.
    bool byPoints = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--by-points") == 0)
            byPoints = true;
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    const bool quick = tintara::bench::QuickRun();
    if (!quick) {
        benchmark::RegisterBenchmark("BM_Detection<GridGroupDetection>", BM_Detection<GridGroupDetection>)
            ->Args({1, 1000})
            ->Args({4, 2000})
            ->Args({4, 4000})
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Detection<TextGroupDetection>", BM_Detection<TextGroupDetection>)
            ->Args({1, 1000})
            ->Args({4, 2000})
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        registerTissue(false);
    }
    if (byPoints) {
        if (!tissueResultsAgree())
            return 1;
        registerTissue(true);
    }
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    if (!quick || byPoints)
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTissueSummary();
    std::fflush(stdout);
    printExponentGoal();
    return 0;
}

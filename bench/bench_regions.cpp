// Regions: what they cost a run, for the goal that regions add at most a tenth to a run over the
// same pixels.
//
// - Points in a region: 10^5 nuclei against a region of 10^4 corners with holes and an Ignore*
//   exclusion (CountInRegions: a locator of GEOS prepared geometries, and every point tested),
//   paired with the plain even-odd loop over every edge as the peer; counters give the time per
//   point and the ratio, GEOS over the plain loop.
// - The share of a run: the stain measurement of a synthetic 1024 x 1024 picture (nuclei 35 pixels
//   apart), paired with counting its nuclei in the same region; "regions %" is the second's time
//   as a share of the first's. (Skipped with a note where the stain module cannot be loaded.)
// - Joining the regions (checks, union, exclusions cut out), and reading a GeoJSON file of 10^6
//   points, with the peak of the memory taken while reading as a multiple of the file's size.
#include "core/regions/region_counts.h"
#include "core/regions/regions_geojson_reader.h"
#include "core/regions/regions_geojson_writer.h"
#include "core/stain/stain_measurement.h"
#include "core/stain/stain_steps.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

// Every allocation counted, those of GEOS too, for the peak while a file is read.
namespace {
std::atomic<size_t> g_heap{0};
std::atomic<size_t> g_peak{0};

void* counted(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    const size_t now = g_heap += malloc_usable_size(p);
    size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void uncounted(void* p)
{
    if (p) {
        g_heap -= malloc_usable_size(p);
        std::free(p);
    }
}
} // namespace

void* operator new(size_t size) { return counted(size); }
void* operator new[](size_t size) { return counted(size); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, size_t) noexcept { uncounted(p); }
void operator delete[](void* p, size_t) noexcept { uncounted(p); }

using namespace tintara;

namespace {

constexpr double kSide = 4096;

double seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

RegionRing circle(double cx, double cy, double r, int corners, double wobble = 0)
{
    RegionRing ring;
    for (int k = 0; k < corners; ++k) {
        const double a = 2 * M_PI * k / corners;
        const double radius = r * (1 + wobble * std::sin(37 * a));
        ring.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    ring.push_back(ring.front());
    return ring;
}

// A wavy outline of 8,000 corners with ten holes of 200, on a 4096 x 4096 picture, and an Ignore*
// square over part of it.
std::vector<Region> regions(double scale = 1)
{
    Region tumour;
    tumour.name = "Tumour";
    tumour.className = "Tumor";
    RegionPolygon p;
    p.outline = circle(2048 * scale, 2048 * scale, 1700 * scale, 8000, 0.08);
    for (int k = 0; k < 10; ++k) {
        const double a = 2 * M_PI * k / 10;
        p.holes.push_back(circle((2048 + 900 * std::cos(a)) * scale, (2048 + 900 * std::sin(a)) * scale, 150 * scale, 200));
    }
    tumour.polygons = {p};
    Region ignore;
    ignore.className = "Ignore*";
    ignore.polygons = {{{{300 * scale, 300 * scale}, {1500 * scale, 300 * scale}, {1500 * scale, 1200 * scale},
                         {300 * scale, 1200 * scale}, {300 * scale, 300 * scale}},
                        {}}};
    return {tumour, ignore};
}

RegionSet built(const std::vector<Region>& given, double side)
{
    RegionSet set;
    std::string error;
    std::vector<std::string> notes;
    if (!set.build(given, side, side, error, notes)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    return set;
}

std::vector<PlacedObject> randomPoints(size_t n, double side)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<double> at(0, side - 1);
    std::vector<PlacedObject> points(n);
    for (PlacedObject& p : points)
        p = {std::floor(at(random)), std::floor(at(random)), static_cast<int>(random() % 4)};
    return points;
}

bool evenOdd(const RegionRing& ring, double x, double y)
{
    bool in = false;
    for (size_t k = 0; k + 1 < ring.size(); ++k) {
        const RegionPoint& a = ring[k];
        const RegionPoint& b = ring[k + 1];
        if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y))
            in = !in;
    }
    return in;
}

// The peer: the region's rings and the exclusion tested edge by edge for every point.
size_t plainCount(const std::vector<Region>& given, const std::vector<PlacedObject>& points)
{
    const RegionPolygon& p = given[0].polygons[0];
    const RegionRing& ignore = given[1].polygons[0].outline;
    size_t n = 0;
    for (const PlacedObject& o : points) {
        const double x = o.x + 0.5, y = o.y + 0.5;
        bool in = evenOdd(p.outline, x, y);
        for (const RegionRing& hole : p.holes)
            in = in && !evenOdd(hole, x, y);
        n += in && !evenOdd(ignore, x, y);
    }
    return n;
}

void BM_PointsInRegion(benchmark::State& state)
{
    const std::vector<Region> given = regions();
    const RegionSet set = built(given, kSide);
    const std::vector<PlacedObject> points = randomPoints(100000, kSide);
    double geos = 0, plain = 0;
    size_t a = 0, b = 0;
    for (auto _ : state) {
        const double t0 = seconds();
        a = CountInRegions(set, points).regions[0].objects;
        const double t1 = seconds();
        b = plainCount(given, points);
        const double t2 = seconds();
        geos += t1 - t0;
        plain += t2 - t1;
        state.SetIterationTime(t1 - t0);
    }
    if (a != b)
        state.SkipWithError("GEOS and the plain loop disagree");
    const double n = static_cast<double>(state.iterations());
    state.counters["points"] = static_cast<double>(points.size());
    state.counters["corners"] = static_cast<double>(VertexCount(given[0]));
    state.counters["geos_ms"] = 1e3 * geos / n;
    state.counters["plain_ms"] = 1e3 * plain / n;
    state.counters["ns/point"] = 1e9 * geos / n / static_cast<double>(points.size());
    state.counters["geos/plain"] = geos / plain;
}
BENCHMARK(BM_PointsInRegion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

const PixelBuffer& stainedPicture(int side)
{
    static PixelBuffer dib;
    if (!dib.IsEmpty())
        return dib;
    dib.Create(side, side);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 2.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    StainMatrix matrix;
    std::string error;
    MakeStainMatrix(DefaultStainSet(), matrix, error);
    constexpr int kCell = 35;
    const int cells = side / kCell + 1;
    std::vector<std::array<double, 4>> nuclei;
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
                p[2 - c] = static_cast<uint8_t>(std::lround(std::clamp(white[c] * std::pow(10.0, -od) + noise(rng), 0.0, 255.0)));
            }
        }
    }
    return dib;
}

void BM_RegionsShareOfRun(benchmark::State& state)
{
    std::string why;
    if (!StainStepsLoad(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    constexpr int kPictureSide = 1024;
    const PictureView view = ViewOf(stainedPicture(kPictureSide));
    const RegionSet set = built(regions(kPictureSide / kSide), kPictureSide);
    const StainSetup setup;
    double measuring = 0, counting = 0;
    size_t nuclei = 0;
    for (auto _ : state) {
        const double t0 = seconds();
        const NucleiMeasurement m = MeasureNuclei(view, setup);
        const double t1 = seconds();
        std::vector<PlacedObject> objects;
        objects.reserve(m.nuclei.size());
        for (size_t k = 0; k < m.nuclei.size(); ++k)
            objects.push_back({m.nuclei[k].x, m.nuclei[k].y, k < m.tiers.size() ? m.tiers[k] : 0});
        const RegionCounts counts = CountInRegions(set, objects);
        benchmark::DoNotOptimize(counts.included.objects);
        const double t2 = seconds();
        measuring += t1 - t0;
        counting += t2 - t1;
        nuclei = m.nuclei.size();
        state.SetIterationTime(t2 - t0);
    }
    state.counters["nuclei"] = static_cast<double>(nuclei);
    state.counters["measure_ms"] = 1e3 * measuring / static_cast<double>(state.iterations());
    state.counters["regions_ms"] = 1e3 * counting / static_cast<double>(state.iterations());
    state.counters["regions %"] = 100 * counting / measuring;
}
BENCHMARK(BM_RegionsShareOfRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_JoinRegions(benchmark::State& state)
{
    const std::vector<Region> given = regions();
    for (auto _ : state) {
        const RegionSet set = built(given, kSide);
        benchmark::DoNotOptimize(set.includedAreaPx());
    }
    state.counters["corners"] = static_cast<double>(VertexCount(given[0]) + VertexCount(given[1]));
}
BENCHMARK(BM_JoinRegions)->Unit(benchmark::kMillisecond);

void BM_ReadMillionPoints(benchmark::State& state)
{
    // Ten regions of 100,000 corners each, as the program writes them.
    std::vector<Region> given(10);
    for (size_t k = 0; k < given.size(); ++k) {
        given[k].name = "Region " + std::to_string(k);
        given[k].polygons = {{circle(5000 + 10000.0 * static_cast<double>(k), 5000, 4000.123, 99999, 0.01), {}}};
    }
    const std::string text = RegionsGeoJson(given, "bench");
    given.clear();
    size_t points = 0;
    double peak = 0;
    for (auto _ : state) {
        const size_t before = g_heap.load();
        g_peak = before;
        RegionsRead read;
        std::string error;
        if (!ReadRegionsGeoJson(text, "bench.geojson", read, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        peak = static_cast<double>(g_peak.load() - before);
        points = 0;
        for (const Region& r : read.regions)
            points += VertexCount(r);
    }
    state.counters["points"] = static_cast<double>(points);
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["peak/file"] = peak / static_cast<double>(text.size());
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(text.size()) / 1e6,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadMillionPoints)->Unit(benchmark::kMillisecond);

void BM_JoinMillionPoints(benchmark::State& state)
{
    // The same points joined for a picture: each region checked by GEOS and the union made.
    std::vector<Region> given(10);
    for (size_t k = 0; k < given.size(); ++k)
        given[k].polygons = {{circle(5000 + 10000.0 * static_cast<double>(k), 5000, 4000.123, 99999, 0.01), {}}};
    double peak = 0;
    for (auto _ : state) {
        const size_t before = g_heap.load();
        g_peak = before;
        const RegionSet set = built(given, 110000);
        peak = static_cast<double>(g_peak.load() - before);
        benchmark::DoNotOptimize(set.includedAreaPx());
    }
    state.counters["peak_MB"] = peak / 1e6;
}
BENCHMARK(BM_JoinMillionPoints)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();

// The Ki-67 hot spot's search over a whole slide's nuclei, and beside it the plain search that
// tests every nucleus against every candidate centre, which it must equal.
//   BM_HotSpot/N          N nuclei 40 pixels apart (10 µm at 0.25 µm per pixel, a slide of
//                         tumour), the disc 1,000 pixels across its radius (250 µm): the whole
//                         search, candidates on the grid and at every nucleus
//   BM_HotSpotBeside/N    N nuclei searched both ways in turn in each repetition; "ratio" is the
//                         plain search's processor time over the grid search's
#include "core/scores/hot_spot.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <random>

using namespace tintara;

namespace {

std::vector<ScoredNucleus> slideNuclei(long long count)
{
    const auto side = static_cast<long long>(std::ceil(std::sqrt(static_cast<double>(count))));
    std::mt19937 random(static_cast<unsigned>(count));
    std::uniform_real_distribution<double> jitter(-12, 12), unit(0, 1);
    std::vector<ScoredNucleus> nuclei;
    nuclei.reserve(static_cast<size_t>(count));
    const double hotX = 0.6 * 40 * static_cast<double>(side), hotY = 0.4 * 40 * static_cast<double>(side);
    for (long long k = 0; k < count; ++k) {
        const double x = 40.0 * static_cast<double>(k % side) + 20 + jitter(random);
        const double y = 40.0 * static_cast<double>(k / side) + 20 + jitter(random);
        // 15 % positive, rising to 45 % in a region about as wide as the disc.
        const double p = 0.15 + 0.3 * std::exp(-(std::pow(x - hotX, 2) + std::pow(y - hotY, 2)) / (2 * 800.0 * 800.0));
        nuclei.push_back({x, y, unit(random) < p ? 1 : 0});
    }
    return nuclei;
}

HotSpotSettings slideSettings()
{
    HotSpotSettings s;
    s.radius = 1000;
    s.minCells = 500;
    return s;
}

double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void BM_HotSpot(benchmark::State& state)
{
    const std::vector<ScoredNucleus> nuclei = slideNuclei(state.range(0));
    const HotSpotSettings settings = slideSettings();
    const size_t candidates = HotSpotCandidates(nuclei, settings, {}).size();
    double seconds = 0;
    for (auto _ : state) {
        const double start = processorSeconds();
        benchmark::DoNotOptimize(FindHotSpot(nuclei, settings));
        seconds += processorSeconds() - start;
    }
    state.counters["candidates"] = static_cast<double>(candidates);
    state.counters["us_per_candidate"] =
        1e6 * seconds / (static_cast<double>(candidates) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HotSpot)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_HotSpotBeside(benchmark::State& state)
{
    const std::vector<ScoredNucleus> nuclei = slideNuclei(state.range(0));
    const HotSpotSettings settings = slideSettings();
    double grid = 0, plain = 0;
    for (auto _ : state) {
        double start = processorSeconds();
        const HotSpot fast = FindHotSpot(nuclei, settings);
        grid += processorSeconds() - start;
        start = processorSeconds();
        const HotSpot reference = FindHotSpotByEveryNucleus(nuclei, settings);
        plain += processorSeconds() - start;
        if (!(fast == reference))
            state.SkipWithError("the grid search and the plain search disagree");
    }
    state.counters["ratio"] = grid > 0 ? plain / grid : 0;
}
BENCHMARK(BM_HotSpotBeside)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();

// How reading a profile grows with its size: a damaged or hostile file may hold a hundred
// thousand keys in one section, and the program reads every key of its settings sections at
// start; the time per key should stay flat (the fit to N is reported with its RMS error).
#include "core/base/ini_profile.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace tintara;

namespace {

std::string profileWithKeys(int64_t count)
{
    std::string text = "[ComDiaSettings]\r\n";
    for (int64_t k = 0; k < count; ++k)
        text += "cdKey" + std::to_string(k) + "Setting=" + std::to_string(k * 7) + "\r\n";
    return text;
}

void BM_EntriesOfALargeSection(benchmark::State& state)
{
    const IniDocument doc = IniDocument::parse(profileWithKeys(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.entries("ComDiaSettings"));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EntriesOfALargeSection)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_ParseAndReadALargeProfile(benchmark::State& state)
{
    const std::string text = profileWithKeys(state.range(0));
    for (auto _ : state) {
        const IniDocument doc = IniDocument::parse(text);
        benchmark::DoNotOptimize(doc.keys("ComDiaSettings"));
        benchmark::DoNotOptimize(doc.value("ComDiaSettings", "cdMissingSetting"));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseAndReadALargeProfile)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

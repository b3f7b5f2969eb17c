// The HTML report's search for each sorted value's record, grouped by key against scanning every
// record, over growing numbers of targets: the grouped search grows as n log n, the scan as n^2.
#include "core/colour/html_report.h"
#include "core/colour/sort_methods.h"
#include "core/colour/target_records.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace tintara;

namespace {

SortLists listsOf(int targets)
{
    std::mt19937 rng(static_cast<unsigned>(targets));
    std::vector<ColorValue> colours;
    for (int i = 0; i < targets; ++i)
        colours.push_back(rgbColor(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
                                   static_cast<int>(rng() % 256)));
    SortLists lists;
    BuildSortLists(colours, 2, 0.5, lists);
    return lists;
}

template <std::vector<int> (*Order)(const ReportInput&)>
void BM_ReportOrder(benchmark::State& state)
{
    const SortLists lists = listsOf(static_cast<int>(state.range(0)));
    ReportInput in;
    in.method = 2;
    in.keyField = methodSortField(2);
    in.borderText = "0.5";
    in.records = &lists.TargetRecords;
    in.sortedValues = &lists.SortedValues;
    for (auto _ : state)
        benchmark::DoNotOptimize(Order(in));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK_TEMPLATE(BM_ReportOrder, ReportRecordOrder)->RangeMultiplier(4)->Range(256, 16384)->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReportOrder, ReportRecordOrderByScan)->RangeMultiplier(4)->Range(256, 4096)->Complexity()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Membrane measurement: how right it is and what it costs.
//   Accuracy table (printed first): pictures of packed cells drawn with known membranes
//   (tests/core/stain/membrane_scenes.h), sharp and blurred by a Gaussian of 1 pixel, with and
//   without noise, three seeds each: the share of cells whose membrane class is right, and the
//   mean error of the completeness, ours beside a one-sided rim (each cell's own border pixels,
//   whatever lies across) and a naive ring (a ring at the radius of the cell's area, whatever
//   cells it crosses). Goal: at least 90 % of the classes right after the blur.
//   BM_MembraneBeside: the same picture measured under the cell compartment and under the
//   membrane compartment in turn in each repetition (processor time); goal: the membrane at most
//   1.5 times the cell compartment.
#include "../tests/core/stain/membrane_scenes.h"
#include "goal_line.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <iostream>

using namespace tintara;
using namespace tintara::testing;

namespace {

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Condition {
    const char* name;
    double blur, noise;
};
const Condition kConditions[] = {
    {"sharp", 0, 0}, {"sharp, noise 2", 0, 2}, {"blur 1 px", 1, 0}, {"blur 1 px, noise 2", 1, 2}};

struct Accuracy {
    int cells = 0, right = 0;
    double ours = 0, rim = 0, ring = 0;
};

Accuracy measureAccuracy(const Condition& c, unsigned seed)
{
    MembraneSceneOptions options;
    options.seed = seed;
    options.blur = c.blur;
    options.noise = c.noise;
    const MembraneScene scene = MakeMembraneScene(options);
    const StainSetup setup = MembraneSceneSetup();
    const PictureView view = ViewOf(scene.picture);
    const NucleiMeasurement m = MeasureNuclei(view, setup, 0, nullptr, true);
    Accuracy a;
    if (!m.ok)
        return a;
    const std::vector<int> truth = TrueCellOfNuclei(scene, m.nuclei);
    const std::vector<double> rim = NaiveRimCompleteness(m, view, setup.membrane.positiveOd);
    const std::vector<double> ring = NaiveRingCompleteness(m, view, setup.membrane.positiveOd);
    for (size_t k = 0; k < m.nuclei.size(); ++k) {
        if (truth[k] < 0 || !scene.inner(scene.cells[static_cast<size_t>(truth[k])]))
            continue;
        const TrueCell& t = scene.cells[static_cast<size_t>(truth[k])];
        ++a.cells;
        a.right += m.tiers[k] == static_cast<int>(t.membraneClass);
        a.ours += std::fabs(m.nuclei[k].membraneCompleteness - t.completeness);
        a.rim += std::fabs(rim[k] - t.completeness);
        a.ring += std::fabs(ring[k] - t.completeness);
    }
    return a;
}

void printAccuracy(std::ostream& out)
{
    const unsigned seeds[] = {5, 6, 7};
    const int count = tintara::bench::QuickRun() ? 1 : 3;
    out << "Membrane classes against drawn truth, " << count << " seed(s) per condition\n\n"
        << "| condition | cells | class right % | completeness error | one-sided rim error | naive ring error |\n"
        << "|---|---|---|---|---|---|\n";
    std::vector<double> blurred;
    for (const Condition& c : kConditions) {
        Accuracy sum;
        for (int s = 0; s < count; ++s) {
            const Accuracy a = measureAccuracy(c, seeds[s]);
            if (c.blur > 0 && a.cells > 0)
                blurred.push_back(100.0 * a.right / a.cells);
            sum.cells += a.cells;
            sum.right += a.right;
            sum.ours += a.ours;
            sum.rim += a.rim;
            sum.ring += a.ring;
        }
        const double n = std::max(sum.cells, 1);
        out << "| " << c.name << " | " << sum.cells << " | " << tintara::bench::Decimal(100.0 * sum.right / n, 1)
            << " | " << tintara::bench::Decimal(sum.ours / n, 3) << " | " << tintara::bench::Decimal(sum.rim / n, 3)
            << " | " << tintara::bench::Decimal(sum.ring / n, 3) << " |\n";
    }
    out << "\n";
    tintara::bench::PrintGoal(9, "membrane class right after a 1 px blur, % of cells per picture", ">= 90", blurred,
                              out);
}

const MembraneScene& benchScene()
{
    static const MembraneScene scene = [] {
        MembraneSceneOptions options;
        options.width = options.height = 1000;
        options.blur = 1;
        return MakeMembraneScene(options);
    }();
    return scene;
}

std::vector<double> ratios;
std::vector<double> cellTimes, membraneTimes;
size_t cellsMeasured = 0;

void BM_MembraneBeside(benchmark::State& state)
{
    const PictureView view = ViewOf(benchScene().picture);
    StainSetup cell = MembraneSceneSetup();
    cell.compartment = StainCompartment::CellMean;
    const StainSetup membrane = MembraneSceneSetup();
    for (auto _ : state) {
        double start = processSeconds();
        const NucleiMeasurement a = MeasureNuclei(view, cell);
        const double cellTime = processSeconds() - start;
        benchmark::DoNotOptimize(a.nuclei.data());
        start = processSeconds();
        const NucleiMeasurement b = MeasureNuclei(view, membrane);
        const double membraneTime = processSeconds() - start;
        benchmark::DoNotOptimize(b.nuclei.data());
        cellsMeasured = b.nuclei.size();
        ratios.push_back(membraneTime / cellTime);
        cellTimes.push_back(cellTime);
        membraneTimes.push_back(membraneTime);
        state.SetIterationTime(membraneTime);
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        out << "compared: MeasureNuclei under the cell and the membrane compartment on a drawn 1 MP picture of "
            << cellsMeasured << " packed cells, processor time, " << ratios.size() << " pairs; medians "
            << tintara::bench::Decimal(tintara::bench::Median(cellTimes) * 1e3, 2) << " ms and "
            << tintara::bench::Decimal(tintara::bench::Median(membraneTimes) * 1e3, 2) << " ms\n";
        tintara::bench::PrintGoal(9, "membrane measurement / cell compartment on the same picture, CPU", "<= 1.5",
                                  ratios, out);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("Tintara/MembraneBesideCell", BM_MembraneBeside)
        ->UseManualTime()
        ->Iterations(tintara::bench::Repetitions(9, 5))
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    printAccuracy(std::cout);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

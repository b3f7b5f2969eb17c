// The bookkeeping of tintara-batch over long runs: the time per picture must stay flat from a
// thousand pictures to a hundred thousand, however long the summary table grows, and a merge of
// a million rows takes seconds. Runs in a folder on /dev/shm when there is one, so the disk is not
// what is measured.
//   BM_TinyPictures/N   N pictures of 8 x 8 pixels (hard links of one file), one target each
//   BM_MissingNames/N   N names of pictures that do not exist: each fails at once, so nothing but
//                       the names, the table and the progress is left to take time
//   BM_Merge/N          a table of N rows merged into an empty one
#include "bench_gui_main.h"
#include "bench_setups.h"
#include "io/batch/batch_runner.h"
#include "core/analysis/batch_csv.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace tintara;
namespace fs = std::filesystem;

namespace {

std::string scratchRoot()
{
    return fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : fs::temp_directory_path().string();
}

struct Scratch {
    fs::path root;
    Scratch()
    {
        root = fs::path(scratchRoot()) / ("tintara-bench-tables-" + std::to_string(::getpid()));
        fs::create_directories(root);
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void runBatch(benchmark::State& state, const std::vector<std::string>& pictures, const fs::path& work,
              const std::string& setup, bool allFail)
{
    const std::string list = (work / "list.txt").string();
    {
        std::ofstream out(list);
        for (const std::string& p : pictures)
            out << p << "\n";
    }
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(work / "out");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::ostringstream o, e;
        const int status = RunBatchCommandLine({"--method-setup", setup, "--targets", "random:1", "--jobs", "2",
                                                "--quiet", "--out", (work / "out").string(), "--from", list},
                                               o, e);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != (allFail ? kBatchSomeFailed : kBatchAllAnalysed))
            state.SkipWithError(e.str().substr(0, 400).c_str());
    }
    const double n = static_cast<double>(pictures.size()) * static_cast<double>(state.iterations());
    state.counters["ms/picture"] = seconds * 1000 / n;
    state.counters["pictures"] = static_cast<double>(pictures.size());
}

void BM_TinyPictures(benchmark::State& state)
{
    Scratch scratch;
    const std::string setup = (scratch.root / "method.ini").string();
    tintara::bench::WriteRedBlueSortSetup(setup);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    const fs::path first = scratch.root / "p.bmp";
    image.save(QString::fromStdString(first.string()), "BMP");
    fs::create_directories(scratch.root / "pics");
    std::vector<std::string> pictures;
    for (int64_t k = 0; k < state.range(0); ++k) {
        const fs::path p = scratch.root / "pics" / ("p" + std::to_string(k) + ".bmp");
        fs::create_hard_link(first, p);
        pictures.push_back(p.string());
    }
    runBatch(state, pictures, scratch.root, setup, false);
}

void BM_MissingNames(benchmark::State& state)
{
    Scratch scratch;
    const std::string setup = (scratch.root / "method.ini").string();
    tintara::bench::WriteRedBlueSortSetup(setup);
    std::vector<std::string> pictures;
    for (int64_t k = 0; k < state.range(0); ++k)
        pictures.push_back((scratch.root / "gone" / ("m" + std::to_string(k) + ".bmp")).string());
    runBatch(state, pictures, scratch.root, setup, true);
}

void BM_Merge(benchmark::State& state)
{
    Scratch scratch;
    SummaryRow r;
    r.method = "Red";
    r.targets = 120;
    r.counts = {40, 30, 20, 10, 0, 0, 20};
    r.percentages = {"40", "30", "20", "10", "0", "0"};
    r.positive = "40";
    r.score = "170";
    r.countedTwice = "0";
    r.width = "1200";
    r.height = "900";
    r.diameter = "12";
    r.targetsSource = "random:120";
    r.methodSetup = "/lab/setups/ki67.ini";
    r.version = "1.0.0";
    std::string text = SummaryCsv({});
    for (int64_t k = 0; k < state.range(0); ++k) {
        r.file = "/lab/study/slides/batch" + std::to_string(k / 1000) + "/slide" + std::to_string(k) + ".jpg";
        r.name = "slide" + std::to_string(k);
        const std::string csv = SummaryCsv({r});
        text += csv.substr(csv.find("\r\n") + 2);
    }
    const std::string in = (scratch.root / "in.csv").string();
    std::ofstream(in, std::ios::binary) << text;
    const std::string out = (scratch.root / "merged.csv").string();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
        std::ostringstream o, e;
        if (RunBatchCommandLine({"merge", out, in}, o, e) != kBatchAllAnalysed)
            state.SkipWithError(e.str().c_str());
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

} // namespace

BENCHMARK(BM_TinyPictures)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MissingNames)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Merge)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) { return tintara::bench::RunWithGuiApplication(argc, argv); }

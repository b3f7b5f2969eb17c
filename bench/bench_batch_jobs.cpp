// tintara-batch's throughput with one job and with two: a run over generated pictures with random
// targets and annotated pictures, as a user runs it, counted in pictures per second.
#include "bench_gui_main.h"
#include "bench_setups.h"
#include "io/batch/batch_runner.h"
#include "core/colour/sort_methods.h"
#include "core/colour/sort_setup_file.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <sstream>

using namespace tintara;

namespace {

// The number of pictures written to the folder. The pictures/s counter multiplies iterations by
// it, so it must match what BatchFolder writes.
constexpr int kPictures = 8;

struct BatchFolder {
    QTemporaryDir dir;
    std::string setup;
    std::vector<std::string> pictures;

    // Writes the sort setup and kPictures BMP pictures of 1200 x 900 into the temporary folder,
    // which QTemporaryDir removes when the folder object is destroyed.
    BatchFolder()
    {
        const std::string root = dir.path().toStdString();
        setup = root + "/method.ini";
        tintara::bench::WriteRedBlueSortSetup(setup);

        // Stained-slide sized pictures of noisy discs.
        std::mt19937 rng(7);
        for (int k = 0; k < kPictures; ++k) {
            QImage image(1200, 900, QImage::Format_RGB32);
            image.fill(QColor(235, 230, 225));
            QPainter p(&image);
            p.setPen(Qt::NoPen);
            // 300 discs of radius 9 at random centres. Where i % 3 is nonzero (two in three) the
            // disc is reddish, and the rest are bluish. The fixed seed 7 makes every run draw the
            // same pictures.
            for (int i = 0; i < 300; ++i) {
                const int shade = static_cast<int>(rng() % 60);
                p.setBrush(i % 3 ? QColor(170 + shade / 2, 40 + shade, 40) : QColor(40 + shade, 50, 150 + shade));
                p.drawEllipse(QPoint(static_cast<int>(rng() % 1200), static_cast<int>(rng() % 900)), 9, 9);
            }
            p.end();
            pictures.push_back(root + "/slide" + std::to_string(k) + ".bmp");
            image.save(QString::fromStdString(pictures.back()), "BMP");
        }
    }
};

void BM_BatchJobs(benchmark::State& state)
{
    // Static, so the folder is written once, on the first run, and shared by both job counts.
    static BatchFolder folder;
    // Each job count writes into its own output folder under the same temporary directory.
    const std::string out = folder.dir.path().toStdString() + "/out-" + std::to_string(state.range(0));
    std::vector<std::string> args = {"--method-setup", folder.setup, "--targets", "random:200", "--annotate", "jpg",
                                     "--quiet", "--out", out, "--jobs", std::to_string(state.range(0))};
    args.insert(args.end(), folder.pictures.begin(), folder.pictures.end());
    for (auto _ : state) {
        std::ostringstream o, e;
        if (RunBatchCommandLine(args, o, e) != kBatchAllAnalysed)
            state.SkipWithError(e.str().c_str());
    }
    // kIsRate divides by the run's time: 3 iterations of 8 pictures in 2 s give 12 pictures/s.
    state.counters["pictures/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPictures, benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(state.range(0)) + (state.range(0) == 1 ? " job" : " jobs"));
}

} // namespace

// Real time, since work spread over two jobs would not show in the calling thread's processor time
// alone.
BENCHMARK(BM_BatchJobs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return tintara::bench::RunWithGuiApplication(argc, argv); }

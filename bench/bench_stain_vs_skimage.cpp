// Finding and measuring the nuclei of a real DAB and hematoxylin picture (scikit-image's
// immunohistochemistry sample, 512 x 512) with the stain measurement, beside the reference
// pipeline of the stain tests written with scikit-image and SciPy, which takes the same steps:
// deconvolution, opening by reconstruction, Gaussian, Otsu, filled holes, distance transform,
// markers, watershed, the area and hematoxylin limits, cells grown by 5 pixels, means per nucleus.
//
// The runs are paired: each iteration runs ours once and then scikit-image's once, in a Python
// process beside this one (bench/skimage_stain.py, Debian's python3-skimage) that measures its own
// processor time; 9 pairs (5 in a quick run, TINTARA_BENCH_QUICK=1). The last line is the goal
// line of the pairs' ratios, ours over scikit-image's, for the table scripts/bench.sh prints.
// Both run on one thread.
#include "core/stain/stain_measurement.h"

#include "goal_line.h"

#include <benchmark/benchmark.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace tintara;

namespace {

constexpr const char* kPicture = "/usr/lib/python3/dist-packages/skimage/data/ihc.png";

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool readPpm(const std::string& path, PixelBuffer& dib)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    if (!(in >> magic >> width >> height >> maxValue) || magic != "P6" || maxValue != 255 || width <= 0 || height <= 0)
        return false;
    in.get();
    if (!dib.Create(width, height))
        return false;
    std::string row(static_cast<size_t>(3 * width), '\0');
    for (int y = 0; y < height; ++y) {
        if (!in.read(row.data(), static_cast<std::streamsize>(row.size())))
            return false;
        uint8_t* p = dib.StorageRow(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            p[3 * x] = static_cast<uint8_t>(row[static_cast<size_t>(3 * x + 2)]);
            p[3 * x + 1] = static_cast<uint8_t>(row[static_cast<size_t>(3 * x + 1)]);
            p[3 * x + 2] = static_cast<uint8_t>(row[static_cast<size_t>(3 * x)]);
        }
    }
    return true;
}

// The Python process that runs scikit-image: it writes the picture as a PPM for us to read the same
// pixels, then answers each line with the processor time of one measurement.
class Skimage {
public:
    Skimage()
    {
        ppm_ = "/tmp/tintara_bench_stain_" + std::to_string(getpid()) + ".ppm";
        // A Python that died must not take this program with it on the next write.
        std::signal(SIGPIPE, SIG_IGN);
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
            problem_ = "no pipe";
            return;
        }
        const std::string script = std::string(TINTARA_BENCH_DIR) + "/skimage_stain.py";
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            // Debian's Python, where python3-skimage puts scikit-image, whatever else comes first.
            execl("/usr/bin/python3", "python3", script.c_str(), kPicture, ppm_.c_str(), nullptr);
            execlp("python3", "python3", script.c_str(), kPicture, ppm_.c_str(), nullptr);
            std::_Exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        to_ = fdopen(toChild[1], "w");
        from_ = fdopen(fromChild[0], "r");
        const std::string first = readLine();
        if (first != "ready")
            problem_ = first.empty() ? "python3 did not start" : first;
        else if (!readPpm(ppm_, picture_))
            problem_ = "cannot read the picture it wrote";
    }
    ~Skimage()
    {
        if (to_)
            std::fclose(to_);
        if (from_)
            std::fclose(from_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
        std::remove(ppm_.c_str());
    }
    const std::string& problem() const { return problem_; }
    const PixelBuffer& picture() const { return picture_; }

    // Processor seconds of one measurement.
    std::optional<double> measureOnce()
    {
        if (!problem_.empty() || std::fputs("run\n", to_) < 0 || std::fflush(to_) != 0)
            return std::nullopt;
        const std::string line = readLine();
        long long nanoseconds = 0;
        const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), nanoseconds);
        if (error != std::errc() || end != line.data() + line.size())
            return std::nullopt;
        return static_cast<double>(nanoseconds) * 1e-9;
    }

private:
    std::string readLine()
    {
        std::string line;
        for (int c; from_ && (c = std::fgetc(from_)) != EOF && c != '\n';)
            line += static_cast<char>(c);
        return line;
    }

    std::string ppm_;
    std::string problem_;
    PixelBuffer picture_;
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

struct Pair {
    double ours;
    double theirs;
};
std::vector<Pair> pairs;
int nucleiFound = 0;

void BM_Paired(benchmark::State& state)
{
    static Skimage skimage;
    if (!skimage.problem().empty()) {
        state.SkipWithError(("scikit-image: " + skimage.problem()).c_str());
        return;
    }
    const PictureView view = ViewOf(skimage.picture());
    const StainSetup setup;
    double theirsTotal = 0;
    for (auto _ : state) {
        const double start = processSeconds();
        const NucleiMeasurement m = MeasureNuclei(view, setup);
        const double ours = processSeconds() - start;
        benchmark::DoNotOptimize(m.nuclei.data());
        nucleiFound = static_cast<int>(m.nuclei.size());
        const std::optional<double> theirs = skimage.measureOnce();
        if (!theirs) {
            state.SkipWithError("scikit-image gave no time");
            return;
        }
        pairs.push_back({ours, *theirs});
        theirsTotal += *theirs;
        state.SetIterationTime(ours);
    }
    state.counters["skimage_ms"] = benchmark::Counter(theirsTotal * 1e3, benchmark::Counter::kAvgIterations);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Hundredths, without the locale's decimal sign.
std::string twoDecimals(double v)
{
    const long long hundredths = std::llround(v * 100);
    std::string text = std::to_string(hundredths / 100);
    text += '.';
    text += static_cast<char>('0' + hundredths % 100 / 10);
    text += static_cast<char>('0' + hundredths % 10);
    return text;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const std::string what = "stain nuclei of ihc.png, ours / scikit-image reference pipeline, CPU, " +
                                 std::to_string(pairs.size()) + " pairs";
        if (pairs.empty()) {
            tintara::bench::PrintNotMeasured(7, what, "scikit-image did not run", GetOutputStream());
            return;
        }
        std::vector<double> ratios, ours, theirs;
        for (const Pair& p : pairs) {
            ratios.push_back(p.ours / p.theirs);
            ours.push_back(p.ours);
            theirs.push_back(p.theirs);
        }
        GetOutputStream() << "compared: MeasureNuclei (" << nucleiFound
                          << " nuclei) and the scikit-image reference pipeline on ihc.png, processor time, "
                          << pairs.size() << " pairs; medians " << twoDecimals(median(ours) * 1e3) << " ms and "
                          << twoDecimals(median(theirs) * 1e3) << " ms\n";
        tintara::bench::PrintGoal(7, what, "<= 2.0", ratios, GetOutputStream());
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("Tintara+skimage/StainNuclei", BM_Paired)
        ->UseManualTime()
        ->Iterations(tintara::bench::Repetitions(9, 5))
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

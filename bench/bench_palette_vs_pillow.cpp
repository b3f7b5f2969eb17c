// The reduction to 16 colours with error diffusion beside Pillow's closest operation, on the
// same 2000 x 2000 picture, one thread each. Ours reduces to the fixed 16-colour table with the
// program's diffusion (a share of 7/16 to the right, 4/16 upward); Pillow's Image.quantize
// with the same fixed table given as its palette maps each pixel to the nearest table colour and
// diffuses the error Floyd-Steinberg's way. Pillow runs in a Python process beside this one
// (bench/pillow_palette.py, Debian's python3-pil from scripts/bench-packages.txt) and measures
// its own processor time. After the two benchmarks, the two are run in pairs, one after the
// other (which goes first alternates), 9 times (5 in a quick run, TINTARA_BENCH_QUICK=1, which
// leaves out the benchmarks); the last line is the goal line of the pairs' ratios, ours over
// Pillow's, for the table scripts/bench.sh prints.
#include "core/picture/colour_table.h"
#include "core/picture/palette_reductions.h"
#include "core/picture/pixel_buffer.h"

#include "goal_line.h"

#include <benchmark/benchmark.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace tintara;

namespace {

constexpr int kSide = 2000;

// Smooth colour with noise, as a stained slide looks at the pixel level (the picture of
// bench_filters_vs_opencv).
const PixelBuffer& source()
{
    static PixelBuffer dib;
    if (dib.IsEmpty()) {
        dib.Create(kSide, kSide);
        std::mt19937 rng(7);
        for (int row = 0; row < kSide; ++row) {
            uint8_t* p = dib.StorageRow(row);
            for (int x = 0; x < kSide; ++x, p += 3) {
                const int noise = static_cast<int>(rng() % 32);
                p[0] = static_cast<uint8_t>((x * 255 / kSide + noise) & 255);
                p[1] = static_cast<uint8_t>((row * 255 / kSide + noise) & 255);
                p[2] = static_cast<uint8_t>(((x + row) * 127 / kSide + noise) & 255);
            }
        }
    }
    return dib;
}

// The picture as a binary PPM (rows top-down, red, green, blue).
bool writePpm(const std::string& path)
{
    const PixelBuffer& dib = source();
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kSide << ' ' << kSide << "\n255\n";
    std::vector<char> row(static_cast<size_t>(3 * kSide));
    for (int y = 0; y < kSide; ++y) {
        const uint8_t* p = dib.StorageRow(kSide - 1 - y);
        for (int x = 0; x < kSide; ++x) {
            row[static_cast<size_t>(3 * x)] = static_cast<char>(p[3 * x + 2]);
            row[static_cast<size_t>(3 * x + 1)] = static_cast<char>(p[3 * x + 1]);
            row[static_cast<size_t>(3 * x + 2)] = static_cast<char>(p[3 * x]);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    return static_cast<bool>(out);
}

std::string sixteenColoursText()
{
    ColourTable palette;
    palette.Create16Colour();
    std::string text;
    for (int i = 1; i <= palette.Count(); ++i)
        for (int v : {palette.Red(i), palette.Green(i), palette.Blue(i)}) {
            if (!text.empty())
                text += ',';
            text += std::to_string(v);
        }
    return text;
}

// The Python process that runs Pillow: one line out asks for one reduction, one line back gives
// its processor time.
class Pillow {
public:
    Pillow()
    {
        picture_ = "/tmp/tintara_bench_palette_" + std::to_string(getpid()) + ".ppm";
        if (!writePpm(picture_)) {
            problem_ = "cannot write " + picture_;
            return;
        }
        // A Python that died must not take this program with it on the next write.
        std::signal(SIGPIPE, SIG_IGN);
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
            problem_ = "no pipe";
            return;
        }
        const std::string script = std::string(TINTARA_BENCH_DIR) + "/pillow_palette.py";
        const std::string colours = sixteenColoursText();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            // Debian's Python, where python3-pil puts Pillow, whatever else comes first on the path.
            execl("/usr/bin/python3", "python3", script.c_str(), picture_.c_str(), colours.c_str(), nullptr);
            execlp("python3", "python3", script.c_str(), picture_.c_str(), colours.c_str(), nullptr);
            std::_Exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        to_ = fdopen(toChild[1], "w");
        from_ = fdopen(fromChild[0], "r");
        const std::string first = readLine();
        if (first != "ready")
            problem_ = first.empty() ? "python3 did not start" : first;
    }
    ~Pillow()
    {
        if (to_)
            std::fclose(to_);
        if (from_)
            std::fclose(from_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
        std::remove(picture_.c_str());
    }
    const std::string& problem() const { return problem_; }

    // Processor seconds of one reduction.
    std::optional<double> reduceOnce()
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

    std::string picture_;
    std::string problem_;
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

void BM_Ours(benchmark::State& state)
{
    const PixelBuffer& from = source();
    PixelBuffer image = from;
    for (auto _ : state) {
        state.PauseTiming();
        image.CopyFrom(from);
        state.ResumeTiming();
        // What the detection window does for "16 colours": a new converter each time.
        PaletteReduction reduction;
        reduction.ColourDepth(1);
        reduction.ReductionMethod(2);
        reduction.Convert(image);
        benchmark::DoNotOptimize(image.Bits());
    }
}

Pillow& pillow()
{
    static Pillow running;
    return running;
}

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Processor seconds of our reduction of a fresh copy of the picture.
double oursOnce()
{
    PixelBuffer image = source();
    const double start = processSeconds();
    PaletteReduction reduction;
    reduction.ColourDepth(1);
    reduction.ReductionMethod(2);
    reduction.Convert(image);
    benchmark::DoNotOptimize(image.Bits());
    return processSeconds() - start;
}

void printPairedGoal(int rounds)
{
    const std::string what = "16 colours with error diffusion, " + std::to_string(kSide) + " x " + std::to_string(kSide) +
                             ", ours / Pillow quantize (Floyd-Steinberg), CPU, " + std::to_string(rounds) + " pairs";
    if (!pillow().problem().empty()) {
        tintara::bench::PrintNotMeasured(7, what, "Pillow: " + pillow().problem());
        return;
    }
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        double ours = 0;
        if (r % 2)
            ours = oursOnce();
        const std::optional<double> theirs = pillow().reduceOnce();
        if (r % 2 == 0)
            ours = oursOnce();
        if (!theirs || *theirs <= 0) {
            tintara::bench::PrintNotMeasured(7, what, "Pillow gave no time");
            return;
        }
        ratios.push_back(ours / *theirs);
    }
    tintara::bench::PrintGoal(7, what, "<= 1.0", ratios);
}

void BM_Pillow(benchmark::State& state)
{
    Pillow& pillow = ::pillow();
    if (!pillow.problem().empty()) {
        state.SkipWithError(("Pillow: " + pillow.problem()).c_str());
        return;
    }
    for (auto _ : state) {
        const auto seconds = pillow.reduceOnce();
        if (!seconds) {
            state.SkipWithError("Pillow gave no time");
            return;
        }
        state.SetIterationTime(*seconds);
    }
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

// Our processor time and the time Pillow measured for itself, collected while the console
// reporter prints the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                seconds_[run.benchmark_name()] = run.benchmark_name().rfind("Pillow/", 0) == 0 ? run.GetAdjustedRealTime()
                                                                                             : run.GetAdjustedCPUTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto ours = seconds_.find("Tintara/Palette16Diffused");
        const auto theirs = seconds_.find("Pillow/Palette16FloydSteinberg/manual_time");
        if (ours == seconds_.end())
            return;
        if (theirs == seconds_.end() || theirs->second <= 0) {
            GetOutputStream() << "palette 16 colours + error diffusion ratio unknown: Pillow did not run (goal <= 1.0)\n";
            return;
        }
        GetOutputStream() << "compared: our 16-colour reduction with error diffusion (cDIBSectionSave::Convert) and "
                             "Pillow's Image.quantize(colors=16, palette=<the same 16 colours>, "
                             "dither=FLOYDSTEINBERG), processor time, one thread, "
                          << kSide << " x " << kSide << " pixels\n";
        GetOutputStream() << "palette 16 colours + error diffusion, ratio of the two benchmarks' times "
                          << twoDecimals(ours->second / theirs->second) << " (not paired; the goal line follows)\n";
    }

private:
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char** argv)
{
    const bool quick = tintara::bench::QuickRun();
    if (!quick) {
        benchmark::RegisterBenchmark("Tintara/Palette16Diffused", BM_Ours)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Pillow/Palette16FloydSteinberg", BM_Pillow)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    if (!quick)
        benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printPairedGoal(tintara::bench::Repetitions(9, 5));
    return 0;
}

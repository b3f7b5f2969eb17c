// Zoom on large pictures. The view scales only the part of the picture that is seen (a window's
// worth), where it used to scale the whole picture: both are timed on the same picture, so the
// gain is read beside the cost it replaces. Then the goals, in the program's own main window on
// the offscreen platform:
// - memory: the peak resident memory of a process that opens a 50 MP JPEG (8704 x 5760) and
//   shows it at 200 % or 400 %, against one that shows it at 100 %, in pairs, repeated (this
//   program runs itself with --peak-at PERCENT PICTURE for each). The peak is taken anew once the
//   picture is open, so the decoder's own peak cannot hide what the zoom costs;
// - time: a zoom step on a 100 MP JPEG (12288 x 8192), the window's zoom change and its first
//   paint, through every zoom level and back; the slowest step of each round, in processor time.
// The pictures are scikit-image's immunohistochemistry picture mirrored across its edges, or a
// pattern where it is missing. A quick run (TINTARA_BENCH_QUICK=1) times only the goals, with
// fewer rounds.
#include "core/base/settings_store.h"
#include "core/main_window/zoom.h"
#include "core/program/app_state.h"
#include "io/picture/picture_file.h"
#include "io/program/program_services.h"
#include "ui/base/picture_box.h"
#include "ui/main_window/main_window.h"

#include "goal_line.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using tintara::ScaledPart;

// A 50 MP picture (8704 x 5760), the size a slide field or a large scan has.
const QImage& largePicture()
{
    static const QImage picture = [] {
        QImage image(8704, 5760, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = 0xff000000u | static_cast<quint32>((x * 7) & 0xff) << 16 | static_cast<quint32>((y * 3) & 0xff) << 8 |
                          static_cast<quint32>((x ^ y) & 0xff);
        }
        return image;
    }();
    return picture;
}

QSize shownAt(int percent)
{
    const QImage& picture = largePicture();
    return {picture.width() * percent / 100, picture.height() * percent / 100};
}

// What a 1366 x 768 screen's picture area shows, in the middle of the zoomed picture.
void BM_ZoomStep_SeenPart(benchmark::State& state)
{
    const QSize shown = shownAt(static_cast<int>(state.range(0)));
    const QRect seen(shown.width() / 2, shown.height() / 2, 1200, 650);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScaledPart(largePicture(), shown, seen));
    state.counters["MP"] = largePicture().width() * static_cast<double>(largePicture().height()) / 1e6;
}

// The zoom step as it was: the whole picture scaled, then the same part shown.
void BM_ZoomStep_WholePictureAsBefore(benchmark::State& state)
{
    const QSize shown = shownAt(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(largePicture().scaled(shown, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// ---- the goals, in the main window ----------------------------------------------------------------

constexpr const char* kTissuePicture = "/usr/lib/python3/dist-packages/skimage/data/ihc.png";

// A JPEG of width x height: the tissue picture mirrored across its edges, or a pattern.
bool writeTissueJpeg(const QString& path, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    const QImage tissue = QImage(kTissuePicture).convertToFormat(QImage::Format_RGB32);
    if (tissue.isNull()) {
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = 0xff000000u | static_cast<quint32>((x * 7) & 0xff) << 16 | static_cast<quint32>((y * 3) & 0xff) << 8;
        }
    } else {
        const QImage flips[4] = {tissue, tissue.mirrored(true, false), tissue.mirrored(false, true), tissue.mirrored(true, true)};
        QPainter painter(&picture);
        for (int y = 0, row = 0; y < height; y += tissue.height(), ++row)
            for (int x = 0, column = 0; x < width; x += tissue.width(), ++column)
                painter.drawImage(x, y, flips[column % 2 + 2 * (row % 2)]);
    }
    return picture.save(path, "JPEG", 90);
}

// The program's main window with its settings in memory and its folders in a temporary folder,
// at the size of a 1366 x 768 screen.
class ProgramWindow {
public:
    ProgramWindow() : previousStore_(tintara::setSettingsStore(&store_))
    {
        auto& paths = tintara::appState().paths;
        paths.TempPath = dir_.path().toStdString();
        paths.WinPath = dir_.path().toStdString();
        paths.IniPath = dir_.filePath("Tintara.ini").toStdString();
        window_ = std::make_unique<tintara::MainWindow>();
        window_->hooks.endProgram = [] {};
        window_->formLoad();
        window_->resize(1366, 768);
        window_->show();
        QCoreApplication::processEvents();
    }
    ~ProgramWindow()
    {
        window_.reset();
        tintara::setSettingsStore(previousStore_);
    }
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    bool open(const QString& path)
    {
        const bool opened = window_->OpenPicture(1, true, path.toStdString()) && !window_->originalPicture().isNull();
        paint();
        return opened;
    }
    // As the zoom window does: the level chosen, then the picture shown at it.
    void zoom(int percent)
    {
        tintara::appState().ZoomLevel = tintara::ZoomIndexOf(std::to_string(percent));
        window_->ZoomTo(percent - 100, true);
    }
    // The first paint after a change: the whole window, now, and what the change left queued.
    void paint()
    {
        window_->repaint();
        QCoreApplication::processEvents();
    }

private:
    QTemporaryDir dir_;
    tintara::MemorySettingsStore store_;
    tintara::SettingsStore* previousStore_;
    std::unique_ptr<tintara::MainWindow> window_;
};

long statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return -1;
}

// --peak-at: opens the picture, starts the peak anew, shows the picture at the zoom (at 100 %,
// paints it again) and prints the peak resident memory since, in kB; nothing when the picture
// did not open or the peak cannot be started anew.
int peakAt(int percent, const QString& picture)
{
    ProgramWindow window;
    if (!window.open(picture))
        return 1;
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5" << std::flush;
    if (!clearRefs)
        return 1;
    if (percent != 100)
        window.zoom(percent);
    window.paint();
    std::cout << statusKb("VmHWM") << std::endl;
    return 0;
}

// Peak kB of this program run with --peak-at; -1 when it failed.
long peakOfRun(int percent, const QString& picture)
{
    QProcess run;
    run.start(QCoreApplication::applicationFilePath(), {"--peak-at", QString::number(percent), picture});
    if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return -1;
    bool ok = false;
    const long kb = QString::fromLatin1(run.readAllStandardOutput()).trimmed().toLong(&ok);
    return ok ? kb : -1;
}

void printMemoryGoals(const QTemporaryDir& dir, int rounds)
{
    const QString picture = dir.filePath("picture50.jpg");
    const bool written = writeTissueJpeg(picture, 8704, 5760);
    for (const int percent : {200, 400}) {
        const std::string what = "main window peak RSS at " + std::to_string(percent) +
                                 " % / at 100 %, 50 MP JPEG (8704 x 5760), offscreen, " + std::to_string(rounds) + " pairs";
        if (!written) {
            tintara::bench::PrintNotMeasured(3, what, "the picture could not be written");
            continue;
        }
        std::vector<double> ratios;
        for (int r = 0; r < rounds; ++r) {
            // Which of the two goes first alternates.
            const long first = peakOfRun(r % 2 ? percent : 100, picture);
            const long second = peakOfRun(r % 2 ? 100 : percent, picture);
            const long atHundred = r % 2 ? second : first, zoomed = r % 2 ? first : second;
            if (atHundred <= 0 || zoomed <= 0)
                break;
            ratios.push_back(static_cast<double>(zoomed) / static_cast<double>(atHundred));
            std::cout << "round " << r + 1 << ": peak " << atHundred / 1024 << " MB at 100 %, " << zoomed / 1024 << " MB at "
                      << percent << " %" << std::endl;
        }
        if (static_cast<int>(ratios.size()) < rounds)
            tintara::bench::PrintNotMeasured(3, what, "a run of the window failed");
        else
            tintara::bench::PrintGoal(3, what, "<= 1.2", ratios);
    }
}

double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double clockSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void printStepGoal(const QTemporaryDir& dir, int rounds)
{
    const int steps[] = {200, 400, 800, 300, 100, 50, 25, 100};
    const std::string what = "zoom step with the first paint, main window, 100 MP JPEG (12288 x 8192), slowest step of each "
                             "round through 200, 400, 800, 300, 100, 50, 25, 100 %, CPU s, " +
                             std::to_string(rounds) + " rounds";
    const QString picture = dir.filePath("picture100.jpg");
    if (!writeTissueJpeg(picture, 12288, 8192)) {
        tintara::bench::PrintNotMeasured(3, what, "the picture could not be written");
        return;
    }
    ProgramWindow window;
    if (!window.open(picture)) {
        tintara::bench::PrintNotMeasured(3, what, "the window did not open the picture");
        return;
    }
    std::vector<double> slowest;
    for (int r = 0; r < rounds; ++r) {
        double worst = 0, worstClock = 0;
        int worstPercent = 0;
        for (const int percent : steps) {
            const double start = processorSeconds(), startClock = clockSeconds();
            window.zoom(percent);
            window.paint();
            const double seconds = processorSeconds() - start;
            if (seconds > worst) {
                worst = seconds;
                worstClock = clockSeconds() - startClock;
                worstPercent = percent;
            }
        }
        slowest.push_back(worst);
        std::cout << "round " << r + 1 << ": slowest step to " << worstPercent << " %, "
                  << tintara::bench::Decimal(worst * 1000, 1) << " ms CPU, " << tintara::bench::Decimal(worstClock * 1000, 1)
                  << " ms clock" << std::endl;
    }
    tintara::bench::PrintGoal(3, what, "<= 0.3", slowest);
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // As the program does: pictures of hundreds of megabytes are what is measured here.
    tintara::AllowPicturesAsLargeAsMemory();
    if (argc == 4 && std::strcmp(argv[1], "--peak-at") == 0)
        return peakAt(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]));

    const bool quick = tintara::bench::QuickRun();
    if (!quick) {
        benchmark::RegisterBenchmark("BM_ZoomStep_SeenPart", BM_ZoomStep_SeenPart)
            ->Arg(50)
            ->Arg(200)
            ->Arg(400)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_ZoomStep_WholePictureAsBefore", BM_ZoomStep_WholePictureAsBefore)
            ->Arg(50)
            ->Arg(200)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!quick)
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    QTemporaryDir dir;
    printMemoryGoals(dir, tintara::bench::Repetitions(5, 3));
    printStepGoal(dir, tintara::bench::Repetitions(5, 3));
    return 0;
}

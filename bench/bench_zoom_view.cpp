// A zoom step on a large picture: the view scales only the part of the picture that is seen (a
// window's worth), where it used to scale the whole picture. Both are timed on the same picture,
// so the gain is read beside the cost it replaces.
#include "ui/base/picture_box.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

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
BENCHMARK(BM_ZoomStep_SeenPart)->Arg(50)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// The zoom step as it was: the whole picture scaled, then the same part shown.
void BM_ZoomStep_WholePictureAsBefore(benchmark::State& state)
{
    const QSize shown = shownAt(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(largePicture().scaled(shown, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}
BENCHMARK(BM_ZoomStep_WholePictureAsBefore)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

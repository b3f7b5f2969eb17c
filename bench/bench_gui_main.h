#pragma once
// The main of the benchmarks that decode or draw pictures with Qt Gui, which needs an application
// but no display.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace tintara::bench {

inline int RunWithGuiApplication(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace tintara::bench

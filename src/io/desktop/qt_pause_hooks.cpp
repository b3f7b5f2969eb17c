#include "io/desktop/qt_pause_hooks.h"

#include "core/program/shared_procedures.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace tintara {

void installQtPauseHooks()
{
    static QElapsedTimer clock;
    clock.start();
    PauseHooks hooks;
    hooks.secondsNow = [] { return static_cast<double>(clock.nsecsElapsed()) / 1e9; };
    // Events run while waiting a short slice, instead of spinning the processor.
    hooks.pumpEvents = [] {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    };
    setPauseHooks(std::move(hooks));
}

} // namespace tintara

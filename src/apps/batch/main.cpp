#include "io/batch/batch_runner.h"
#include "io/batch/stop_signals.h"
#include "io/picture/picture_file.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>

#include <cstdlib>
#include <iostream>

namespace {
// Qt's own notes about the session it runs in mean nothing to a user of this tool; they are
// shown only when asked for.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg || qEnvironmentVariableIsSet("TINTARA_BATCH_QT_MESSAGES"))
        std::cerr << message.toStdString() << "\n";
}
} // namespace

int main(int argc, char** argv)
{
    // Before Qt starts threads of its own, so they leave the signals to the stop handling.
    tintara::InstallStopSignals();
    qInstallMessageHandler(quietQtMessages);
    std::vector<std::string> args(argv + 1, argv + argc);
    int qtArgc = 1;
    const auto run = [&args] {
        tintara::AllowPicturesAsLargeAsMemory();
        return tintara::RunBatchCommandLine(args, std::cout, std::cerr, tintara::RequestedStopSignal);
    };
    // Text is drawn with Qt Gui's fonts, which need its application and a platform (no display:
    // the offscreen one). Pictures are decoded, analysed and written without them, so a run that
    // draws nothing does not pay for starting them.
    if (tintara::BatchRunDraws(args)) {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QGuiApplication app(qtArgc, argv);
        return run();
    }
    QCoreApplication app(qtArgc, argv);
    return run();
}

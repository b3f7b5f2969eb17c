#include "io/batch/batch_runner.h"
#include "io/batch/stop_signals.h"
#include "io/picture/picture_file.h"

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
    // Pictures are decoded and drawn with Qt Gui; no display is needed.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<std::string> args(argv + 1, argv + argc);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    tintara::AllowPicturesAsLargeAsMemory();
    return tintara::RunBatchCommandLine(args, std::cout, std::cerr, tintara::RequestedStopSignal);
}

#include "core/base/file_settings_store.h"
#include "io/program/program_services.h"
#include "io/desktop/paths.h"
#include "io/desktop/qt_pause_hooks.h"
#include "io/picture/picture_file.h"
#include "apps/tintara/startup.h"
#include "ui/base/notice_service.h"

#include "core/base/version.h"

#include <QApplication>

#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    // Answered before any window or settings file is touched, so they work without a display.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
            std::cout << tintara::VersionLine("tintara");
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << "Usage: tintara [PICTURE]\n"
                         "       tintara --help | --version\n"
                         "\n"
                         "Opens Tintara's window for the colour analysis of stained microscope pictures, with\n"
                         "PICTURE (BMP, JPEG, GIF, ICO, PNG, TIFF or WMF) open when one is named.\n"
                         "\n"
                         "  -h, --help     this text\n"
                         "  -V, --version  the program's name and version\n"
                         "\n"
                         "Settings: $XDG_CONFIG_HOME/Tintara/ (~/.config/Tintara/); setup files:\n"
                         "$XDG_DATA_HOME/Tintara/ (~/.local/share/Tintara/).\n"
                         "\n"
                         "The same analysis over many pictures from the command line: tintara-batch --help.\n"
                         "More in the manual page: man tintara\n";
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tintara");
    tintara::AllowPicturesAsLargeAsMemory();
    tintara::QtNoticeService noticeBoxes;
    tintara::setNoticeService(&noticeBoxes);
    tintara::installQtPauseHooks();
    // Before the settings are read: earlier versions kept them elsewhere.
    tintara::SettleSettingsFolder();
    tintara::FileSettingsStore settingsFile(tintara::settingsFilePath(), tintara::notices());
    tintara::setSettingsStore(&settingsFile);
    tintara::Program program;
    if (!tintara::Main(program))
        return 0;
    if (program.mainWindow)
        program.mainWindow->openStartupArguments(QApplication::arguments());
    return app.exec();
}

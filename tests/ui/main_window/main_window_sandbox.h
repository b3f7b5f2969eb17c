#pragma once
// What a test of the main window needs around it: its own settings store, a temporary folder
// for the temporary, system and profile paths, and the scripted notices. Everything is put back
// when the test ends, so the window must be gone by then (reset it in TearDown).
#include "core/program/app_state.h"
#include "core/base/settings_store.h"
#include "support/scoped_fake_notices.h"
#include "io/program/program_services.h"

#include <QTemporaryDir>

namespace tintara::testing {

struct MainWindowSandbox {
    QTemporaryDir dir;
    MemorySettingsStore store;
    ScopedFakeNotices ui;

    MainWindowSandbox() : previousStore_(setSettingsStore(&store)), previousPaths_(appState().paths)
    {
        appState().paths.TempPath = dir.path().toStdString();
        appState().paths.WinPath = dir.path().toStdString();
        appState().paths.IniPath = dir.filePath("Tintara.ini").toStdString();
    }
    ~MainWindowSandbox()
    {
        setSettingsStore(previousStore_);
        appState().paths = previousPaths_;
    }
    MainWindowSandbox(const MainWindowSandbox&) = delete;
    MainWindowSandbox& operator=(const MainWindowSandbox&) = delete;

private:
    SettingsStore* previousStore_;
    AppPaths previousPaths_;
};

} // namespace tintara::testing

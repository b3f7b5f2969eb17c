#pragma once
// Where the program keeps its files on this desktop.
#include "core/program/app_state.h"

#include <memory>
#include <string>

class QTemporaryDir;

namespace tintara {

// A folder of one running program's own for its working files (the working picture, the report,
// the result files), under $XDG_RUNTIME_DIR where that is set, else under the system's temporary
// folder, readable by its user only and removed with everything in it when the object goes.
// Fixed file names in a shared folder would let two programs overwrite each other's files.
class WorkingFolder {
public:
    WorkingFolder();
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    // Empty when no folder could be made.
    std::string path() const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// The program keeps its settings and its profile in one folder of its own, "Tintara" in the
// configuration folder ($XDG_CONFIG_HOME, or ~/.config when unset), and its setup files in
// "Tintara" in the data folder ($XDG_DATA_HOME, or ~/.local/share).
//
// Earlier versions kept the settings in "Lumidot/settings.ini" and the profile ("Tintara.ini",
// or "Lumidot.ini" of the former name) straight in the configuration folder. The first start
// that finds no "Tintara" folder there makes it and copies those files into it; the old ones are
// kept for a version still installed beside this one, and never read again.
void SettleSettingsFolder();

// Sets WinPath (the program's configuration folder, settled first), TempPath (this program's
// working folder, made on the first call and removed at exit), IniPath and the program data
// folder, and moves a profile of the program's former name ("Lumidot.ini") over "Tintara.ini"
// there once.
void InitPaths(AppPaths& paths);

// The file of the per-user settings store: "Tintara/settings.ini" in the configuration folder.
std::string settingsFilePath();

} // namespace tintara

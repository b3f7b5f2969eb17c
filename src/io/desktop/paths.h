#pragma once
// Where the program keeps its files on this desktop.
#include "core/program/app_state.h"

#include <string>

namespace tintara {

// Sets WinPath (the configuration folder), TempPath, IniPath and the program data folder, and
// moves a profile of the program's former name ("Lumidot.ini") over "Tintara.ini" once.
void InitPaths(AppPaths& paths);

// The file of the per-user settings store: "Lumidot/settings.ini" in the configuration folder
// ($XDG_CONFIG_HOME, or ~/.config when unset).
std::string settingsFilePath();

} // namespace tintara

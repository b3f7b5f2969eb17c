#pragma once
// Where the program keeps its files on this desktop.
#include "shell/core/app_state.h"

namespace tintara {

// Sets WinPath (the configuration folder), TempPath, IniPath and the program data folder, and
// moves a profile of the program's former name ("Lumidot.ini") over "Tintara.ini" once.
void InitPaths(AppPaths& paths);

} // namespace tintara

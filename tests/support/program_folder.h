#pragma once
// A fresh folder for one test, removed afterwards; also stands in for the program folder.
#include "core/program/app_state.h"

#include <QTemporaryDir>

#include <string>

namespace tintara::test {

struct ProgramFolder {
    QTemporaryDir dir;
    std::string previous;
    ProgramFolder() : previous(appState().paths.ProgramPath) { appState().paths.ProgramPath = path(); }
    ~ProgramFolder() { appState().paths.ProgramPath = previous; }
    std::string path() const { return dir.path().toStdString(); }
};

} // namespace tintara::test

#pragma once
// The program's session made to hold the counts of a calculation, as the Calculate window leaves
// it after counting: the targets there are, counted with a small method setup. The method shown
// stays what it was, and no working file is written.
#include "core/analysis/analysis_session.h"
#include "io/program/program_services.h"
#include "support/method_setups.h"

namespace tintara::testing {

inline bool HoldResults(AnalysisSession& session = programSession())
{
    AppState& state = session.state();
    const int method = state.SortMethod;
    const bool writes = state.WritesWorkingFiles;
    state.WritesWorkingFiles = false;
    const SortSetup setup = RedBlueSetup();
    session.applySetup(setup);
    ReaderColours readers;
    readers.left = setup.left;
    readers.right = setup.right;
    const bool started = session.calculate(nullptr, readers).started;
    state.WritesWorkingFiles = writes;
    state.SortMethod = method;
    return started && session.hasResults();
}

} // namespace tintara::testing

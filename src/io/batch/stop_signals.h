#pragma once
// Ctrl-C and SIGTERM for tintara-batch: the first asks the run to stop after the picture in hand
// (a metafile being drawn is abandoned at once), a second stops it at once, after removing the temporary files and folders it has open.
#include <functional>

namespace tintara {

// Blocks SIGINT and SIGTERM in the calling thread, so in every thread started after it, and
// takes them on a thread of its own. Call it first thing in main(), before any other thread.
void InstallStopSignals();

// The signal that asked the run to stop, 0 while none has.
int RequestedStopSignal();

// What is done when the run is stopped at once, before the temporary files are removed and the
// process ends: given the signal, and a few seconds at most (the process then ends all the same).
// Setting another waits for one under way to end; an empty one does nothing.
void SetStopAtOnceAction(std::function<void(int)> action);

} // namespace tintara

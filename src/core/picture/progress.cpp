/*
 * Builds the status-bar progress texts; the sink's default wait just passes the seconds to Pause.
 */
#include "core/picture/progress.h"

#include "core/program/shared_procedures.h"

namespace tintara {

void ProgressSink::waitSeconds(int seconds) { Pause(seconds); }

std::string ProgressText(long long percent, int spaces)
{
    // For percent 7 and 2 spaces this gives "Progressing:  7%".
    return "Progressing:" + std::string(static_cast<size_t>(spaces), ' ') + std::to_string(percent) + "%";
}

std::string IdleProgressText() { return ProgressText(0); }

} // namespace tintara

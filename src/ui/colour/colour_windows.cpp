#include "ui/colour/colour_windows.h"
#include "io/program/program_services.h"

#include "core/base/settings_store.h"
#include "ui/base/session_signals.h"

namespace tintara {

void ReturnToInsertAndMove() { sessionSignals().leaveColourWindows(); }

int MarkingOption() { return leadingInteger(settings().dia("cdCheckSetting")) == 1 ? 1 : 0; }

void ShowUnsortedCaptions()
{
    sessionSignals().allowCalculation(false);
    sessionSignals().showUnsorted();
}

} // namespace tintara

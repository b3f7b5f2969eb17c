#include "ui/colour/random_targets_command.h"
#include "io/program/program_services.h"

#include "ui/colour/colour_windows.h"
#include "ui/base/session_signals.h"
#include "core/targets/random_targets.h"
#include "core/targets/target_editor.h"
#include "core/base/settings_store.h"
#include "core/base/notices.h"

namespace tintara {

bool RandomTargets(TargetEditor& editor, int width, int height)
{
    const AppState& state = programSession().state();
    // One question whatever the colour map holds: it says once what goes.
    const std::string question = "Do you wish to clear existing targets and replace them with random pattern targets?";
    // Only targets there are can be lost: on a picture without any the grid comes at once.
    if (editor.table().liveCount() > 0 && !notices().askYesNo(question, "Information"))
        return false;
    // The grid replaces the targets as one change, undone as one.
    TargetEditor::Step step(editor);
    editor.RemoveAllTargets();
    const std::string stored = settings().dia("cdRandomSetting");
    if (leadingInteger(stored) == 0)
        settings().setDia("cdRandomSetting", "100");
    const int count = RandomTargetCount(stored);
    for (const GridPoint& p : RandomTargetPositions(width, height, count, state.LiveTargets)) {
        editor.AddTarget(p.x, p.y);
        const int slot = editor.table().slotCount();
        editor.setActiveTarget(slot);
        editor.SampleTargetColour(slot, true);
    }
    AnalysisSession& session = programSession();
    if (state.SortMethod != 0) {
        session.requestSortAgain();
        sessionSignals().allowCalculation(true);
    } else {
        ShowUnsortedCaptions();
    }
    editor.links().targetInserted();
    session.requestSortAgain();
    return true;
}

} // namespace tintara

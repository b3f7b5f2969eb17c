#pragma once
// What the Calculate and HTML view windows need beyond the session: the readers and score labels
// of the Sort methods window. Each member may stay empty; the windows then do without (no
// readers, no score label).
#include "core/colour/calculation.h"
#include "core/targets/target_editor.h"

#include <functional>
#include <string>
#include <vector>

namespace tintara {

struct CalculateLinks {
    // The Sort methods window: its readers of the current method, the score label of a method
    // (nullptr when the window is closed).
    std::function<ReaderColours()> readers;
    std::function<std::string*(int method)> scoreLabel;
};

CalculateLinks& calculateLinks();

// The targets of the program's analysis.
TargetEditor& calculationTargets();

// Without the colour map: the picture's marks go, the target colours are read again from the picture and
// sorted for the current method.
void RereadAndSortTargets();

// The session's colour model and report of the current method rebuilt.
void RebuildReport();

} // namespace tintara

#pragma once
// The targets of the program's analysis and the refresh the report view runs on them.
#include "core/targets/target_editor.h"

namespace tintara {

// The targets of the program's analysis.
TargetEditor& calculationTargets();

// Without the colour map: the picture's marks go, the target colours are read again from the picture and
// sorted for the current method.
void RereadAndSortTargets();

// The session's colour model and report of the current method rebuilt.
void RebuildReport();

} // namespace tintara

#pragma once
// The targets of the program's analysis and the refresh the report view runs on them.
#include "core/targets/target_editor.h"

namespace tintara {

// The targets of the program's analysis.
TargetEditor& calculationTargets();

// The session's colour model and report of the current method rebuilt.
void RebuildReport();

} // namespace tintara

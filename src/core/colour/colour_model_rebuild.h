#pragma once
// Rebuilding the colour model for the current sort method: the target records, the map order,
// the HTML report with the colour map.
#include "core/program/app_state.h"
#include "core/colour/html_report.h"

#include <functional>

namespace tintara {

// How far a rebuild went: the lists failed (the report was not written), the report failed, or
// everything ran.
enum class ColourModelRebuild { ListsFailed, ReportFailed, Complete };

// Builds ParamValues, TargetRecords and SortedValues from TargetColors for state.SortMethod, then
// writes the report, painting the colour map given (nullptr: none is shown, only MapColors
// follows). pumpEvents lets pending window events run between targets. A failure of the lists is
// reported as ("frmPnt", "MainSelectMethod"); they keep what was built before it.
ColourModelRebuild RebuildColourModel(int displayFlag, ReportMap* map, AppState& state,
                                      const std::function<void()>& pumpEvents = {});

} // namespace tintara

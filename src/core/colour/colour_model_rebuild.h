#pragma once
// Rebuilding the colour model for the current sort method: the target records, the map order,
// the HTML report with the colour map, then whatever windows follow it.
#include "core/program/app_state.h"
#include "core/colour/html_report.h"

#include <functional>

namespace tintara {

struct SelectMethodHooks {
    std::function<void()> pumpEvents;      // lets pending window events run between targets
    ReportMap* map = nullptr;              // the colour map the report paints; without one only
                                           // MapColors follows
    std::function<void()> afterReport;     // the map cursor step and the HTML view refresh
};

// Builds ParamValues, TargetRecords and SortedValues from TargetColors for state.SortMethod, then
// writes the report. A failure is reported as ("frmPnt", "MainSelectMethod"); the lists keep what
// was built before it. Returns whether everything ran.
bool RebuildColourModel(int displayFlag, const SelectMethodHooks& hooks, AppState& state);

} // namespace tintara

/*
 * Builds the sort lists for the state's current method, stores them in the state and then writes
 * the HTML report, returning how far it got.
 */
#include "core/colour/colour_model_rebuild.h"

#include "core/colour/colour_measures.h"
#include "core/colour/sort_methods.h"
#include "core/colour/target_records.h"
#include "core/base/notices.h"
#include "core/colour/report_colour_map.h"

#include <exception>

namespace tintara {

ColourModelRebuild RebuildColourModel(int displayFlag, ReportMap* map, AppState& state, const std::function<void()>& pumpEvents)
{
    const int method = state.SortMethod;
    SortLists lists;
    long number = 0;
    std::string description;
    try {
        BuildSortLists(state.TargetColors, method, BalanceBorder(method, state.store()), lists, pumpEvents);
    } catch (const ColourMathError& e) {
        number = e.number();
        description = e.what();
    } catch (const std::exception& e) {
        number = kErrInvalidProcedureCall;
        description = e.what();
    }
    // These two are stored even after a failure, keeping whatever was built; SortedValues replaces
    // the old list only on success.
    state.ParamValues = std::move(lists.ParamValues);
    state.TargetRecords = std::move(lists.TargetRecords);
    if (number != 0) {
        ReportError(state.notices(), "frmPnt", "MainSelectMethod", number, description);
        return ColourModelRebuild::ListsFailed;
    }
    state.SortedValues = std::move(lists.SortedValues);
    PaintedReportMap unseen(nullptr, state.MapColors); // MapColors follows the order even with no map shown
    const bool reported = WriteHtmlReport(methodSortField(method), displayFlag, map ? map : &unseen, state);
    return reported ? ColourModelRebuild::Complete : ColourModelRebuild::ReportFailed;
}

} // namespace tintara

#pragma once
// One analysis of one picture: the state it owns (targets, readers, the colour model's lists and
// results) and the steps every caller runs on it, in the order the program runs them: apply a
// sort-method setup, place and sample the targets, gather what the calculation needs, calculate,
// and build the result texts. The Calculate window and tintara-batch take the calculation's
// targets from here; a session shares nothing with another, so sessions on several threads run
// side by side.
#include "core/colour/calculation.h"
#include "core/colour/calculation_result.h"
#include "core/colour/sort_setup_file.h"
#include "core/picture/pixel_source.h"
#include "core/program/app_state.h"
#include "core/targets/target_table.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace tintara {

struct TargetCentre {
    double x = 0;
    double y = 0;
};

// What a session tells those who watch it.
class AnalysisObserver {
public:
    virtual ~AnalysisObserver() = default;
    virtual void targetsChanged() {}
    virtual void calculated(const CalculationResult&) {}
};

// The visible targets of a table in slot order, each sampled afresh on the picture (none: the
// unset colour), white taken as one below white, with the method, readers and check boxes: what
// the calculation is handed.
CalculationInput CalculationInputOf(const TargetTable& table, const PixelSource* picture, int method,
                                    const ReaderColours& readers, const std::array<bool, 7>& visible);

class AnalysisSession {
public:
    // The session keeps its settings in store and reports through notices (neither owned).
    AnalysisSession(SettingsStore& store, NoticeService& notices);
    AnalysisSession(const AnalysisSession&) = delete;
    AnalysisSession& operator=(const AnalysisSession&) = delete;

    AppState& state() { return state_; }
    const AppState& state() const { return state_; }
    TargetTable& targets() { return table_; }
    const TargetTable& targets() const { return table_; }
    SettingsStore& store() { return state_.store(); }

    void addObserver(AnalysisObserver* observer) { observers_.push_back(observer); }

    // The readers, balance border and score setting of the setup; its method becomes current.
    void applySetup(const SortSetup& setup);
    // Places a target at each centre with the diameter and samples it, as insertion does; centres
    // beyond the limit of 238 targets are left out. Returns how many were left out.
    int placeTargets(const PixelSource& picture, const std::vector<TargetCentre>& centres, int diameter);
    // Runs the calculation of the current method on the targets as they are now on the picture.
    // Without a refreshColourMap hook the session re-reads the targets' colours and rebuilds
    // the colour model's lists itself.
    CalculationResult calculate(const PixelSource& picture, const ReaderColours& readers, CalculateHooks hooks,
                                const std::array<bool, 7>& visible = {true, true, true, true, true, true, true});
    // The targets, sampled colours and settings the last calculation ran on.
    const CalculationInput& lastInput() const { return lastInput_; }
    // The result texts of a calculation, with the score setting of the store; writes the result
    // files into the state's temporary folder as the program does.
    ResultTexts buildResult(const CalculationResult& calculation);

private:
    void tell(const std::function<void(AnalysisObserver&)>& what);

    AppState state_;
    TargetTable table_;
    CalculationInput lastInput_;
    std::vector<AnalysisObserver*> observers_;
};

} // namespace tintara

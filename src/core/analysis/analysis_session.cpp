#include "core/analysis/analysis_session.h"

#include "core/colour/colour_model_rebuild.h"
#include "core/colour/reader_lookup.h"
#include "core/program/shared_procedures.h"
#include "core/targets/target_sampling.h"

namespace tintara {

CalculationInput CalculationInputOf(const TargetTable& table, const PixelSource* picture, int method,
                                    const ReaderColours& readers, const std::array<bool, 7>& visible)
{
    CalculationInput in;
    in.method = method;
    in.diameter = table.templateDiameter();
    in.readers = readers;
    in.visible = visible;
    in.liveTargets = table.liveCount();
    for (int slot = 1; slot <= table.slotCount(); ++slot) {
        if (!table.isVisible(slot))
            continue;
        const TargetSlot& s = table.slot(slot);
        ColorValue colour = picture ? SampleTarget(table, *picture, slot) : kUnsetColor;
        if (colour == kUnsetColor)
            colour = kUnsetColor - 1;
        in.targets.push_back({s.left, s.top, colour});
    }
    return in;
}

AnalysisSession::AnalysisSession(SettingsStore& store, NoticeService& notices) : table_(state_)
{
    state_.useServices(&store, &notices);
    InitColorItems(state_.objGroupMin, state_.objGroupMax);
    ResetTargetArrays(state_);
    state_.TargetColors.clear();
}

void AnalysisSession::tell(const std::function<void(AnalysisObserver&)>& what)
{
    for (AnalysisObserver* o : observers_)
        what(*o);
}

void AnalysisSession::applySetup(const SortSetup& setup)
{
    ApplySortSetup(setup, state_.objGroupMin, state_.objGroupMax, store());
    state_.SortMethod = setup.method;
}

int AnalysisSession::placeTargets(const PixelSource& picture, const std::vector<TargetCentre>& centres, int diameter)
{
    table_.setTemplateDiameter(diameter);
    int leftOut = 0;
    for (const TargetCentre& c : centres) {
        if (!table_.canInsert()) {
            ++leftOut;
            continue;
        }
        const int slot = table_.add(c.x, c.y);
        SampleAndStoreTarget(state_, table_, picture, slot, true, nullptr);
    }
    tell([](AnalysisObserver& o) { o.targetsChanged(); });
    return leftOut;
}

CalculationResult AnalysisSession::calculate(const PixelSource& picture, const ReaderColours& readers,
                                             CalculateHooks hooks, const std::array<bool, 7>& visible)
{
    lastInput_ = CalculationInputOf(table_, &picture, state_.SortMethod, readers, visible);
    if (!hooks.refreshColourMap)
        hooks.refreshColourMap = [this, &picture] {
            ReadTargetColours(state_, table_, picture);
            MainSelectMethod(leadingInteger(store().dia("cdCheckSetting")) == 1 ? 1 : 0, {}, state_);
        };
    const CalculationResult result = Calculate(lastInput_, hooks, state_);
    tell([&result](AnalysisObserver& o) { o.calculated(result); });
    return result;
}

ResultTexts AnalysisSession::buildResult(const CalculationResult& calculation)
{
    ResultInput in;
    in.counts = calculation.counts;
    in.sumCaption = intText(calculation.total);
    in.allTargetsCaption = intText(table_.liveCount());
    for (size_t i = 0; i < 6; ++i) {
        in.signs[i] = store().dia("cdHistoscoreTPlus_" + std::to_string(i));
        in.weights[i] = store().dia("cdHistoscoreTNom_" + std::to_string(i));
    }
    return BuildResult(in, state_);
}

} // namespace tintara

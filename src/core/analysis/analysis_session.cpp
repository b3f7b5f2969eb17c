/*
 * Keeps the state of one analysis run and tells its observers of each change. The target editor
 * and the sort window model work on the shared state; the editor reports edits through its
 * listener and other events through EditorOwner, and the session turns both into observer calls.
 * calculate builds an input from the visible targets, checks it, refreshes the colour model,
 * counts, and records the marks and whether results exist. Target edits, replaced pictures and
 * cleared results all drop the results and the stain tiers, so no count outlives the targets it
 * was made on.
 */
#include "core/analysis/analysis_session.h"

#include "core/colour/colour_model_rebuild.h"
#include "core/colour/reader_lookup.h"
#include "core/detection/detection_setup_file.h"
#include "core/program/setup_file_rules.h"
#include "core/program/shared_procedures.h"
#include "core/targets/target_sampling.h"

#include "core/colour/colour_math.h"
#include "core/colour/sort_methods.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace tintara {

// Only visible slots, from 1 to slotCount, become targets. A sampled colour equal to kUnsetColor,
// or no picture at all, is stored as kUnsetColor - 1, so a target entry never carries the unset
// value itself.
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

// The editor and the reader model are bound to state_. A Fresh start also resets the reader items,
// target arrays and target colours; any other start keeps what the state already holds.
AnalysisSession::AnalysisSession(SettingsStore& store, NoticeService& notices, Start start)
    : editor_(state_), readerModel_(std::make_unique<SortWindowModel>(state_))
{
    state_.useServices(&store, &notices);
    // Every edit made through the editor ends in tellTargetsChanged.
    editor_.setEditListener([this] { tellTargetsChanged(); });
    editor_.setOwner(&editorOwner_);
    readerModel_->keepDiametersIn(methodDiameters_);
    if (start == Start::Fresh) {
        InitReaderItems(state_.leftReaders, state_.rightReaders);
        ResetTargetArrays(state_);
        state_.TargetColors.clear();
    }
}

void AnalysisSession::addObserver(AnalysisObserver* observer)
{
    // Null and duplicate observers are ignored, so each observer is told at most once per event.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void AnalysisSession::removeObserver(AnalysisObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void AnalysisSession::chooseMethod(int method, int diameter)
{
    state_.SortMethod = method;
    chosenMethod_ = method;
    tell([method, diameter](AnalysisObserver& o) { o.methodChosen(method, diameter); });
}

void AnalysisSession::pictureReplaced()
{
    setTargetStains({});
    // The stain tiers are dropped before observers hear of the new picture.
    tell([](AnalysisObserver& o) { o.pictureReplaced(); });
}

void AnalysisSession::setTargetStains(TargetStainTiers stains)
{
    // Equal tiers are not told again, so the repeated setTargetStains({}) calls from results and
    // target changes stay silent when nothing was set.
    if (stains == targetStains_)
        return;
    targetStains_ = std::move(stains);
    tell([](AnalysisObserver& o) { o.targetStainsChanged(); });
}

void AnalysisSession::targetsReplaced() { tellTargetsChanged(); }

void AnalysisSession::tellTargetsChanged()
{
    // Counts and stains measured on other targets no longer describe the picture.
    hasResults_ = false;
    setTargetStains({});
    tell([](AnalysisObserver& o) { o.targetsChanged(); });
}

void AnalysisSession::requestUnsort(bool keepShownReaders)
{
    tell([keepShownReaders](AnalysisObserver& o) { o.unsortRequested(keepShownReaders); });
}

void AnalysisSession::tell(const std::function<void(AnalysisObserver&)>& what)
{
    // An observer may leave while it is told (a window closing); tell those present at the start
    // that are still there.
    const std::vector<AnalysisObserver*> present = observers_;
    for (AnalysisObserver* o : present)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end())
            what(*o);
}

void AnalysisSession::applySetup(const SortSetup& setup)
{
    // Uses the setup's own method.
    applySetup(setup, setup.method);
}

void AnalysisSession::applySetup(const SortSetup& setup, int method)
{
    state_.SortMethod = method;
    ApplySortSetup(setup, state_.leftReaders, state_.rightReaders, store());
}

// The diameter is set first so every added target takes it. Centres beyond the table's room are
// counted instead of placed, and that count is returned. Observers hear a single targetsChanged at
// the end, not one per target.
int AnalysisSession::placeTargets(const PixelSource& picture, const std::vector<TargetCentre>& centres, int diameter)
{
    editor_.table().setTemplateDiameter(diameter);
    int leftOut = 0;
    for (const TargetCentre& c : centres) {
        if (!editor_.table().canInsert()) {
            ++leftOut;
            continue;
        }
        const int slot = editor_.table().add(c.x, c.y);
        SampleAndStoreTarget(state_, editor_.table(), picture, slot, true, nullptr);
    }
    tellTargetsChanged();
    return leftOut;
}

CalculationResult AnalysisSession::calculate(const PixelSource* picture, const ReaderColours& readers,
                                             const std::array<bool, 7>& visible, const std::function<void()>& pumpEvents)
{
    lastInput_ = CalculationInputOf(editor_.table(), picture, state_.SortMethod, readers, visible);
    CalculationResult result;
    // ReadersNotFit tells observers the calculation was refused, and NoMethod passes silently. In
    // both cases result.started stays false, so hasResults_ keeps its value.
    switch (CheckCalculation(lastInput_, state_)) {
    case CalculationCheck::ReadersNotFit:
        tell([](AnalysisObserver& o) { o.calculationRefused(); });
        break;
    case CalculationCheck::NoMethod:
        break;
    case CalculationCheck::Ready:
        result.started = true;
        tell([](AnalysisObserver& o) { o.calculationStarted(); });
        try {
            refreshColourModel(picture, pumpEvents);
            CountCalculation(lastInput_, state_, result);
        } catch (const std::exception& e) {
            result.failure = CalculationFailureOf(e);
            state_.TypeCounts = result.counts;
            state_.CountDifference = result.difference;
        }
        // A negative balanceBorder means no border was placed.
        if (result.balanceBorder >= 0) {
            const int type = result.balanceBorder;
            tell([type](AnalysisObserver& o) { o.balanceBorderPlaced(type); });
        }
        tell([](AnalysisObserver& o) { o.calculationEnded(); });
        ReportCalculationFailure(state_.notices(), result);
        break;
    }
    // Marks are taken from every outcome, so a refused calculation leaves the default result's
    // marks here.
    lastMarks_ = result.marks;
    // A started calculation counts as results even when it failed; refreshColourModel had set the
    // flag to false before this.
    if (result.started)
        hasResults_ = true;
    tell([&result](AnalysisObserver& o) { o.calculated(result); });
    return result;
}

void AnalysisSession::refreshColourModel(const PixelSource* picture, const std::function<void()>& pumpEvents)
{
    // Marks and counts are cleared first, and pumpEvents lets the caller process events before the
    // rest runs.
    clearResults();
    if (pumpEvents)
        pumpEvents();
    editor_.ClearAllResultMarks();
    // With no target slots, the colour lists are left as they were.
    if (state_.TargetSlots != 0) {
        state_.TargetColors.clear();
        state_.MapColors.clear();
        if (picture)
            ReadTargetColours(state_, editor_.table(), *picture);
    }
    // Method 0 (unsorted) builds no colour model.
    if (state_.SortMethod != 0)
        rebuildColourModel();
}

void AnalysisSession::clearResults()
{
    // All seven types, 0 to 6, lose their result marks.
    for (int type = 0; type < 7; ++type)
        editor_.ClearResultMarks(type);
    state_.TypeCounts.fill(0);
    state_.CountDifference = 0;
    lastMarks_.clear();
    hasResults_ = false;
    setTargetStains({});
    tell([](AnalysisObserver& o) { o.resultsCleared(); });
}

bool AnalysisSession::rebuildColourModel()
{
    // The check setting counts as 1 only when its leading integer is exactly 1; any other value
    // gives 0.
    const ColourModelRebuild outcome =
        RebuildColourModel(leadingInteger(store().dia("cdCheckSetting")) == 1 ? 1 : 0, colourMap_, state_);
    // Told once the report is written, whether or not it all went; not when the lists failed.
    if (outcome != ColourModelRebuild::ListsFailed)
        tell([](AnalysisObserver& o) { o.colourModelRebuilt(); });
    // True only for a complete rebuild.
    return outcome == ColourModelRebuild::Complete;
}

void AnalysisSession::targetSampled(int slot, ColorValue colour)
{
    tell([slot, colour](AnalysisObserver& o) { o.targetSampled(slot, colour); });
}

void AnalysisSession::readersChanged(int method)
{
    tell([method](AnalysisObserver& o) { o.readersChanged(method); });
}

void AnalysisSession::setDiameter(int diameter)
{
    // An unchanged diameter tells no one.
    if (diameter == editor_.table().templateDiameter())
        return;
    editor_.table().setTemplateDiameter(diameter);
    tell([diameter](AnalysisObserver& o) { o.diameterChanged(diameter); });
}

ResultTexts AnalysisSession::buildResult(const CalculationResult& calculation)
{
    ResultInput in;
    // Counts 0 to 5 are the six types, and the unclassified count comes from its own index.
    for (size_t i = 0; i < 6; ++i)
        in.counts[i] = calculation.counts[i];
    in.unclassified = calculation.counts[kUnclassifiedIndex];
    in.difference = calculation.difference;
    in.classified = calculation.total;
    in.allTargets = editor_.table().liveCount();
    for (size_t i = 0; i < 6; ++i) {
        // Each type reads its sign and weight from keys ending in its index, so type 2 reads
        // cdHistoscoreTPlus_2 and cdHistoscoreTNom_2.
        in.signs[i] = store().dia("cdHistoscoreTPlus_" + std::to_string(i));
        in.weights[i] = store().dia("cdHistoscoreTNom_" + std::to_string(i));
    }
    return MakeResultTexts(in, state_);
}

ResultTexts AnalysisSession::buildResult(const ResultInput& shown) { return MakeResultTexts(shown, state_); }

std::string AnalysisSession::methodScore(int method) const
{
    const auto it = methodScores_.find(method);
    // An unknown method gives an empty string, and the map is left unchanged.
    return it == methodScores_.end() ? std::string() : it->second;
}

void AnalysisSession::setColourMap(ReportMap* map, PaintSurface* surface, MapSquareColours colours)
{
    colourMap_ = map;
    mapSurface_ = surface;
    mapColours_ = colours;
    editor_.setMapSurface(surface, colours);
}

SortWindowModel& AnalysisSession::startReaderModel()
{
    // Each call builds a new model and destroys the previous one; the new one is given the
    // diameter map again.
    readerModel_ = std::make_unique<SortWindowModel>(state_);
    readerModel_->keepDiametersIn(methodDiameters_);
    return *readerModel_;
}

void AnalysisSession::prepareReaders()
{
    // Reader items are made only while the left list is empty, so an existing setup is kept.
    if (state_.leftReaders.Count() == 0)
        InitReaderItems(state_.leftReaders, state_.rightReaders);
}

PaintedReportMap& AnalysisSession::openColourMap(PaintSurface* surface, MapSquareColours colours)
{
    // Target arrays and map colours start empty. The session owns the new map, and it becomes the
    // current colour map.
    ResetTargetArrays(state_);
    prepareReaders();
    state_.MapColors.clear();
    reportMap_ = std::make_unique<PaintedReportMap>(surface, state_.MapColors, colours);
    setColourMap(reportMap_.get(), surface, colours);
    return *reportMap_;
}

void AnalysisSession::closeColourMap()
{
    // The current map is unset only when it is the one the session owns; a map set from elsewhere
    // stays.
    if (colourMap_ == reportMap_.get())
        setColourMap(nullptr);
    reportMap_.reset();
}

void AnalysisSession::keepMethodDiameters(int unsortedDiameter)
{
    diametersKept_ = true;
    methodDiameters_.clear();
    // Entry 0 holds the unsorted diameter, which is the default for methods not yet seen.
    methodDiameters_[0] = unsortedDiameter;
}

void AnalysisSession::dropMethodDiameters()
{
    diametersKept_ = false;
    methodDiameters_.clear();
}

int AnalysisSession::methodDiameter(int method)
{
    auto it = methodDiameters_.find(method);
    // A method asked for the first time is stored with the method 0 diameter. Example: with only 0
    // mapped to 20, method 3 returns 20 and keeps its own entry from then on.
    if (it == methodDiameters_.end())
        it = methodDiameters_.emplace(method, methodDiameters_[0]).first;
    return it->second;
}

void AnalysisSession::setMethodDiameter(int method, int diameter)
{
    methodDiameters_[method] = diameter;
    tell([method, diameter](AnalysisObserver& o) { o.methodDiameterChanged(method, diameter); });
}

int AnalysisSession::newTargetDiameter()
{
    // Uses the per-method diameter while diameters are kept, otherwise startDiameter_.
    return diametersKept_ ? methodDiameter(state_.SortMethod) : startDiameter_;
}

void AnalysisSession::repaintMapSquares()
{
    // Needs a map surface and at least one target slot.
    if (!mapSurface_ || state_.TargetSlots == 0)
        return;
    state_.TargetColors.clear();
    state_.MapColors.clear();
    // The square at index LiveTargets is painted blank; observers get it 1-based, as blank + 1.
    const int blank = state_.LiveTargets;
    PaintMapSquare(*mapSurface_, blank, kUnsetColor, false, state_.MapColors, mapColours_);
    int numbered = 0;
    // The list follows the targets in every view: an unsorted list left empty would put the next
    // inserted target's colour at the wrong place.
    if (const PixelSource* picture = editor_.links().picture()) {
        const int count = ReadTargetColours(state_, editor_.table(), *picture);
        // Squares are reported as numbered only for a sort method other than 0.
        if (state_.SortMethod != 0)
            numbered = count;
    }
    tell([blank, numbered](AnalysisObserver& o) { o.mapSquaresRepainted(blank + 1, numbered); });
}

void AnalysisSession::showTargetsOnMap(ColorValue numberColour)
{
    if (!mapSurface_)
        return;
    // live is bounded by the colours actually held. Squares below live get their colours and the
    // rest get 0, across all kMapSquares; MapColors is then cut to live entries.
    const int live = std::min(state_.LiveTargets, static_cast<int>(state_.TargetColors.size()));
    state_.MapColors.clear();
    for (int k = 0; k < kMapSquares; ++k)
        PaintMapSquare(*mapSurface_, k, k < live ? state_.TargetColors[static_cast<size_t>(k)] : 0, false,
                       state_.MapColors, mapColours_);
    state_.MapColors.resize(static_cast<size_t>(live));
    tell([live, numberColour](AnalysisObserver& o) { o.mapNumbersReset(live, numberColour); });
    mapSurface_->refresh();
}

void AnalysisSession::assignTypeHalves(bool noMessages, const ReaderColours& readers)
{
    const int method = state_.SortMethod;
    const int border = AssignTypeHalves(state_.notices(), noMessages, method, readers, BalanceBorder(method, store()),
                                        state_.leftReaders, state_.rightReaders);
    if (border >= 0)
        tell([border](AnalysisObserver& o) { o.balanceBorderPlaced(border); });
}

void AnalysisSession::EditorOwner::diameterChanged(int diameter)
{
    // A diameter changed in the editor becomes the current method's only while diameters are kept.
    if (session_.diametersKept_)
        session_.setMethodDiameter(session_.state_.SortMethod, diameter);
}

void AnalysisSession::requestSortAgain()
{
    tell([](AnalysisObserver& o) { o.sortAgainRequested(); });
}

void AnalysisSession::EditorOwner::sortAgain() { session_.requestSortAgain(); }

void AnalysisSession::EditorOwner::allTargetsRemoved()
{
    // open is true only while diameters are kept and a colour map is set.
    const bool open = session_.diametersKept_ && session_.colourMap_;
    session_.tell([open](AnalysisObserver& o) { o.allTargetsRemoved(open); });
}

void AnalysisSession::EditorOwner::mapNumberShown(int number, ColorValue colour)
{
    session_.tell([number, colour](AnalysisObserver& o) { o.mapNumberShown(number, colour); });
}

void AnalysisSession::EditorOwner::firstTargetSampled(ColorValue colour, bool onlyTarget)
{
    session_.tell([colour, onlyTarget](AnalysisObserver& o) { o.firstTargetSampled(colour, onlyTarget); });
}

void AnalysisSession::EditorOwner::mapSquareShown(int square)
{
    session_.tell([square](AnalysisObserver& o) { o.mapSquareShown(square); });
}

void AnalysisSession::EditorOwner::insertRefused()
{
    ShowNotice(session_.state_.notices(), kTargetLimitNotice, kMsgExclamation, 4000);
}

void AnalysisSession::showStartDiameter(int diameter)
{
    tell([diameter](AnalysisObserver& o) { o.startDiameterShown(diameter); });
}

void AnalysisSession::whitePicked(ColorValue colour)
{
    tell([colour](AnalysisObserver& o) { o.whitePicked(colour); });
}

void AnalysisSession::clearTargets()
{
    {
        // The removal runs inside one TargetEditor::Step, and observers are told only after the
        // step's scope has ended.
        TargetEditor::Step step(editor_);
        editor_.RemoveAllTargets();
    }
    tell([](AnalysisObserver& o) { o.targetsCleared(); });
}

AnalysisSession::AddedTargets AnalysisSession::addTargets(const std::vector<Point>& points)
{
    AddedTargets result;
    {
        TargetEditor::Step step(editor_);
        const TargetTable& table = editor_.table();
        // A point counts as already there when a visible target's centre lies within half a pixel
        // of it on both axes. Example: a centre at (10.3, 20) matches the point (10, 20).
        auto standsThere = [&table](const Point& p) {
            for (int slot = 1; slot <= table.slotCount(); ++slot) {
                if (!table.isVisible(slot))
                    continue;
                const TargetSlot& s = table.slot(slot);
                if (std::abs(s.centreX() - p.x) < 0.5 && std::abs(s.centreY() - p.y) < 0.5)
                    return true;
            }
            return false;
        };
        for (const Point& p : points) {
            if (standsThere(p)) {
                ++result.alreadyThere;
                continue;
            }
            // Points past the table's room are counted in noRoom, and the loop goes on so every
            // point is counted.
            if (!table.canInsert()) {
                ++result.noRoom;
                continue;
            }
            editor_.AddTarget(p.x, p.y);
            // The colour is sampled at slot state_.TargetSlots, read after AddTarget has run.
            editor_.SampleTargetColour(state_.TargetSlots, true);
            ++result.added;
        }
    }
    const int added = result.added;
    // Observers hear only the added count, after the step has closed.
    tell([added](AnalysisObserver& o) { o.targetsTransferred(added); });
    return result;
}

void AnalysisSession::chooseZoomLevel(int level)
{
    state_.ZoomLevel = level;
    tell([level](AnalysisObserver& o) { o.zoomLevelChosen(level); });
}

void AnalysisSession::saveSetupFile(int mode, const std::string& file)
{
    tell([mode, &file](AnalysisObserver& o) { o.setupFileSaving(mode, file); });
}

bool AnalysisSession::openSetupFile(int mode, const std::string& file)
{
    // An unreadable sort-method file shows a notice and returns false, with no observer told. A
    // readable one tells observers before the auto-detect part of the same file is read. An
    // auto-detect file is only read, and no observer is told. Any other mode only tells observers
    // and returns true.
    switch (mode) {
    case kOpenSortMethod:
        if (!ReadSortSetupFile(file)) {
            ShowNotice(state_.notices(), "File does not exist. Please select new file", kMsgCritical, 1000);
            return false;
        }
        tell([mode, &file](AnalysisObserver& o) { o.setupFileOpening(mode, file); });
        ReadAutoDetectSetup(file, store());
        return true;
    case kOpenAutoDetect:
        ReadAutoDetectSetup(file, store());
        return true;
    default:
        tell([mode, &file](AnalysisObserver& o) { o.setupFileOpening(mode, file); });
        return true;
    }
}

void AnalysisSession::startAfresh()
{
    // Each type's mark-count list is reset to a single zero entry.
    for (auto& marks : state_.TypeMarkCount)
        marks.assign(1, 0);
    ResetTargetArrays(state_);
    state_.WhiteBalanceValues.fill(0);
    // Observers are not told of this reset.
    hasResults_ = false;
}

void AnalysisSession::dropReaders()
{
    // Both reader lists are replaced by default-constructed ones.
    state_.leftReaders = LeftReaders();
    state_.rightReaders = RightReaders();
}

} // namespace tintara

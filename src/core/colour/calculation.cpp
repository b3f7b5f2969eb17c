/*
 * Runs the colour-type count. CheckCalculation decides whether a run may start. CountCalculation
 * assigns the type halves when the method has them, then CountTypes tests every target against
 * each of the six type ranges and CountUnclassified finds the targets no range accepts; both
 * append marks. Marks take numbered squares from fresh copies of the map colours. A failure is
 * caught into the result and reported later through ReportCalculationFailure, and the state's
 * counts are updated either way.
 */
#include "core/colour/calculation.h"

#include "core/colour/colour_measures.h"
#include "core/colour/sort_methods.h"
#include "core/colour/target_records.h"
#include "core/base/notices.h"

#include <exception>

namespace tintara {

namespace {

// An unset sampled colour counts as the white target colour in both counting passes.
ColorValue targetColour(ColorValue sampled) { return sampled == kUnsetColor ? kWhiteTarget : sampled; }

} // namespace

int TakeSquareOfColour(ColorValue colour, std::vector<ColorValue>& mapCopy)
{
    // Example: map {5, 7, 5} and colour 5 returns 1 and leaves {0, 7, 5}; a second call returns 3
    // and a third returns 0. This keeps two marks of one colour off the same square.
    for (size_t i = 0; i < mapCopy.size(); ++i) {
        if (mapCopy[i] == colour) {
            mapCopy[i] = 0;
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

int CountUnclassified(const CalculationInput& in, const std::array<TypeRange, 6>& ranges,
                      const std::vector<std::string>& records, const std::vector<ColorValue>& mapColors,
                      std::vector<CalcMark>& marks)
{
    RecordPool pool(records);
    std::vector<ColorValue> mapCopy = mapColors;
    // Methods 3 to 5 pair targets with records by slot order; the other methods look a record up
    // by colour.
    const bool byPosition = in.method >= 3 && in.method <= 5;
    int count = 0;
    int position = 0;
    for (size_t t = 0; t < in.targets.size(); ++t) {
        const CalcTarget& target = in.targets[t];
        const ColorValue colour = targetColour(target.colour);
        int index = -1;
        if (byPosition) {
            // position advances for every target, so target t meets record t; if that record is
            // used up, the target has none.
            if (position < pool.size() && !pool.used(position))
                index = position;
        } else {
            index = pool.findByColour(colour);
        }
        ++position;
        bool classified = false;
        if (index >= 0) {
            for (const TypeRange& range : ranges) {
                if (TypeAccepts(in.method, range, pool, index, colour)) {
                    classified = true;
                    break;
                }
            }
        }
        if (classified) {
            // Only method 1 uses up a record that a type accepted.
            if (in.method == 1)
                pool.useUp(index);
            continue;
        }
        // A target without a record (a black one is never recorded) is unclassified as well.
        const ColorValue markColour =
            index >= 0 ? static_cast<ColorValue>(RecordNumber(pool.record(index), 1)) : colour;
        if (index >= 0)
            pool.useUp(index);
        ++count;
        marks.push_back({kUnclassifiedIndex, count, target.left, target.top, in.diameter, markColour,
                         TakeSquareOfColour(markColour, mapCopy), static_cast<int>(t)});
    }
    return count;
}

void CountTypes(const CalculationInput& in, const std::vector<std::string>& records,
                const std::vector<ColorValue>& mapColors, LeftReaders& min, RightReaders& max,
                CalculationResult& result)
{
    RecordPool pool(records);
    result.total = 0;
    for (int i = 0; i < 6; ++i) {
        // Each type gets its own copy of the map colours, so a target taken by two types takes a
        // square in each. Marks are numbered from 1 within each type.
        const TypeRange range = ComputeTypeRange(in.method, i + 1, in.readers, min, max);
        std::vector<ColorValue> mapCopy = mapColors;
        int count = 0;
        for (size_t t = 0; t < in.targets.size(); ++t) {
            const CalcTarget& target = in.targets[t];
            const ColorValue colour = targetColour(target.colour);
            if (!TargetInType(in.method, range, colour, pool))
                continue;
            ++count;
            result.marks.push_back({i, count, target.left, target.top, in.diameter, colour,
                                    TakeSquareOfColour(colour, mapCopy), static_cast<int>(t)});
        }
        result.counts[static_cast<size_t>(i)] = count;
        // total sums all six types here; CountCalculation takes the unchecked ones off afterwards.
        result.total += count;
    }
    // With the unclassified box unchecked, counts[6] is left as it was.
    if (in.visible[kUnclassifiedIndex]) {
        const std::array<TypeRange, 6> ranges = ComputeTypeRanges(in.method, in.readers, min, max);
        result.counts[kUnclassifiedIndex] = CountUnclassified(in, ranges, records, mapColors, result.marks);
    }
}

void ApplyUnclassifiedSuffix(CalculationResult& result, int liveTargets)
{
    // Uses the total of all six types, before unchecked types are taken off. Example: 10 targets,
    // 2 unclassified, and 9 type counts (one target in two types) give -1.
    result.difference = liveTargets - result.counts[kUnclassifiedIndex] - result.total;
}

std::string UnclassifiedCaption(long long count, long long difference)
{
    std::string caption = intText(count);
    // A difference of 0 shows the bare count.
    if (difference != 0)
        caption += " (" + intText(difference) + ")";
    return caption;
}

std::array<std::string, 7> CountCaptions(const std::array<int, 7>& counts, int difference)
{
    std::array<std::string, 7> captions;
    for (size_t i = 0; i < 6; ++i)
        captions[i] = intText(counts[i]);
    captions[kUnclassifiedIndex] = UnclassifiedCaption(counts[kUnclassifiedIndex], difference);
    return captions;
}

CalculationCheck CheckCalculation(const CalculationInput& in, AppState& state)
{
    // Readers are checked before the method, and the second reader check runs only when the first
    // raised nothing, so the user gets one notice at a time.
    if (WarnIfReaderMissing(state.notices(), in.readers) || NoReadersDefined(state.notices(), true, in.method, in.readers, state.leftReaders))
        return CalculationCheck::ReadersNotFit;
    if (in.method == 0) {
        ShowNotice(state.notices(), "Please select sort method and repeat action.", kMsgInformation, 4000);
        return CalculationCheck::NoMethod;
    }
    return CalculationCheck::Ready;
}

CalculationFailure CalculationFailureOf(const std::exception& e)
{
    // A ColourMathError keeps its own error number; any other exception is reported as an invalid
    // procedure call with its text.
    if (const auto* math = dynamic_cast<const ColourMathError*>(&e))
        return {math->number(), math->what()};
    return {kErrInvalidProcedureCall, e.what()};
}

void CountCalculation(const CalculationInput& in, AppState& state, CalculationResult& result)
{
    try {
        // Halves are assigned before counting; a throw there leaves balanceBorder at -1 and no
        // counts taken.
        if (methodHasHalves(in.method)) {
            const double border = BalanceBorder(in.method, state.store());
            result.balanceBorder = AssignTypeHalves(state.notices(), false, in.method, in.readers, border, state.leftReaders,
                                                    state.rightReaders);
        }
        CountTypes(in, state.TargetRecords, state.MapColors, state.leftReaders, state.rightReaders, result);
        // Must come before the loop below, which lowers total.
        ApplyUnclassifiedSuffix(result, in.liveTargets);
        for (int i = 0; i < 6; ++i)
            if (!in.visible[static_cast<size_t>(i)])
                result.total -= result.counts[static_cast<size_t>(i)];
        result.completed = true;
    } catch (const std::exception& e) {
        result.failure = CalculationFailureOf(e);
    }
    // Outside the try, so the state takes the counts so far even after a failure.
    state.TypeCounts = result.counts;
    state.CountDifference = result.difference;
}

void ReportCalculationFailure(NoticeService& notices, const CalculationResult& result)
{
    // A number of 0 means nothing stopped the calculation.
    if (result.failure.number != 0)
        ReportError(notices, "frmCalculate", "cmdOkRGB_Click", result.failure.number, result.failure.description);
}

} // namespace tintara

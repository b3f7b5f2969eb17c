/*
 * Decides which of the six colour types a target belongs to under each sort method.
 * ComputeTypeRange turns a type's two border readers and its stored left and right reader values
 * into a TypeRange of bounds. TypeAccepts tests a target's record against it, either by parsing
 * the record text or through a RecordPool that caches parsed measures per record. TargetInType
 * finds a target's record in the pool and, for most methods, marks it used so that one record
 * counts once. The remaining functions check readers and assign each type to a half before
 * classifying, reporting problems through the notice service.
 */
#include "core/colour/colour_types.h"

#include "core/colour/colour_measures.h"
#include "core/colour/reader_lookup.h"
#include "core/colour/sort_methods.h"
#include "core/colour/target_records.h"
#include "core/base/notices.h"

#include <algorithm>
#include <exception>

namespace tintara {

namespace {

// Method 3 picks red, 4 green and every other method blue; black throws ColourMathError.
double channelShare(int method, const ResolvedColor& c)
{
    switch (method) {
    case 3: return RedShare(c.R, c.G, c.B);
    case 4: return GreenShare(c.R, c.G, c.B);
    default: return BlueShare(c.R, c.G, c.B);
    }
}

// Both bounds are inclusive.
bool within(double low, double v, double high) { return normalisedLessEqual(low, v) && normalisedLessEqual(v, high); }

// The L of a record as it was written, before SeparateEqualValues separated it from an equal earlier
// value: the nudge only orders ties on the map and must never carry a value across a reader's
// bound, so the type tests take L from the record's own colour.
double recordLightness(const std::string& record)
{
    // Field 1 holds the colour as integer text.
    const ColorValue colour = static_cast<ColorValue>(leadingInteger(GetField(record, 1, kRecordSeparator)));
    return normalised(RGBToHSL(ColorToRGB(colour)).L);
}

template <typename T>
void ordered(T a, T b, T& low, T& high)
{
    // Lets a range be built whichever reader holds the larger value.
    low = std::min(a, b);
    high = std::max(a, b);
}

} // namespace

TypeRange ComputeTypeRange(int method, int type, const ReaderColours& readers, const LeftReaders& min,
                           const RightReaders& max)
{
    const std::string tag = methodTag(method);
    // type is 1-based; the reader arrays are indexed from 0.
    const size_t i = static_cast<size_t>(type - 1);
    TypeRange r;
    // low and high come from the stored reader values under this method's tag; methods 1 and 11 to
    // 13 test against them.
    ordered(normalised(parseReal(LeftReaderValue(min, tag, type))), normalised(parseReal(RightReaderValue(max, tag, type))), r.low,
            r.high);
    // Method 2 compares raw colour values, so its bounds are the reader colours themselves.
    ordered(readers.left[i], readers.right[i], r.lowColour, r.highColour);
    const ResolvedColor l = ColorToRGB(readers.left[i]);
    const ResolvedColor h = ColorToRGB(readers.right[i]);
    // Shares are computed only for methods 3 to 5, so a black reader throws only there.
    if (method >= 3 && method <= 5)
        ordered(normalised(channelShare(method, l)), normalised(channelShare(method, h)), r.shareLow, r.shareHigh);
    const HSL lh = RGBToHSL(l);
    const HSL rh = RGBToHSL(h);
    ordered(normalised(lh.S), normalised(rh.S), r.sLow, r.sHigh);
    ordered(normalised(lh.L), normalised(rh.L), r.lLow, r.lHigh);
    r.half = TypeHalf(min, tag, type);
    // One reader set is enough to mark the type defined; WarnIfReaderMissing is what catches a
    // half-set pair.
    r.defined = readers.left[i] != kUnsetColor || readers.right[i] != kUnsetColor;
    return r;
}

std::array<TypeRange, 6> ComputeTypeRanges(int method, const ReaderColours& readers, const LeftReaders& min,
                                           const RightReaders& max)
{
    std::array<TypeRange, 6> ranges{};
    for (int t = 1; t <= 6; ++t)
        ranges[static_cast<size_t>(t - 1)] = ComputeTypeRange(method, t, readers, min, max);
    return ranges;
}

bool TypeAccepts(int method, const TypeRange& range, const std::string& record, ColorValue colour)
{
    // The empty readers stand for white, whose measures (a third of each share, for one) would
    // otherwise catch targets in a type the window shows as empty.
    if (!range.defined)
        return false;
    switch (method) {
    // Field 0 holds the method's value, field 2 the saturation and field 5 the half; every method
    // except 1 and 3 to 5 also needs the half to match.
    case 1: return within(range.low, RecordNumber(record, 0), range.high);
    case 2:
        return range.lowColour <= colour && colour <= range.highColour && range.half == RecordNumber(record, 5);
    case 3:
    case 4:
    case 5: return within(range.shareLow, RecordNumber(record, 0), range.shareHigh);
    case 8: return within(range.sLow, RecordNumber(record, 2), range.sHigh) && range.half == RecordNumber(record, 5);
    case 9: return within(range.lLow, recordLightness(record), range.lHigh) && range.half == RecordNumber(record, 5);
    case 11:
    case 12:
    case 13: return within(range.low, recordLightness(record), range.high) && range.half == RecordNumber(record, 5);
    // Any other method accepts nothing.
    default: return false;
    }
}

bool TypeAccepts(int method, const TypeRange& range, const RecordPool& pool, int index, ColorValue colour)
{
    // As the test above: normalisedLessEqual compares the normalised values of both sides.
    const auto within = [](double low, double normalisedValue, double high) {
        // Pool measures are already normalised when cached, so only the bounds are normalised
        // here.
        return normalised(low) <= normalisedValue && normalisedValue <= normalised(high);
    };
    if (!range.defined)
        return false;
    switch (method) {
    case 1: return within(range.low, pool.value(index), range.high);
    case 2: return range.lowColour <= colour && colour <= range.highColour && range.half == pool.half(index);
    case 3:
    case 4:
    case 5: return within(range.shareLow, pool.value(index), range.shareHigh);
    case 8: return within(range.sLow, pool.saturation(index), range.sHigh) && range.half == pool.half(index);
    case 9: return within(range.lLow, pool.lightness(index), range.lHigh) && range.half == pool.half(index);
    case 11:
    case 12:
    case 13: return within(range.low, pool.lightness(index), range.high) && range.half == pool.half(index);
    default: return false;
    }
}

RecordPool::Measures& RecordPool::measures(int index) const
{
    // The cache is sized to the record list lazily, so a pool can be filled before any measure is
    // asked for.
    if (measures_.size() != records_.size())
        measures_.resize(records_.size());
    return measures_[static_cast<size_t>(index)];
}

double RecordPool::value(int index) const
{
    Measures& m = measures(index);
    // Each measure is parsed once and then served from the cache; the has flags tell a cached 0
    // apart from one not yet read.
    if (!m.hasValue) {
        m.value = normalised(RecordNumber(record(index), 0));
        m.hasValue = true;
    }
    return m.value;
}

double RecordPool::saturation(int index) const
{
    Measures& m = measures(index);
    if (!m.hasSaturation) {
        m.saturation = normalised(RecordNumber(record(index), 2));
        m.hasSaturation = true;
    }
    return m.saturation;
}

double RecordPool::half(int index) const
{
    Measures& m = measures(index);
    if (!m.hasHalf) {
        m.half = RecordNumber(record(index), 5);
        m.hasHalf = true;
    }
    return m.half;
}

double RecordPool::lightness(int index) const
{
    Measures& m = measures(index);
    if (!m.hasLightness) {
        m.lightness = normalised(recordLightness(record(index)));
        m.hasLightness = true;
    }
    return m.lightness;
}

int RecordPool::findByColour(ColorValue colour) const
{
    if (!byColourBuilt_) {
        // The colour index is built on the first lookup, grouping record indices by their field-1
        // text in record order.
        for (size_t i = 0; i < records_.size(); ++i)
            byColour_[GetField(records_[i], 1, kRecordSeparator)].indices.push_back(static_cast<int>(i));
        byColourBuilt_ = true;
    }
    // The key is intText of the colour, so it matches only records whose field 1 has the same text
    // form.
    const auto found = byColour_.find(intText(colour));
    if (found == byColour_.end())
        return -1;
    // A record once used up stays so: the ones passed over need not be looked at again.
    ColourRecords& records = found->second;
    // Example: indices {3, 7, 9} with 3 and 7 used move skipped to 2 and return 9.
    while (records.skipped < records.indices.size() && used_[static_cast<size_t>(records.indices[records.skipped])])
        ++records.skipped;
    return records.skipped < records.indices.size() ? records.indices[records.skipped] : -1;
}

int RecordPool::findBySaturation(ColorValue colour) const
{
    // Scans linearly for the first unused record whose saturation field equals the colour's S
    // exactly after normalising; nothing is cached.
    const double s = normalised(RGBToHSL(ColorToRGB(colour)).S);
    for (size_t i = 0; i < records_.size(); ++i)
        if (!used_[i] && normalised(RecordNumber(records_[i], 2)) == s)
            return static_cast<int>(i);
    return -1;
}

// Under methods 2 and 8 a record is never used up, so it can answer any number of targets.
bool methodUsesUpRecords(int method) { return method != 2 && method != 8; }

bool TargetInType(int method, const TypeRange& range, ColorValue colour, RecordPool& pool)
{
    // Method 8 matches records by saturation and every other method by colour text; a target with
    // no record, or one the range rejects, leaves the pool unchanged.
    const int index = method == 8 ? pool.findBySaturation(colour) : pool.findByColour(colour);
    if (index < 0 || !TypeAccepts(method, range, pool, index, colour))
        return false;
    if (methodUsesUpRecords(method))
        pool.useUp(index);
    return true;
}

bool WarnIfReaderMissing(NoticeService& notices, const ReaderColours& readers)
{
    // Only the first type with exactly one of its two readers set is reported; types with both or
    // neither set pass.
    for (int t = 1; t <= 6; ++t) {
        const bool leftEmpty = readers.left[static_cast<size_t>(t - 1)] == kUnsetColor;
        const bool rightEmpty = readers.right[static_cast<size_t>(t - 1)] == kUnsetColor;
        if (leftEmpty && !rightEmpty) {
            MsgBox(notices, "Not selected " + std::to_string(t) + " - Left border reader.", kMsgExclamation);
            return true;
        }
        if (!leftEmpty && rightEmpty) {
            MsgBox(notices, "Not selected " + std::to_string(t) + " - Right border reader.", kMsgExclamation);
            return true;
        }
    }
    return false;
}

int AssignTypeHalves(NoticeService& notices, bool noMessages, int method, const ReaderColours& readers, double border,
                     LeftReaders& min, RightReaders& max)
{
    // -1 means a warning was shown and no halves were set.
    if (!noMessages && WarnIfReaderMissing(notices, readers))
        return -1;
    const std::string tag = methodTag(method);
    int lastHalfOne = 0;
    for (int t = 1; t <= 6; ++t) {
        const ColorValue left = readers.left[static_cast<size_t>(t - 1)];
        // Types after the first empty left reader get no half at all.
        if (left == kUnsetColor)
            break;
        double a = 0, b = 0;
        // For methods without halves, a and b stay 0, so the type goes to half 1 whenever 0 is at
        // most border.
        if (methodHasHalves(method)) {
            const ResolvedColor l = ColorToRGB(left);
            const ResolvedColor r = ColorToRGB(readers.right[static_cast<size_t>(t - 1)]);
            a = SplitMeasure(method, l, RGBToHSL(l));
            b = SplitMeasure(method, r, RGBToHSL(r));
        }
        // Both readers must be at or below the border for half 1: with border 50, measures 30 and
        // 45 give half 1, while 40 and 60 give half 2.
        if (normalisedLessEqual(a, border) && normalisedLessEqual(b, border)) {
            SetTypeHalf(min, max, tag, t, 1);
            // The result is the 0-based index of the last type put in half 1, which is also 0 when
            // no type went there.
            lastHalfOne = t - 1;
        } else {
            SetTypeHalf(min, max, tag, t, 2);
        }
    }
    return lastHalfOne;
}

bool NoReadersDefined(NoticeService& notices, bool showMessage, int method, const ReaderColours& readers, const LeftReaders& min)
{
    const std::string tag = methodTag(method);
    for (int t = 1; t <= 6; ++t) {
        // A type counts as defined by a left reader colour or a nonzero stored left value; right
        // readers are not checked.
        if (readers.left[static_cast<size_t>(t - 1)] != kUnsetColor || parseReal(LeftReaderValue(min, tag, t)) != 0)
            return false;
    }
    if (showMessage)
        ShowNotice(notices, "Please select colours or load etalon file and repeat action.", kMsgInformation, 4000);
    return true;
}

bool ColourInOtherType(NoticeService& notices, ColorValue colour, int method, int currentType, const ReaderColours& readers, double border,
                          const std::vector<std::string>& records, LeftReaders& min, RightReaders& max)
{
    try {
        // Halves are reassigned silently first, which also updates min and max for the caller, so
        // the half tests below see the current readers.
        AssignTypeHalves(notices, true, method, readers, border, min, max);
        const std::string tag = methodTag(method);
        const std::string colourText = intText(colour);
        const auto found = std::find_if(records.begin(), records.end(), [&](const std::string& r) {
            return GetField(r, 1, kRecordSeparator) == colourText;
        });
        for (int t = 1; t <= 6; ++t) {
            // currentType is 0-based, unlike t.
            if (t - 1 == currentType)
                continue;
            const size_t i = static_cast<size_t>(t - 1);
            // Unset readers count as colour 0 in the method 2 range.
            const ColorValue a = readers.left[i] == kUnsetColor ? 0 : readers.left[i];
            const ColorValue b = readers.right[i] == kUnsetColor ? 0 : readers.right[i];
            double low = 0, high = 0;
            ordered(normalised(parseReal(LeftReaderValue(min, tag, t))), normalised(parseReal(RightReaderValue(max, tag, t))),
                    low, high);
            const int half = TypeHalf(min, tag, t);
            if (method >= 3 && method <= 5) {
                const ResolvedColor c = ColorToRGB(colour);
                const int channel = method == 3 ? c.R : (method == 4 ? c.G : c.B);
                // Methods 3 to 5 test the colour itself, not a record; a zero channel gives share
                // 0, which never matches and keeps black away from channelShare's division.
                const double share = channel == 0 ? 0.0 : normalised(channelShare(method, c));
                if (share != 0 && within(low, share, high))
                    return true;
                continue;
            }
            // The other methods need the colour's record; without one, no type matches.
            if (found == records.end())
                continue;
            const std::string& record = *found;
            bool pass = false;
            switch (method) {
            case 1: {
                const double v = RecordNumber(record, 0);
                // A value of 0 never counts as a match under method 1.
                pass = within(low, v, high) && v != 0;
                break;
            }
            case 2:
                pass = std::min(a, b) <= colour && colour <= std::max(a, b) && half == RecordNumber(record, 5);
                break;
            case 8: pass = within(low, RecordNumber(record, 2), high) && half == RecordNumber(record, 5); break;
            case 9:
            case 11:
            case 12:
            case 13: pass = within(low, recordLightness(record), high) && half == RecordNumber(record, 5); break;
            default: break;
            }
            if (pass)
                return true;
        }
        return false;
    } catch (const ColourMathError& e) {
        ReportError(notices, "frmColor", "SelectColorWasReader", e.number(), e.what());
    } catch (const std::exception& e) {
        ReportError(notices, "frmColor", "SelectColorWasReader", kErrInvalidProcedureCall, e.what());
    }
    return false;
}

} // namespace tintara

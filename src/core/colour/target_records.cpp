/*
 * Builds one text record and one value per target colour, then the ordered value list the map is
 * drawn from. BuildSortLists clears the lists, BuildTargetRecords appends a "~"-separated record
 * and its value for each usable colour, and OrderForMap fills SortedValues in the order the method
 * needs. Fields are addressed by 0-based index through GetField, RecordNumber and ReplaceField.
 * Sorting uses a quicksort with a fixed seed, so equal input always gives equal output.
 */
#include "core/colour/target_records.h"

#include "core/colour/colour_measures.h"
#include "core/colour/sort_methods.h"

#include <algorithm>
#include <random>

namespace tintara {

// n is 0-based and a separator code of 0 means code 35; GetField("a#b#c", 1, 0) gives "b", and a
// field past the last gives "".
std::string GetField(const std::string& text, int n, int separatorCode)
{
    if (n < 0)
        return "";
    const char sep = static_cast<char>(separatorCode == 0 ? 35 : separatorCode);
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const size_t pos = text.find(sep, start);
        if (pos == std::string::npos)
            return "";
        start = pos + 1;
    }
    const size_t end = text.find(sep, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

double RecordNumber(const std::string& record, int n) { return parseReal(GetField(record, n, kRecordSeparator)); }

// With fewer than n + 1 fields the record comes back unchanged; ReplaceField("1~2~3", 1, "9", '~')
// gives "1~9~3".
std::string ReplaceField(const std::string& record, int n, const std::string& value, char separator)
{
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const size_t pos = record.find(separator, start);
        if (pos == std::string::npos)
            return record;
        start = pos + 1;
    }
    const size_t end = record.find(separator, start);
    std::string out = record.substr(0, start) + value;
    if (end != std::string::npos)
        out += record.substr(end);
    return out;
}

namespace {

// The random pivots only keep the sort fast on ordered input; equal values are indistinguishable
// doubles, so the sorted list does not depend on the pivots drawn. Each sort draws from its own
// generator, so sorts on several threads never share one.
void quickSortRange(std::vector<double>& list, int first, int last, std::minstd_rand& generator)
{
    // Each pass moves values below the pivot to the front and puts the pivot at store, its final
    // place.
    while (first < last) {
        std::uniform_int_distribution<int> pick(first, last);
        const int p = pick(generator);
        const double pivot = list[static_cast<size_t>(p)];
        std::swap(list[static_cast<size_t>(p)], list[static_cast<size_t>(last)]);
        int store = first;
        for (int i = first; i < last; ++i) {
            if (list[static_cast<size_t>(i)] < pivot)
                std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(store++)]);
        }
        std::swap(list[static_cast<size_t>(store)], list[static_cast<size_t>(last)]);
        // Recurse into the smaller side and loop on the larger, so the depth stays logarithmic.
        if (store - first < last - store) {
            quickSortRange(list, first, store - 1, generator);
            first = store + 1;
        } else {
            quickSortRange(list, store + 1, last, generator);
            last = store - 1;
        }
    }
}

} // namespace

void QuickSortDbl(std::vector<double>& list, int first, int last)
{
    // Bounds are clipped to the list; for an empty list last becomes -1 and nothing is sorted.
    if (first < 0)
        first = 0;
    if (last >= static_cast<int>(list.size()))
        last = static_cast<int>(list.size()) - 1;
    std::minstd_rand generator(20240601u);
    quickSortRange(list, first, last, generator);
}

void ReverseList(std::vector<double>& list) { std::reverse(list.begin(), list.end()); }

namespace {

std::string withDecimalComma(std::string text)
{
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

} // namespace

// Cost grows with the square of the record count, since each record is compared with every later
// one.
void SeparateEqualValues(std::vector<std::string>& records, int field)
{
    // Each record's field is read once and read again only when it is rewritten: reading it at
    // every comparison made this the largest cost of a picture's analysis (a few hundred targets
    // give tens of thousands of comparisons).
    std::vector<double> values(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        values[i] = normalised(RecordNumber(records[i], field));
    for (size_t b = 0; b < records.size(); ++b) {
        const double v = values[b];
        int d = 0;
        for (size_t e = b + 1; e < records.size(); ++e) {
            if (values[e] == v) {
                ++d;
                // The d-th later duplicate gets d times 1e-15 added: three records of 0.5 become
                // 0.5, 0.5 + 1e-15 and 0.5 + 2e-15, with the point written as a comma.
                records[e] = ReplaceField(records[e], field, withDecimalComma(formatReal(v + d * 0.000000000000001)));
                // The rewritten field is read back so later comparisons use what the record now
                // holds.
                values[e] = normalised(RecordNumber(records[e], field));
            }
        }
    }
}

void BuildTargetRecords(const std::vector<ColorValue>& targetColors, int method, double border, SortLists& lists,
                        const std::function<void()>& betweenTargets)
{
    const bool halves = methodHasHalves(method);
    for (ColorValue stored : targetColors) {
        if (betweenTargets)
            betweenTargets();
        // The stored colour is resolved first, so system colour values become plain RGB before the
        // checks below.
        ColorValue colour = ColorToRGB(stored).value;
        if (colour == kUnsetColor)
            colour = kWhiteTarget;
        // A colour of 0 gives no record and no value.
        if (colour == 0)
            continue;
        const ResolvedColor rgb = ColorToRGB(colour);
        const HSL hsl = RGBToHSL(rgb);
        const double value = RecordValue(method, colour, rgb, hsl, border);
        const double s = normalised(hsl.S);
        const double l = normalised(hsl.L);
        // ids are 1-based positions among kept records, so skipped colours leave no gap.
        const int id = static_cast<int>(lists.TargetRecords.size()) + 1;
        // Fields: 0 value, 1 colour, 2 S, 3 L, 4 id, then the half for methods with halves, then
        // value again, S plus L and "True".
        std::string record = formatReal(value) + "~" + intText(colour) + "~" + formatReal(s) + "~" + formatReal(l) +
                             "~" + intText(id);
        if (halves)
            record += "~" + intText(HalfOf(border, value));
        record += "~" + formatReal(value) + "~" + formatReal(SPlusL(hsl.S, hsl.L)) + "~True";
        lists.ParamValues.push_back(value);
        lists.TargetRecords.push_back(std::move(record));
    }
}

std::vector<double> SplitAndSortValues(const std::vector<std::string>& records, int sortField, int method, double border)
{
    // Each list starts with a 0.0 that, like any value of 0, is dropped when the lists are joined.
    std::vector<double> a{0.0};
    std::vector<double> b{0.0};
    for (const std::string& record : records) {
        const double key = RecordNumber(record, 0);
        (normalisedLess(key, border) ? a : b).push_back(RecordNumber(record, sortField));
    }
    QuickSortDbl(a, 0, static_cast<int>(a.size()) - 1);
    QuickSortDbl(b, 0, static_cast<int>(b.size()) - 1);
    // Method 8 reverses the first half; methods 2, 9, 11, 12 and 13 reverse the second.
    if (method == 8)
        ReverseList(a);
    else if (method == 2 || method == 9 || method == 11 || method == 12 || method == 13)
        ReverseList(b);
    std::vector<double> sorted;
    for (double v : a)
        if (v != 0)
            sorted.push_back(v);
    if (methodHasHalves(method))
        sorted.push_back(kHalfSeparator);
    for (double v : b)
        if (v != 0)
            sorted.push_back(v);
    return sorted;
}

void OrderForMap(int method, double border, SortLists& lists)
{
    // Methods 1, 3, 4 and 5 sort all values ascending; 2 orders by field 1, 8 by field 2, and 9
    // and 11 to 13 by field 3 after equal values are separated; any other method keeps build
    // order.
    switch (method) {
    case 1:
    case 3:
    case 4:
    case 5:
        lists.SortedValues = lists.ParamValues;
        QuickSortDbl(lists.SortedValues, 0, static_cast<int>(lists.SortedValues.size()) - 1);
        break;
    case 2: lists.SortedValues = SplitAndSortValues(lists.TargetRecords, 1, method, border); break;
    case 8: lists.SortedValues = SplitAndSortValues(lists.TargetRecords, 2, method, border); break;
    case 9:
    case 11:
    case 12:
    case 13:
        SeparateEqualValues(lists.TargetRecords, 3);
        lists.SortedValues = SplitAndSortValues(lists.TargetRecords, 3, method, border);
        break;
    default: lists.SortedValues = lists.ParamValues; break;
    }
}

void BuildSortLists(const std::vector<ColorValue>& targetColors, int method, double border, SortLists& lists,
                    const std::function<void()>& betweenTargets)
{
    lists.ParamValues.clear();
    lists.TargetRecords.clear();
    BuildTargetRecords(targetColors, method, border, lists, betweenTargets);
    OrderForMap(method, border, lists);
}

} // namespace tintara

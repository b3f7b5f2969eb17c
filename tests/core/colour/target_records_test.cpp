/*
 * These tests check the record helpers. GetField and ReplaceField split "~" text, QuickSortDbl
 * sorts an inclusive index range, and SeparateEqualValues nudges equal field values apart in list
 * order. BuildSortLists turns colours into target records, per-method values and a sorted map. For
 * halved methods the map is two groups divided by kHalfSeparator, each group sorted its own way,
 * and values of zero are left out of the map.
 */
#include "core/colour/colour_measures.h"
#include "core/colour/sort_methods.h"
#include "core/colour/target_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace tintara;

TEST(GetField, FieldsBySeparator)
{
    // A separator of 126 is "~" and 35 is "#", and 0 also splits on "#". A negative index, or an
    // index past the last field, gives "".
    const struct { const char* text; int n; int sep; const char* out; } cases[] = {
        {"a~b~c", 0, 126, "a"}, {"a~b~c", 2, 126, "c"}, {"a~b~c", 3, 126, ""}, {"a~~c", 1, 126, ""},
        {"x#y", 1, 0, "y"},     {"x#y", 0, 35, "x"},   {"", 0, 126, ""},      {"abc", 1, 126, ""},
        {"a~b", -1, 126, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetField(c.text, c.n, c.sep), c.out) << c.text << " " << c.n;
    EXPECT_EQ(ReplaceField("a~b~c", 1, "X"), "a~X~c");
    EXPECT_EQ(ReplaceField("a~b~c", 2, "X"), "a~b~X");
    // An index past the last field leaves the text unchanged.
    EXPECT_EQ(ReplaceField("a~b", 5, "X"), "a~b");
    // RecordNumber reads a comma as a decimal point: "0,25" gives 0.25.
    EXPECT_EQ(RecordNumber("0,25~7", 0), 0.25);
}

TEST(QuickSortDbl, SortsRangesAscending)
{
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> small(0, 5);
    // List sizes run from 0 to 39, so empty and one-element lists are covered. Values come from
    // six steps of 0.5 starting at -1, so duplicates are common.
    for (int round = 0; round < 50; ++round) {
        std::vector<double> list(static_cast<size_t>(round % 40));
        for (double& v : list)
            v = small(gen) * 0.5 - 1;
        std::vector<double> expected = list;
        std::sort(expected.begin(), expected.end());
        // Both bounds are inclusive, so an empty list passes -1 as its upper bound.
        QuickSortDbl(list, 0, static_cast<int>(list.size()) - 1);
        EXPECT_EQ(list, expected);
    }
    std::vector<double> part{9, 3, 2, 1, 0};
    // Only indices 1 to 3 are sorted; the first and last entries stay where they are.
    QuickSortDbl(part, 1, 3);
    EXPECT_EQ(part, (std::vector<double>{9, 1, 2, 3, 0}));
    ReverseList(part);
    EXPECT_EQ(part, (std::vector<double>{0, 3, 2, 1, 9}));
}

TEST(SeparateEqualValues, LaterDuplicatesGrowInListOrder)
{
    std::vector<std::string> records{"a~1~0.2~0.5~1", "b~2~0.2~0.3~2", "c~3~0.2~0.5~3", "d~4~0.2~0,5~4"};
    // Records a, c and d all read 0.5 in field 3 ("0,5" included). a keeps its text, and each
    // later twin gets one more 1e-15 step, written with a comma.
    SeparateEqualValues(records, 3);
    EXPECT_EQ(records[0], "a~1~0.2~0.5~1");
    EXPECT_EQ(records[1], "b~2~0.2~0.3~2");
    EXPECT_EQ(records[2], "c~3~0.2~0,500000000000001~3");
    EXPECT_EQ(records[3], "d~4~0.2~0,500000000000002~4");
    // Sorting by the field now gives the records' own order among the equal ones.
    std::vector<double> values;
    for (const auto& r : records)
        values.push_back(RecordNumber(r, 3));
    EXPECT_LT(values[0], values[2]);
    EXPECT_LT(values[2], values[3]);
}

namespace {

// The separation as it was first written: every comparison reads both fields again.
void separateEqualValuesByReading(std::vector<std::string>& records, int field)
{
    for (size_t b = 0; b < records.size(); ++b) {
        // Each record is compared with every later one. d counts the matches, so the k-th later
        // twin gets v + k * 1e-15.
        const double v = normalised(RecordNumber(records[b], field));
        int d = 0;
        for (size_t e = b + 1; e < records.size(); ++e) {
            // Later passes reread fields that earlier passes already rewrote, so a bumped value
            // can match again.
            if (normalised(RecordNumber(records[e], field)) == v) {
                ++d;
                std::string text = formatReal(v + d * 0.000000000000001);
                // The number is written with a comma, as in the records above.
                std::replace(text.begin(), text.end(), '.', ',');
                records[e] = ReplaceField(records[e], field, text);
            }
        }
    }
}

} // namespace

TEST(SeparateEqualValues, SameAsReadingEveryComparison)
{
    // Few distinct values, so most records have twins: small ones, whose separated values round
    // back onto their neighbours at 15 digits, large ones, records too short to hold the field,
    // and fields already written with a comma.
    std::mt19937 gen(11);
    const std::vector<std::string> fields = {"0.5", "0,5", "0.05", "0.0005", "7", "123456789.5", "0", "", "x",
                                             "0.500000000000001", "1E-16"};
    std::uniform_int_distribution<size_t> pick(0, fields.size() - 1);
    std::uniform_int_distribution<int> shortOne(0, 9);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::string> records;
        // Each round holds round * 7 records, from 0 up to 273, and about one in ten is too short
        // to hold field 3.
        for (int i = 0; i < round * 7; ++i)
            records.push_back(shortOne(gen) == 0 ? "1~2" : "v~" + std::to_string(i) + "~0.1~" + fields[pick(gen)] + "~" + std::to_string(i + 1));
        std::vector<std::string> expected = records;
        separateEqualValuesByReading(expected, 3);
        SeparateEqualValues(records, 3);
        ASSERT_EQ(records, expected) << "round " << round;
    }
}

TEST(TargetRecords, FieldLayoutWithAndWithoutHalves)
{
    SortLists lists;
    const ColorValue orange = rgbColor(255, 51, 0);
    BuildSortLists({orange, 0, kUnsetColor}, 9, 0.5, lists);
    ASSERT_EQ(lists.TargetRecords.size(), 2u); // black is left out
    // The orange lies below the border 0.5, so its record closes with nine fields ending "True".
    EXPECT_EQ(lists.TargetRecords[0], "0.2~" + intText(orange) + "~1~0.5~1~1~0.2~1.5~True");
    const HSL nearWhite = RGBToHSL(254, 255, 255);
    // The unset colour is recorded as 16777214, with the HSL of 254, 255, 255.
    EXPECT_EQ(lists.TargetRecords[1], "3~16777214~" + formatReal(nearWhite.S) + "~" + formatReal(nearWhite.L) +
                                          "~2~2~3~" + formatReal(nearWhite.S + nearWhite.L) + "~True");

    // Method 3 has no halves, and its records hold eight fields, not nine. ParamValues gets the
    // method's value, the red 50.
    BuildSortLists({rgbColor(50, 25, 25)}, 3, 0, lists);
    const HSL hsl = RGBToHSL(50, 25, 25);
    EXPECT_EQ(lists.TargetRecords[0], "50~" + intText(rgbColor(50, 25, 25)) + "~" + formatReal(hsl.S) + "~" +
                                          formatReal(hsl.L) + "~1~50~" + formatReal(hsl.S + hsl.L) + "~True");
    EXPECT_EQ(lists.ParamValues, (std::vector<double>{50}));
}

TEST(TargetRecords, UndefinedValueStopsAndKeepsEarlierRecords)
{
    SortLists lists;
    // Method 13 throws on the second colour. The record built for the first colour stays in
    // TargetRecords.
    EXPECT_THROW(BuildSortLists({rgbColor(0, 0, 10), rgbColor(10, 10, 0), rgbColor(0, 0, 20)}, 13, 0, lists),
                 ColourMathError);
    EXPECT_EQ(lists.TargetRecords.size(), 1u);
}

TEST(MapOrder, HalvesAreSortedEachTheirOwnWay)
{
    // H of the colours: 0.2, 0.5 (on the border), 0.4, 2 (green).
    const std::vector<ColorValue> colours{rgbColor(255, 51, 0), rgbColor(254, 127, 0), rgbColor(255, 102, 0),
                                          rgbColor(0, 200, 0)};
    SortLists lists;
    BuildSortLists(colours, 2, 0.5, lists);
    // Group A (below 0.5) by colour value ascending, group B descending.
    const auto v = [&](size_t i) { return static_cast<double>(colours[i]); };
    // v(1) lies on the border, so it goes to group B. Group B is descending, so it comes after
    // green's value.
    EXPECT_EQ(lists.SortedValues, (std::vector<double>{v(0), v(2), kHalfSeparator, v(3), v(1)}));

    BuildSortLists(colours, 9, 0.5, lists);
    const double l0 = normalised(RGBToHSL(255, 51, 0).L), l1 = normalised(RGBToHSL(254, 127, 0).L);
    const double l3 = normalised(RGBToHSL(0, 200, 0).L);
    // Orange 0.2 and 0.4 share L = 0.5: the later one is made unique.
    EXPECT_EQ(lists.SortedValues, (std::vector<double>{l0, 0.500000000000001, kHalfSeparator, l1, l3}));

    BuildSortLists(colours, 8, 0.5, lists); // group A descending S, group B ascending
    EXPECT_EQ(lists.SortedValues.size(), 5u);
    EXPECT_EQ(lists.SortedValues[2], kHalfSeparator);
}

TEST(MapOrder, ZeroSortValuesAreDropped)
{
    SortLists lists;
    // Greys have S = 0 and vanish from the map under H+S.
    BuildSortLists({rgbColor(100, 100, 100), rgbColor(255, 0, 0)}, 8, 0.5, lists);
    // The grey still gets a target record; only the map drops it.
    EXPECT_EQ(lists.TargetRecords.size(), 2u);
    // The separator is written even though group B is empty.
    EXPECT_EQ(lists.SortedValues, (std::vector<double>{1, kHalfSeparator}));

    BuildSortLists({rgbColor(255, 51, 0), rgbColor(255, 0, 51), rgbColor(0, 0, 255)}, 1, 0, lists);
    // Method 1 has no halves, so there is no separator, and blue's hue distance 4 sorts after both
    // 0.2 values.
    EXPECT_EQ(lists.SortedValues, (std::vector<double>{0.2, 0.2, 4}));
    BuildSortLists({rgbColor(0, 0, 255), rgbColor(255, 0, 0)}, 0, 0, lists);
    // Method 0 keeps the colour values in input order, unsorted.
    EXPECT_EQ(lists.SortedValues, (std::vector<double>{16711680, 255}));
}

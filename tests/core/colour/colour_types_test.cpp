#include "core/colour/calculation.h"
#include "core/colour/colour_measures.h"
#include "core/colour/target_records.h"

#include "core/colour/colour_fixture.h"

#include <random>

using namespace tintara;
using tintara::testkit::ColourModelTest;

namespace {

const ColorValue kOrange02 = rgbColor(255, 51, 0);  // H 0.2, L 0.5
const ColorValue kOrange05 = rgbColor(254, 127, 0); // H 0.5, L 254/510
const ColorValue kRed = rgbColor(255, 0, 0);
const ColorValue kGreen = rgbColor(0, 255, 0);

} // namespace

class TypeTest : public ColourModelTest {
protected:
    // Builds the records as a calculation would see them and runs the counting.
    CalculationResult count(int method, const std::vector<ColorValue>& colours, bool countUnclassified = true)
    {
        SortLists lists;
        BuildSortLists(colours, method, border(method), lists);
        if (methodHasHalves(method))
            AssignTypeHalves(notices, true, method, readers, border(method), state.leftReaders, state.rightReaders);
        CalculationInput in;
        in.method = method;
        in.readers = readers;
        in.diameter = 12;
        in.liveTargets = static_cast<int>(colours.size());
        in.visible[kUnclassifiedIndex] = countUnclassified;
        for (size_t i = 0; i < colours.size(); ++i)
            in.targets.push_back({10.0 * static_cast<double>(i), 5, colours[i]});
        CalculationResult result;
        CountTypes(in, lists.TargetRecords, std::vector<ColorValue>(colours.begin(), colours.end()), state.leftReaders,
                   state.rightReaders, result);
        ApplyUnclassifiedSuffix(result, in.liveTargets);
        return result;
    }
};

TEST_F(TypeTest, BorderTouchedFromBelowIsHalfOneButATargetOnItIsHalfTwo)
{
    setBorder(9, "0.5");
    setReaders(9, 1, kOrange02, kOrange05);
    const int marker = AssignTypeHalves(notices, false, 9, readers, 0.5, state.leftReaders, state.rightReaders);
    EXPECT_EQ(TypeHalf(state.leftReaders, "ind9", 1), 1);
    EXPECT_EQ(marker, 0);

    // The reader colour itself, as a target, lies in half 2 and so outside type 1.
    const CalculationResult r = count(9, {kOrange02, kOrange05});
    EXPECT_EQ(r.counts[0], 1);
    EXPECT_EQ(r.counts[6], 1);
}

TEST_F(TypeTest, HalvesStopAtTheFirstTypeWithoutLeftReader)
{
    setBorder(2, "1");
    setReaders(2, 1, kRed, kOrange05);   // H 0 and 0.5: half 1
    setReaders(2, 2, kGreen, kGreen);    // H 2: half 2
    setReaders(2, 4, kRed, kRed);        // after the gap: untouched
    SetTypeHalf(state.leftReaders, state.rightReaders, "ind2", 4, 2);
    const int marker = AssignTypeHalves(notices, true, 2, readers, 1, state.leftReaders, state.rightReaders);
    EXPECT_EQ(TypeHalf(state.leftReaders, "ind2", 1), 1);
    EXPECT_EQ(TypeHalf(state.leftReaders, "ind2", 2), 2);
    EXPECT_EQ(state.rightReaders.Item(8).borderHalf, 2);
    EXPECT_EQ(TypeHalf(state.leftReaders, "ind2", 4), 2);
    EXPECT_EQ(marker, 0);
}

TEST_F(TypeTest, HalfDefinedTypeStopsWithAWarning)
{
    readers.left[2] = kRed;
    EXPECT_TRUE(WarnIfReaderMissing(notices, readers));
    ASSERT_EQ(notices.messages.size(), 1u);
    EXPECT_EQ(notices.messages[0].prompt, "Not selected 3 - Right border reader.");
    readers.left[2] = kUnsetColor;
    readers.right[4] = kRed;
    EXPECT_TRUE(WarnIfReaderMissing(notices, readers));
    EXPECT_EQ(notices.messages[1].prompt, "Not selected 5 - Left border reader.");
    SetTypeHalf(state.leftReaders, state.rightReaders, "ind9", 1, 2);
    EXPECT_EQ(AssignTypeHalves(notices, false, 9, readers, 0, state.leftReaders, state.rightReaders), -1); // no border
    EXPECT_EQ(TypeHalf(state.leftReaders, "ind9", 1), 2); // nothing changed
    readers.right[4] = kUnsetColor;
    EXPECT_FALSE(WarnIfReaderMissing(notices, readers));
}

TEST_F(TypeTest, ColourValueRangeUnderHPlusRGBCountsOverlapsTwice)
{
    // Red (255) to green (65280) takes every colour value in between, whatever its hue.
    setReaders(2, 1, kRed, kGreen);
    setReaders(2, 2, rgbColor(0, 100, 0), rgbColor(0, 200, 0));
    const CalculationResult r = count(2, {rgbColor(0, 150, 0)});
    EXPECT_EQ(r.counts[0], 1);
    EXPECT_EQ(r.counts[1], 1);
    EXPECT_EQ(r.total, 2);
    EXPECT_EQ(r.counts[6], 0);
    EXPECT_EQ(r.difference, -1);
    EXPECT_EQ(CountCaptions(r.counts, r.difference)[6], "0 (-1)");
}

TEST_F(TypeTest, UsedUpRecordsCountOnceForTheLowerType)
{
    setBorder(9, "3");
    setReaders(9, 1, rgbColor(0, 0, 255), rgbColor(0, 0, 200));
    setReaders(9, 2, rgbColor(0, 0, 250), rgbColor(0, 0, 100));
    const ColorValue target = rgbColor(0, 0, 220);
    // Two targets of the same colour are two records; each is used up on its own.
    const CalculationResult r = count(9, {target, target});
    EXPECT_EQ(r.counts[0], 2);
    EXPECT_EQ(r.counts[1], 0);
    EXPECT_EQ(r.counts[6], 0);
}

TEST_F(TypeTest, EmptyTypesUnderHPlusSTakeNoGreys)
{
    setBorder(8, "4.5"); // every colour in half 1
    setReaders(8, 1, kRed, kRed);
    // Types 2..6 are empty: their ranges would be those of white, S = 0, which every grey has;
    // a type the window shows without readers must not count it.
    const CalculationResult r = count(8, {rgbColor(90, 90, 90), kRed});
    EXPECT_EQ(r.counts[0], 1);
    for (size_t type = 1; type < 6; ++type)
        EXPECT_EQ(r.counts[type], 0) << type;
    EXPECT_EQ(r.counts[6], 1);
}

TEST_F(TypeTest, UnclassifiedNotCountedShowsTheMissingTargets)
{
    setReaders(3, 1, rgbColor(200, 0, 0), rgbColor(150, 50, 0));
    const ColorValue blue = rgbColor(0, 0, 90);
    const std::vector<ColorValue> colours{blue, blue, blue, blue, rgbColor(180, 20, 0)};
    const CalculationResult r = count(3, colours, false);
    EXPECT_EQ(r.counts[0], 1);
    EXPECT_EQ(r.counts[6], 0);
    EXPECT_EQ(r.difference, 4);
    EXPECT_EQ(CountCaptions(r.counts, r.difference)[6], "0 (4)");
}

TEST_F(TypeTest, BlackReaderUnderAShareMethodIsADivisionError)
{
    readers.left[0] = 0;
    readers.right[0] = kRed;
    EXPECT_THROW(ComputeTypeRange(4, 1, readers, state.leftReaders, state.rightReaders), ColourMathError);
}

TEST_F(TypeTest, ColourInOtherTypeSkipsTheCurrentType)
{
    setBorder(9, "3");
    setReaders(9, 1, rgbColor(0, 0, 255), rgbColor(0, 0, 200));
    SortLists lists;
    const ColorValue picked = rgbColor(0, 0, 220);
    BuildSortLists({picked, kRed}, 9, 3, lists);
    EXPECT_TRUE(ColourInOtherType(notices, picked, 9, 1, readers, 3, lists.TargetRecords, state.leftReaders,
                                     state.rightReaders));
    EXPECT_FALSE(ColourInOtherType(notices, picked, 9, 0, readers, 3, lists.TargetRecords, state.leftReaders,
                                      state.rightReaders));
    EXPECT_FALSE(ColourInOtherType(notices, kRed, 9, 1, readers, 3, lists.TargetRecords, state.leftReaders,
                                      state.rightReaders));

    // Share methods need no record; a zero share never counts.
    setReaders(3, 2, rgbColor(200, 0, 0), rgbColor(100, 100, 0));
    EXPECT_TRUE(ColourInOtherType(notices, rgbColor(150, 50, 0), 3, 0, readers, 0, {}, state.leftReaders,
                                     state.rightReaders));
    EXPECT_FALSE(ColourInOtherType(notices, rgbColor(0, 50, 0), 3, 0, readers, 0, {}, state.leftReaders,
                                      state.rightReaders));
    EXPECT_TRUE(notices.errors.empty());
}

TEST_F(TypeTest, NoReadersDefinedAsksForColours)
{
    EXPECT_TRUE(NoReadersDefined(notices, false, 9, readers, state.leftReaders));
    EXPECT_TRUE(notices.notices.empty());
    EXPECT_TRUE(NoReadersDefined(notices, true, 9, readers, state.leftReaders));
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].prompt, "Please select colours or load etalon file and repeat action.");
    SetLeftReaderValue(state.leftReaders, "ind9", 4, 0.25); // a value from a setup file is enough
    EXPECT_FALSE(NoReadersDefined(notices, true, 9, readers, state.leftReaders));
}

TEST_F(TypeTest, AReadersOwnTargetStaysInItsTypeWhenAnEarlierTargetHasTheSameL)
{
    // Two colours with the same L (250/510). The later one is the type's right reader; on the map
    // its L is nudged past the earlier one's, but it must still lie inside its own reader's range.
    const ColorValue first = rgbColor(200, 100, 50);
    const ColorValue reader = rgbColor(150, 120, 100);
    for (int method : {9, 11, 12, 13}) {
        SCOPED_TRACE(method);
        setBorder(method, "1000"); // one half for every colour and type
        setReaders(method, 1, rgbColor(100, 50, 20), reader);
        SortLists lists;
        BuildSortLists({first, reader}, method, border(method), lists);
        ASSERT_NE(GetField(lists.TargetRecords[1], 3, kRecordSeparator), GetField(lists.TargetRecords[0], 3, kRecordSeparator));

        const CalculationResult r = count(method, {first, reader});
        EXPECT_EQ(r.counts[0], 2);
        EXPECT_EQ(r.counts[6], 0);
    }
}

// The colour lookup of a record pool answers what reading the records in order answers: the
// first record not used up whose colour field is the colour's text, while records are used up
// in any order (as the unclassified count does by position), colours repeat, and fields hold
// texts that are not plain numbers.
TEST(RecordPoolLookup, FindsWhatAPlainSearchFinds)
{
    std::mt19937 rng(31);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 40; ++round) {
        std::vector<std::string> records;
        const int colours = 1 + pick(12);
        for (int i = pick(60); i > 0; --i) {
            const int c = pick(colours);
            const std::string field = c == 0 ? "0012" : c == 1 ? "" : c == 2 ? "7 " : std::to_string(c * 1000);
            records.push_back("0.5~" + field + (pick(5) == 0 ? "" : "~0.25~0.5~1~1~0.5~0.75~True"));
        }
        RecordPool pool(records);
        std::vector<bool> used(records.size(), false);
        for (int step = 0; step < 200; ++step) {
            const int c = pick(colours + 2);
            const ColorValue colour = c == 0 ? 12 : c == 1 ? 0 : c == 2 ? 7 : c * 1000;
            int expected = -1;
            for (size_t i = 0; i < records.size() && expected < 0; ++i)
                if (!used[i] && GetField(records[i], 1, kRecordSeparator) == std::to_string(colour))
                    expected = static_cast<int>(i);
            ASSERT_EQ(pool.findByColour(colour), expected) << "round " << round << " step " << step;
            int useUp = pick(3) == 0 && !records.empty() ? pick(static_cast<int>(records.size())) : expected;
            if (useUp >= 0 && pick(4) != 0) {
                pool.useUp(useUp);
                used[static_cast<size_t>(useUp)] = true;
            }
        }
    }
}

// The type test over a record pool, which reads each record's numbers once, answers what the test
// of the record's text answers, for every method, on records as the analysis builds them (with
// equal lightness values separated), hand-made ones with missing or odd fields, and ranges with
// bounds that are not normalised values, asked repeatedly in any order.
TEST(RecordPoolTypeTest, AnswersAsTheRecordText)
{
    std::mt19937 rng(47);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto colour = [&] { return pick(8) == 0 ? kUnsetColor : rgbColor(pick(256), pick(256), pick(256)); };
    const double odd[] = {0, 0.5, 0.1 + 0.2, 1.0 / 3, 2, -1, 1e-300, 0.333333333333333};
    for (int method : {1, 2, 3, 4, 5, 8, 9, 11, 12, 13}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<ColorValue> colours;
            for (int i = pick(40); i > 0; --i)
                colours.push_back(colour());
            SortLists lists;
            try {
                BuildSortLists(colours, method, 0.5, lists);
            } catch (const ColourMathError&) {
                // A colour the method has no value for ends the records where it stands.
            }
            std::vector<std::string> records = lists.TargetRecords;
            records.push_back("0,5~" + std::to_string(kOrange02) + "~0,25~0,5~1~2");
            records.push_back("x~y");
            std::vector<TypeRange> ranges;
            for (int t = 0; t < 6; ++t) {
                TypeRange r;
                r.low = pick(2) ? odd[pick(8)] : pick(1000) / 999.0;
                r.high = r.low + pick(1000) / 500.0;
                r.shareLow = pick(1000) / 999.0, r.shareHigh = r.shareLow + pick(500) / 999.0;
                r.sLow = pick(1000) / 999.0, r.sHigh = r.sLow + pick(500) / 999.0;
                r.lLow = pick(2) ? odd[pick(8)] : pick(1000) / 999.0, r.lHigh = r.lLow + pick(500) / 999.0;
                r.lowColour = colour(), r.highColour = r.lowColour + pick(1 << 20);
                r.half = 1 + pick(2);
                r.defined = pick(6) != 0;
                ranges.push_back(r);
            }
            RecordPool pool(records);
            for (int ask = 0; ask < 200; ++ask) {
                const int index = pick(static_cast<int>(records.size()));
                const TypeRange& range = ranges[static_cast<size_t>(pick(6))];
                const ColorValue c = pick(3) ? static_cast<ColorValue>(RecordNumber(records[static_cast<size_t>(index)], 1)) : colour();
                ASSERT_EQ(TypeAccepts(method, range, pool, index, c), TypeAccepts(method, range, records[static_cast<size_t>(index)], c))
                    << "method " << method << " record " << records[static_cast<size_t>(index)];
            }
        }
    }
}

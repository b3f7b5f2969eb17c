/*
 * Checks the reader lists. InitReaderItems fills a left and a right list with 78 items, one for
 * each pair of tag ind1..ind13 and type 1..6, in the same order on both sides. The lookup
 * functions find an item by exact tag and type, hand values back as text, and keep the border half
 * equal on both sides. Underneath, ColourItemList is a keyed list reached by 1-based position or
 * by a case-insensitive key.
 */
#include "core/colour/reader_lookup.h"
#include "core/program/app_state.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {

// Each test starts from freshly filled lists.
class ReadersModel : public ::testing::Test {
protected:
    void SetUp() override { InitReaderItems(min, max); }
    LeftReaders min;
    RightReaders max;
};

} // namespace

TEST_F(ReadersModel, StartsWithSeventyEightEmptyItemsPerSideInTheSameOrder)
{
    ASSERT_EQ(min.Count(), 78);
    ASSERT_EQ(max.Count(), 78);
    // Position p belongs to tag ind((p-1)/6+1) and type (p-1)%6+1; for example p = 10 gives 9/6+1
    // = ind2 and 9%6+1 = 4.
    for (int p = 1; p <= 78; ++p) {
        const std::string tag = "ind" + std::to_string((p - 1) / 6 + 1);
        const int type = (p - 1) % 6 + 1;
        EXPECT_EQ(min.Item(p).methodTag, tag);
        EXPECT_EQ(min.Item(p).typeNumber, type);
        EXPECT_EQ(max.Item(p).methodTag, tag);
        EXPECT_EQ(max.Item(p).typeNumber, type);
        EXPECT_EQ(LeftReaderValue(min, tag, type), "0");
        EXPECT_EQ(RightReaderValue(max, tag, type), "0");
        EXPECT_EQ(TypeHalf(min, tag, type), 1);
    }
    InitReaderItems(min, max); // a second fill replaces, never appends
    EXPECT_EQ(min.Count(), 78);
}

TEST_F(ReadersModel, UnknownTagsFindNothingAndChangeNothing)
{
    // Tags must match exactly: a different case, a trailing space, an empty tag and numbers
    // outside 1..13 all miss, and each setter reports the miss by returning false.
    for (const std::string tag : {"ind0", "IND1", "ind14", "", "ind1 "}) {
        EXPECT_FALSE(SetLeftReaderValue(min, tag, 1, 5)) << tag;
        EXPECT_FALSE(SetRightReaderValue(max, tag, 1, 5)) << tag;
        EXPECT_FALSE(SetTypeHalf(min, max, tag, 1, 2)) << tag;
        ClearTypeReaders(min, max, tag, 1);
        EXPECT_EQ(LeftReaderValue(min, tag, 1), "0") << tag;
        EXPECT_EQ(RightReaderValue(max, tag, 1), "0") << tag;
        EXPECT_EQ(TypeHalf(min, tag, 1), 1) << tag;
    }
    // Types outside 1..6 miss the same way.
    EXPECT_FALSE(SetLeftReaderValue(min, "ind1", 7, 5));
    EXPECT_FALSE(SetLeftReaderValue(min, "ind1", 0, 5));
    // The failed calls changed nothing anywhere in the list.
    for (const ReaderItem& item : min) {
        EXPECT_EQ(item.readerValue, 0);
        EXPECT_EQ(item.borderHalf, 1);
    }
}

TEST_F(ReadersModel, ValuesLeaveAsFifteenDigitText)
{
    // 0.1 + 0.2 is stored as 0.30000000000000004, which rounds to 0.3 at fifteen significant
    // digits; 2/3 rounds its last kept digit up.
    EXPECT_TRUE(SetLeftReaderValue(min, "ind8", 3, 0.1 + 0.2));
    EXPECT_TRUE(SetRightReaderValue(max, "ind8", 3, 2.0 / 3));
    EXPECT_EQ(LeftReaderValue(min, "ind8", 3), "0.3");
    EXPECT_EQ(RightReaderValue(max, "ind8", 3), "0.666666666666667");
    EXPECT_TRUE(SetLeftReaderValue(min, "ind12", 6, -153));
    EXPECT_EQ(LeftReaderValue(min, "ind12", 6), "-153");
    EXPECT_EQ(RightReaderValue(max, "ind12", 6), "0"); // the sides are independent
}

TEST_F(ReadersModel, ClearTypeReadersResetsBothSidesOfOneTypeOnly)
{
    for (const char* tag : {"ind1", "ind2"}) {
        for (int t = 1; t <= 2; ++t) {
            SetLeftReaderValue(min, tag, t, 1.5);
            SetRightReaderValue(max, tag, t, 2.5);
            SetTypeHalf(min, max, tag, t, 2);
        }
    }
    // Position 7 is ind2 type 1, the cleared pair, so the right side's half is reset too; the
    // other three pairs keep their values.
    ClearTypeReaders(min, max, "ind2", 1);
    EXPECT_EQ(LeftReaderValue(min, "ind2", 1), "0");
    EXPECT_EQ(RightReaderValue(max, "ind2", 1), "0");
    EXPECT_EQ(TypeHalf(min, "ind2", 1), 1);
    EXPECT_EQ(max.Item(7).borderHalf, 1);
    EXPECT_EQ(LeftReaderValue(min, "ind2", 2), "1.5");
    EXPECT_EQ(RightReaderValue(max, "ind1", 1), "2.5");
    EXPECT_EQ(TypeHalf(min, "ind1", 1), 2);
}

TEST_F(ReadersModel, BorderHalfIsSetOnBothSides)
{
    // SetTypeHalf writes both lists, while TypeHalf reads the left one only.
    EXPECT_TRUE(SetTypeHalf(min, max, "ind11", 4, 2));
    EXPECT_EQ(TypeHalf(min, "ind11", 4), 2);
    // ind11 type 4 sits at (11-1)*6 + 4 = 64.
    const int position = 10 * 6 + 4;
    EXPECT_EQ(min.Item(position).borderHalf, 2);
    EXPECT_EQ(max.Item(position).borderHalf, 2);
    EXPECT_EQ(TypeHalf(min, "ind11", 5), 1);
}

TEST_F(ReadersModel, ListsOfAState)
{
    // The same functions work on the lists held by an AppState.
    AppState state;
    InitReaderItems(state.leftReaders, state.rightReaders);
    EXPECT_EQ(state.leftReaders.Count(), 78);
    EXPECT_TRUE(SetRightReaderValue(state.rightReaders, "ind5", 2, 42));
    EXPECT_EQ(RightReaderValue(state.rightReaders, "ind5", 2), "42");
    EXPECT_EQ(LeftReaderValue(state.leftReaders, "ind5", 2), "0");
    EXPECT_TRUE(SetTypeHalf(state.leftReaders, state.rightReaders, "ind5", 2, 2));
    EXPECT_EQ(TypeHalf(state.leftReaders, "ind5", 2), 2);
    ClearTypeReaders(state.leftReaders, state.rightReaders, "ind5", 2);
    EXPECT_EQ(RightReaderValue(state.rightReaders, "ind5", 2), "0");
    EXPECT_EQ(TypeHalf(state.leftReaders, "ind5", 2), 1);
}

TEST(ColourItemList, KeyedCollection)
{
    LeftReaders list;
    ReaderItem a;
    a.methodTag = "a";
    ReaderItem b;
    b.methodTag = "b";
    ReaderItem c;
    c.methodTag = "c";
    EXPECT_TRUE(list.Add(a, "First"));
    // A key is optional; b can be reached by position only.
    EXPECT_TRUE(list.Add(b));
    EXPECT_FALSE(list.Add(c, "FIRST")); // keys ignore case and are unique
    EXPECT_TRUE(list.Add(c, "third"));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Item("first").methodTag, "a");
    EXPECT_EQ(list.Item(3).methodTag, "c");
    EXPECT_TRUE(list.ItemExists("Third"));
    EXPECT_FALSE(list.ItemExists("second"));
    EXPECT_FALSE(list.ItemExists(0));
    EXPECT_FALSE(list.ItemExists(4));
    // Reading a missing position or key throws std::out_of_range, while ItemExists just returns
    // false.
    EXPECT_THROW(list.Item(4), std::out_of_range);
    EXPECT_THROW(list.Item("nope"), std::out_of_range);

    list.Item(2).readerValue = 7; // items are reached by reference
    EXPECT_EQ(list.Item(2).readerValue, 7);

    // Removing by key shifts the later items down: b moves from position 2 to 1.
    EXPECT_TRUE(list.RemoveItem("FIRST"));
    EXPECT_FALSE(list.RemoveItem("first"));
    EXPECT_EQ(list.Item(1).methodTag, "b");
    EXPECT_EQ(list.Item("third").methodTag, "c");
    EXPECT_TRUE(list.RemoveItem(1));
    EXPECT_FALSE(list.RemoveItem(5));
    std::string order;
    for (const ReaderItem& item : list)
        order += item.methodTag;
    EXPECT_EQ(order, "c");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Add(a, "first")); // a cleared key can be used again
}

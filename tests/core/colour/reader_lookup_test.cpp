#include "core/colour/reader_lookup.h"
#include "core/program/app_state.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {

class ReadersModel : public ::testing::Test {
protected:
    void SetUp() override { InitColorItems(min, max); }
    CColorGroupMin min;
    CColorGroupMax max;
};

} // namespace

TEST_F(ReadersModel, StartsWithSeventyEightEmptyItemsPerSideInTheSameOrder)
{
    ASSERT_EQ(min.Count(), 78);
    ASSERT_EQ(max.Count(), 78);
    for (int p = 1; p <= 78; ++p) {
        const std::string tag = "ind" + std::to_string((p - 1) / 6 + 1);
        const int type = (p - 1) % 6 + 1;
        EXPECT_EQ(min.Item(p).TabTag, tag);
        EXPECT_EQ(min.Item(p).GroupItem, type);
        EXPECT_EQ(max.Item(p).TabTag, tag);
        EXPECT_EQ(max.Item(p).GroupItem, type);
        EXPECT_EQ(GetParamMin(min, tag, type), "0");
        EXPECT_EQ(GetParamMax(max, tag, type), "0");
        EXPECT_EQ(GetTypTab(min, tag, type), 1);
    }
    InitColorItems(min, max); // a second fill replaces, never appends
    EXPECT_EQ(min.Count(), 78);
}

TEST_F(ReadersModel, UnknownTagsFindNothingAndChangeNothing)
{
    for (const std::string tag : {"ind0", "IND1", "ind14", "", "ind1 "}) {
        EXPECT_FALSE(SetParamMin(min, tag, 1, 5)) << tag;
        EXPECT_FALSE(SetParamMax(max, tag, 1, 5)) << tag;
        EXPECT_FALSE(SetTypTab(min, max, tag, 1, 2)) << tag;
        ClearParam(min, max, tag, 1);
        EXPECT_EQ(GetParamMin(min, tag, 1), "0") << tag;
        EXPECT_EQ(GetParamMax(max, tag, 1), "0") << tag;
        EXPECT_EQ(GetTypTab(min, tag, 1), 1) << tag;
    }
    EXPECT_FALSE(SetParamMin(min, "ind1", 7, 5));
    EXPECT_FALSE(SetParamMin(min, "ind1", 0, 5));
    for (const CColorItem& item : min) {
        EXPECT_EQ(item.ParamColor, 0);
        EXPECT_EQ(item.TypTab, 1);
    }
}

TEST_F(ReadersModel, ValuesLeaveAsFifteenDigitText)
{
    EXPECT_TRUE(SetParamMin(min, "ind8", 3, 0.1 + 0.2));
    EXPECT_TRUE(SetParamMax(max, "ind8", 3, 2.0 / 3));
    EXPECT_EQ(GetParamMin(min, "ind8", 3), "0.3");
    EXPECT_EQ(GetParamMax(max, "ind8", 3), "0.666666666666667");
    EXPECT_TRUE(SetParamMin(min, "ind12", 6, -153));
    EXPECT_EQ(GetParamMin(min, "ind12", 6), "-153");
    EXPECT_EQ(GetParamMax(max, "ind12", 6), "0"); // the sides are independent
}

TEST_F(ReadersModel, ClearParamResetsBothSidesOfOneTypeOnly)
{
    for (const char* tag : {"ind1", "ind2"}) {
        for (int t = 1; t <= 2; ++t) {
            SetParamMin(min, tag, t, 1.5);
            SetParamMax(max, tag, t, 2.5);
            SetTypTab(min, max, tag, t, 2);
        }
    }
    ClearParam(min, max, "ind2", 1);
    EXPECT_EQ(GetParamMin(min, "ind2", 1), "0");
    EXPECT_EQ(GetParamMax(max, "ind2", 1), "0");
    EXPECT_EQ(GetTypTab(min, "ind2", 1), 1);
    EXPECT_EQ(max.Item(7).TypTab, 1);
    EXPECT_EQ(GetParamMin(min, "ind2", 2), "1.5");
    EXPECT_EQ(GetParamMax(max, "ind1", 1), "2.5");
    EXPECT_EQ(GetTypTab(min, "ind1", 1), 2);
}

TEST_F(ReadersModel, TypTabIsSetOnBothSides)
{
    EXPECT_TRUE(SetTypTab(min, max, "ind11", 4, 2));
    EXPECT_EQ(GetTypTab(min, "ind11", 4), 2);
    const int position = 10 * 6 + 4;
    EXPECT_EQ(min.Item(position).TypTab, 2);
    EXPECT_EQ(max.Item(position).TypTab, 2);
    EXPECT_EQ(GetTypTab(min, "ind11", 5), 1);
}

TEST_F(ReadersModel, ListsOfAState)
{
    AppState state;
    InitColorItems(state.objGroupMin, state.objGroupMax);
    EXPECT_EQ(state.objGroupMin.Count(), 78);
    EXPECT_TRUE(SetParamMax(state.objGroupMax, "ind5", 2, 42));
    EXPECT_EQ(GetParamMax(state.objGroupMax, "ind5", 2), "42");
    EXPECT_EQ(GetParamMin(state.objGroupMin, "ind5", 2), "0");
    EXPECT_TRUE(SetTypTab(state.objGroupMin, state.objGroupMax, "ind5", 2, 2));
    EXPECT_EQ(GetTypTab(state.objGroupMin, "ind5", 2), 2);
    ClearParam(state.objGroupMin, state.objGroupMax, "ind5", 2);
    EXPECT_EQ(GetParamMax(state.objGroupMax, "ind5", 2), "0");
    EXPECT_EQ(GetTypTab(state.objGroupMin, "ind5", 2), 1);
}

TEST(ColourItemList, KeyedCollection)
{
    CColorGroupMin list;
    CColorItem a;
    a.TabTag = "a";
    CColorItem b;
    b.TabTag = "b";
    CColorItem c;
    c.TabTag = "c";
    EXPECT_TRUE(list.Add(a, "First"));
    EXPECT_TRUE(list.Add(b));
    EXPECT_FALSE(list.Add(c, "FIRST")); // keys ignore case and are unique
    EXPECT_TRUE(list.Add(c, "third"));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Item("first").TabTag, "a");
    EXPECT_EQ(list.Item(3).TabTag, "c");
    EXPECT_TRUE(list.ItemExists("Third"));
    EXPECT_FALSE(list.ItemExists("second"));
    EXPECT_FALSE(list.ItemExists(0));
    EXPECT_FALSE(list.ItemExists(4));
    EXPECT_THROW(list.Item(4), std::out_of_range);
    EXPECT_THROW(list.Item("nope"), std::out_of_range);

    list.Item(2).ParamColor = 7; // items are reached by reference
    EXPECT_EQ(list.Item(2).ParamColor, 7);

    EXPECT_TRUE(list.RemovItem("FIRST"));
    EXPECT_FALSE(list.RemovItem("first"));
    EXPECT_EQ(list.Item(1).TabTag, "b");
    EXPECT_EQ(list.Item("third").TabTag, "c");
    EXPECT_TRUE(list.RemovItem(1));
    EXPECT_FALSE(list.RemovItem(5));
    std::string order;
    for (const CColorItem& item : list)
        order += item.TabTag;
    EXPECT_EQ(order, "c");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Add(a, "first")); // a cleared key can be used again
}

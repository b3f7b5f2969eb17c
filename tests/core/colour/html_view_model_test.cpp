#include "core/colour/html_view_model.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(HtmlViewModel, BorderFieldText)
{
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"0,125", "0.12"}, {"7", "7.00"}, {"abc", "0.00"}, {"0.5", "0.50"}, {"12", "12.00"},
                 {"0.135", "0.14"}, {"2.345xyz", "2.35"}, {"-0.001", "0.00"}, {"", "0.00"}, {"3,7", "3.70"}};
    for (const auto& c : cases)
        EXPECT_EQ(BorderFieldText(c.typed), c.shown) << c.typed;
}

TEST(HtmlViewModel, BorderStatesPerMethod)
{
    const BorderLabelState unsorted = BorderLabelFor(0);
    EXPECT_FALSE(unsorted.tabsEnabled);
    EXPECT_FALSE(unsorted.borderEnabled);
    EXPECT_FALSE(unsorted.caption);
    EXPECT_EQ(unsorted.warnEnabled, false);

    EXPECT_EQ(BorderLabelFor(1).caption, "Start value (H)");
    EXPECT_EQ(BorderLabelFor(9).caption, "Balance border  H");
    EXPECT_FALSE(BorderLabelFor(4).borderEnabled);
    EXPECT_TRUE(BorderLabelFor(4).tabsEnabled);

    // The brown-type methods leave the warning as the previous method left it.
    for (int method : {11, 12, 13}) {
        EXPECT_FALSE(BorderLabelFor(method).warnEnabled) << method;
        EXPECT_TRUE(BorderLabelFor(method).borderEnabled);
    }
    EXPECT_EQ(BorderLabelFor(12).caption, "Balance border Brown");
}

TEST(HtmlViewModel, GraphValuesFollowTheRecords)
{
    const std::vector<std::string> records = {"1.5~255~0.2~0.3~1~7~0.5~True", "2.5~65280~0.4~0.6~2~9~1~True"};
    EXPECT_EQ(GraphValues(records, 9), (std::vector<double>{0.3, 0.6}));
    EXPECT_EQ(GraphValues(records, 3), (std::vector<double>{7, 9}));
    EXPECT_EQ(GraphValues(records, 8), (std::vector<double>{0.2, 0.4}));
    // The axis names what is drawn: the field of each method's graph.
    const struct {
        int method, field;
        const char* caption;
    } axes[] = {{2, 0, "H (HSL)"}, {3, 5, "R (RGB)"}, {8, 2, "S (HSL)"}, {9, 3, "L (HSL)"},
                {11, 3, "L (HSL)"}, {12, 3, "L (HSL)"}, {13, 3, "L (HSL)"}};
    for (const auto& a : axes) {
        EXPECT_EQ(GraphSpecFor(a.method).field, a.field) << a.method;
        EXPECT_EQ(GraphSpecFor(a.method).axisCaption, a.caption) << a.method;
    }
    // One target gives an empty graph; so does the unsorted view.
    EXPECT_TRUE(GraphValues({records[0]}, 9).empty());
    EXPECT_TRUE(GraphValues(records, 0).empty());
}

TEST(HtmlViewModel, ResultFile)
{
    EXPECT_EQ(ResultFileProposal("05.03.2026", "14:07:33"), "Res_050320261407");
    EXPECT_EQ(ResultFileText({"2.315;0.42;0.561", ""}), "2.315;0.42;0.561\r\n\r\n");
    EXPECT_EQ(ResultFileText({}), "");
}

TEST(HtmlViewModel, LayoutFollowsTheHeight)
{
    const HtmlViewLayout l = LayoutHtmlView(561, kHtmlViewDesignHeight);
    EXPECT_EQ(l.borderFrameTop, 486);
    EXPECT_EQ(l.pageHeight, 8415 - 1980);
    EXPECT_EQ(l.buttonsTop, 8415 - 550 - 500);
    EXPECT_EQ(l.viewHeight, 8415 - 2190);
}

// After a count the graph's bars are coloured by the type that counted each record's target.
TEST(HtmlViewModel, GraphBarsTakeTheTypeOfTheirTarget)
{
    const std::vector<std::string> records = {"1.5~255~0.2~0.3~1~7~0.5~True", "2.5~65280~0.4~0.6~2~9~1~True",
                                              "3~16711680~0.1~0.2~3~1~1~True"};
    std::vector<CalcMark> marks(2);
    marks[0].typeIndex = 2;
    marks[0].colour = 65280;
    marks[1].typeIndex = 6;
    marks[1].colour = 255;
    EXPECT_EQ(GraphBarTypes(records, marks), (std::vector<int>{6, 2, -1}));
    EXPECT_EQ(GraphBarTypes(records, {}), (std::vector<int>{-1, -1, -1}));
}

// The graph draws each type's limits in the units of the field it plots: L for Brown+L and the
// other lightness methods, S under H+S, none where the test compares another value.
TEST(HtmlViewModel, GraphLimitsAreThoseOfTheFieldDrawn)
{
    std::array<TypeRange, 6> ranges{};
    for (TypeRange& r : ranges)
        r.defined = false;
    ranges[0] = {};
    ranges[0].low = 0.1, ranges[0].high = 0.36, ranges[0].sLow = 0.2, ranges[0].sHigh = 0.5;
    ranges[0].lLow = 0.3, ranges[0].lHigh = 0.6;
    ranges[2] = ranges[0];
    ranges[2].low = 0.2, ranges[2].high = 0.77;
    const auto limits = GraphLimits(12, ranges);
    ASSERT_EQ(limits.size(), 2u);
    EXPECT_EQ(limits[0].typeIndex, 0);
    EXPECT_EQ(limits[0].low, 0.1);
    EXPECT_EQ(limits[0].high, 0.36);
    EXPECT_EQ(limits[1].typeIndex, 2);
    EXPECT_EQ(limits[1].high, 0.77);
    EXPECT_EQ(GraphLimits(9, ranges).at(0).low, 0.3);
    EXPECT_EQ(GraphLimits(8, ranges).at(0).high, 0.5);
    EXPECT_TRUE(GraphLimits(3, ranges).empty());
    EXPECT_TRUE(GraphLimits(2, ranges).empty());
}

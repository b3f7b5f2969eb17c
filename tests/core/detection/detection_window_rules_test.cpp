#include "core/detection/detection_window_settings.h"
#include "core/detection/detection_window_rules.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(AutoDetectWindowRules, EachNewWindowStepsDownAndLeft)
{
    const TwipsPlace first = AutoDetectPlacement(0, 15360, 10215);
    EXPECT_EQ(first.top, 230);
    EXPECT_EQ(first.left, 15360 - 10215 - 150);
    const TwipsPlace third = AutoDetectPlacement(2, 15360, 10215);
    EXPECT_EQ(third.top, 690);
    EXPECT_EQ(third.left, 15360 - 10215 - 150 - 600);
}

TEST(AutoDetectWindowRules, RadiusBoxTakesTwoToFifteen)
{
    const struct {
        const char* text;
        int value;
        bool clamped;
    } cases[] = {{"1", 2, true}, {"0", 2, true}, {"", 2, true}, {"abc", 2, true}, {"2", 2, false},
                 {"7", 7, false}, {"15", 15, false}, {"16", 15, true}, {"30", 15, true}, {" 9", 9, false}};
    for (const auto& c : cases) {
        const RadiusCheck r = ValidateRadiusText(c.text);
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.clamped, c.clamped) << c.text;
    }
}

TEST(AutoDetectWindowRules, MeasuredRadiusIsHalfTheLineRoundedToEven)
{
    EXPECT_EQ(MeasuredRadius(6, 8), 5);
    EXPECT_EQ(MeasuredRadius(3, 4), 2);   // 2.5
    EXPECT_EQ(MeasuredRadius(-5, 12), 6); // 6.5
    EXPECT_EQ(MeasuredRadius(0, 0), 0);
}

TEST(AutoDetectWindowRules, EtalonCaptionsPutMaxBesideTheLargerValue)
{
    EXPECT_EQ(EtalonCaptions(100, 100), std::make_pair(std::string("Max"), std::string("Min")));
    EXPECT_EQ(EtalonCaptions(100, 50), std::make_pair(std::string("Max"), std::string("Min")));
    EXPECT_EQ(EtalonCaptions(0, 16777215), std::make_pair(std::string("Min"), std::string("Max")));
}

TEST(AutoDetectWindowRules, Texts)
{
    EXPECT_EQ(TransferQuestion(12), "Do you want transfer 12 points (238 MAX) on main picture?");
    EXPECT_EQ(PictureSizeText(640, 200), "Size picture: 640x200 [pix]");
    EXPECT_EQ(MousePositionText(37, 112.5), "  X=37, Y=112.5");
}

TEST(AutoDetectWindowRules, ScrollRangesFollowTheFrame)
{
    ScrollRange r = AutoDetectScrollRange(500, 300, 15);
    EXPECT_EQ(r.maximum, 200);
    EXPECT_EQ(r.largeStep, 100);
    EXPECT_EQ(r.smallStep, 15);
    EXPECT_TRUE(r.visible);
    r = AutoDetectScrollRange(500, 506, 15);
    EXPECT_EQ(r.maximum, 0);
    EXPECT_FALSE(r.visible);
    EXPECT_TRUE(AutoDetectScrollRange(500, 505, 15).visible);
    EXPECT_EQ(AutoDetectScrollRange(500, 2, 15).largeStep, 15);
    EXPECT_EQ(ScrolledBy(5, -10, 100), 0);
    EXPECT_EQ(ScrolledBy(95, 10, 100), 100);
}

TEST(AutoDetectWindowRules, SetupFolderFollowsTheSortTab)
{
    EXPECT_EQ(AutoDetectSetupFolder("/p", " Abs(H) "), "/p/SaveSetup/Abs(H)");
    EXPECT_EQ(AutoDetectSetupFolder("/p", "u n s o r t"), "/p/SaveSetup");
    EXPECT_EQ(AutoDetectSetupFolder("/p", " Brown+L "), "/p/SaveSetup/Brown+L");
}

TEST(AutoDetectWindowRules, GreyPicker)
{
    EXPECT_EQ(GreyCellColour(8), 8421504);
    EXPECT_EQ(GreyCellColour(16), 16777215);
    EXPECT_EQ(GreyCellOf(8421504), 8);
    EXPECT_EQ(GreyCellOf(255), -1);
    EXPECT_EQ(GreyCellOf(16777215), 16);
    EXPECT_EQ(GreySliderColour(256), 16777215);
    EXPECT_EQ(GreySliderColour(248), 16316664);
    EXPECT_EQ(GreyCellOf(GreySliderColour(248)), -1);
}

TEST(AutoDetectWindowRules, StoredSettingsComeBackWhenRemembering)
{
    AutoDetectSettings s;
    s.remembering = true;
    s.contrastSlider = 30;
    s.brightnessSlider = 80;
    s.reduceBlackWhite = true;
    s.step = 4;
    s.radiusMax = 12;
    s.radiusMin = 5;
    s.etalon0 = 8421504;
    s.etalon1 = 255;
    MemorySettingsStore store;
    StoreAutoDetectSettings(store, s);
    EXPECT_EQ(store.dia("cdWB16"), "True");
    EXPECT_EQ(store.dia("cdWB"), "False");
    const AutoDetectSettings back = ResolveAutoDetectSettings(store, true);
    EXPECT_EQ(back.contrastSlider, 30);
    EXPECT_EQ(back.brightnessSlider, 80);
    EXPECT_TRUE(back.reduceBlackWhite);
    EXPECT_FALSE(back.reduce16);
    EXPECT_EQ(back.step, 4);
    EXPECT_EQ(back.radiusMax, 12);
    EXPECT_EQ(back.radiusMin, 5);
    EXPECT_EQ(back.etalon0, 8421504);
    EXPECT_EQ(back.etalon1, 255);
}

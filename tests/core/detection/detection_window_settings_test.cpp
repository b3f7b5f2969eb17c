#include "core/detection/detection_window_settings.h"

#include <gtest/gtest.h>

#include <random>

using namespace tintara;

TEST(AutoDetectSettings, DefaultsWithNothingStored)
{
    MemorySettingsStore store;
    EXPECT_FALSE(ReadRememberFlag(store));
    const AutoDetectSettings s = ResolveAutoDetectSettings(store, ReadRememberFlag(store));
    EXPECT_EQ(s.contrastSlider, 25);
    EXPECT_EQ(s.brightnessSlider, 100);
    EXPECT_EQ(s.step, 3);
    EXPECT_EQ(s.radiusMax, 10);
    EXPECT_EQ(s.radiusMin, 4);
    EXPECT_EQ(s.etalon0, kUnsetColor);
    EXPECT_EQ(s.etalon1, 0);
    EXPECT_FALSE(s.greyScale || s.reduce16 || s.reduceBlackWhite || s.reduceHalftone);
    EXPECT_EQ(AutoDetectSliderError(s), "");
}

TEST(AutoDetectSettings, StoredValuesOnlyCountWhileRemembering)
{
    MemorySettingsStore store;
    store.setDia("cdSaveAutoSetting", "1");
    store.setDia("cdBrightnessObject", "150");
    store.setDia("cdContrastObject", "60");
    store.setDia("cdStepObject", " 9 ");
    store.setDia("cdSizeObject", "25");
    store.setDia("cdSizeObject_Min", "16");
    store.setDia("cdColorMinObject", "1234");
    store.setDia("cdColorMaxObject", "99");
    store.setDia("cdWB16", "True");
    ASSERT_TRUE(ReadRememberFlag(store));
    AutoDetectSettings s = ResolveAutoDetectSettings(store, true);
    EXPECT_EQ(s.brightnessSlider, 100); // restored at most 100
    EXPECT_EQ(s.contrastSlider, 50);
    EXPECT_EQ(s.step, 5);
    EXPECT_EQ(s.radiusMax, 20);
    EXPECT_EQ(s.radiusMin, 15);
    EXPECT_EQ(s.etalon0, 1234);
    EXPECT_EQ(s.etalon1, 99);
    EXPECT_TRUE(s.reduceBlackWhite);
    EXPECT_FALSE(s.reduce16);

    s = ResolveAutoDetectSettings(store, false);
    EXPECT_EQ(s.brightnessSlider, 100);
    EXPECT_EQ(s.contrastSlider, 25);
    EXPECT_EQ(s.step, 3);
    EXPECT_FALSE(s.reduceBlackWhite);

    store.setDia("cdColorMinObject", "0"); // a white first etalon makes the second black
    EXPECT_EQ(ResolveAutoDetectSettings(store, true).etalon1, 0);
    store.setDia("cdSizeObject_Min", "1"); // below the slider's range: applying stops there
    EXPECT_NE(AutoDetectSliderError(ResolveAutoDetectSettings(store, true)), "");
    store.setDia("cdSizeObject_Min", "12"); // both in range, but Max below Min
    store.setDia("cdSizeObject", "3");
    EXPECT_EQ(AutoDetectSliderError(ResolveAutoDetectSettings(store, true)), "the Max radius 3 is below the Min radius 12");
    store.setDia("cdSizeObject", "12");
    EXPECT_EQ(AutoDetectSliderError(ResolveAutoDetectSettings(store, true)), "");
}

TEST(AutoDetectSettings, ContrastAndBrightnessLabels)
{
    const struct { int slider; const char* label; } contrast[] = {
        {0, "[50x1]"}, {24, "[96x1]"}, {25, "[100x1]"}, {26, "[104x1]"}, {50, "[200x1]"}};
    for (const auto& c : contrast)
        EXPECT_EQ(ContrastLabel(c.slider), c.label) << c.slider;
    EXPECT_EQ(BrightnessLabel(63), "-37 [R]");
    EXPECT_EQ(BrightnessLabel(100), "0 [R]");
    EXPECT_DOUBLE_EQ(ContrastFactor(50), 2.0);
    EXPECT_DOUBLE_EQ(ContrastFactor(0), 0.5);
}

TEST(AutoDetectSettings, PreparedPictureFollowsTheAdjustments)
{
    PixelBuffer source;
    ASSERT_TRUE(source.Create(4, 2));
    source.SetPixel(0, 0, rgbColor(100, 150, 200));
    AutoDetectSettings s;
    PixelBuffer display;
    PrepareDetectionPicture(source, s, display);
    EXPECT_EQ(display.GetPixel(0, 0), rgbColor(100, 150, 200)); // factor 1, offset 0: unchanged

    s.brightnessSlider = 110;
    PrepareDetectionPicture(source, s, display);
    EXPECT_EQ(display.GetPixel(0, 0), rgbColor(110, 160, 210));

    s.brightnessSlider = 100;
    s.reduceBlackWhite = true;
    PrepareDetectionPicture(source, s, display);
    const ColorValue bw = display.GetPixel(0, 0);
    EXPECT_TRUE(bw == 0 || bw == kUnsetColor) << bw;
}

// Read a pixel at a time, the adjusted picture is the display buffer PrepareDetectionPicture
// makes, inside and one pixel beyond every edge, for contrasts and brightnesses across the
// sliders' ranges (the identity among them); grey scale and the reductions are left to the buffer.
TEST(AutoDetectSettings, AdjustedPixelsAreThePreparedPicture)
{
    std::mt19937 rng(5);
    PixelBuffer source;
    ASSERT_TRUE(source.Create(37, 23));
    for (int y = 0; y < source.Height(); ++y)
        for (int x = 0; x < source.Width(); ++x)
            source.SetPixel(x, y, rgbColor(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), static_cast<int>(rng() % 256)));
    const struct { int contrast, brightness; } cases[] = {{25, 100}, {0, 100}, {50, 100}, {25, 0}, {13, 37}, {44, 71}, {26, 99}};
    for (const auto& c : cases) {
        AutoDetectSettings s;
        s.contrastSlider = c.contrast;
        s.brightnessSlider = c.brightness;
        ASSERT_TRUE(AdjustedPixels::Possible(s));
        PixelBuffer display;
        PrepareDetectionPicture(source, s, display);
        const AdjustedPixels adjusted(source, s);
        ASSERT_EQ(adjusted.width(), display.width());
        ASSERT_EQ(adjusted.height(), display.height());
        for (int y = -1; y <= source.Height(); ++y)
            for (int x = -1; x <= source.Width(); ++x)
                ASSERT_EQ(adjusted.pixel(x, y), display.pixel(x, y)) << c.contrast << " " << c.brightness << " at " << x << "," << y;
    }
    AutoDetectSettings grey;
    grey.greyScale = true;
    EXPECT_FALSE(AdjustedPixels::Possible(grey));
    for (bool AutoDetectSettings::*reduction : {&AutoDetectSettings::reduce16, &AutoDetectSettings::reduceBlackWhite,
                                                &AutoDetectSettings::reduceHalftone}) {
        AutoDetectSettings s;
        s.*reduction = true;
        EXPECT_FALSE(AdjustedPixels::Possible(s));
    }
}

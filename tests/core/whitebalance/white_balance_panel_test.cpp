/*
 * Checks WhiteBalancePanel, which holds the white shifts, three slider values and flags for user
 * moves, a pending refresh and an apply in progress. It mirrors the slider values into
 * AppState.WhiteBalanceValues. The tests cover choosing a white and slider moves that merge into
 * one refresh on the next timer tick. They also cover when applying is allowed, and the helpers
 * for the preview caption, preview size, progress label and setting key.
 */
#include "core/whitebalance/white_balance_panel.h"

#include "core/program/app_state.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(WhiteBalancePanel, AWhiteWithoutZeroChannelsMovesTheSliders)
{
    AppState state;
    WhiteBalancePanel panel(state);
    panel.sliderMoved(0, 17); // a program move before any white: noted, not the user's
    EXPECT_TRUE(panel.sliderChanged());

    // 20 is 200 - 180, the gap from the strongest channel to the weakest; the sliders take the
    // white's own channels.
    const WhiteShifts& s = panel.chooseWhite(rgbColor(200, 180, 190));
    EXPECT_EQ(s.pR, 20);
    EXPECT_EQ(panel.sliderValues(), (std::array<int, 3>{200, 180, 190}));
    EXPECT_EQ(state.WhiteBalanceValues[0], 200);
    EXPECT_EQ(state.WhiteBalanceValues[2], 190);
    EXPECT_FALSE(panel.userMovesSliders); // the window is about to set the sliders itself
    panel.sliderMoved(1, 180);
    // Once the window reports the sliders shown, later moves count as the user's and the pending
    // change is dropped.
    panel.slidersShown();
    EXPECT_FALSE(panel.sliderChanged());
    EXPECT_TRUE(panel.userMovesSliders);

    // One zero channel: the shifts still apply but the sliders stay where they were.
    panel.chooseWhite(rgbColor(0, 120, 200));
    EXPECT_EQ(panel.shifts().pB, 200);
    EXPECT_EQ(panel.sliderValues(), (std::array<int, 3>{200, 180, 190}));
    EXPECT_EQ(state.WhiteBalanceValues[0], 200);
}

TEST(WhiteBalancePanel, SliderMovesRefreshOnceAtTheNextTick)
{
    AppState state;
    WhiteBalancePanel panel(state);
    // The unset colour as white leaves nothing pending, so the first tick does nothing.
    panel.chooseWhite(kUnsetColor);
    panel.slidersShown();
    EXPECT_FALSE(panel.timerTick());

    EXPECT_TRUE(panel.sliderMoved(0, 240));
    EXPECT_TRUE(panel.sliderMoved(0, 230));
    EXPECT_TRUE(panel.sliderMoved(2, 200));
    // Each move reaches AppState at once; only the last of the two moves on slider 0 remains.
    EXPECT_EQ(state.WhiteBalanceValues[0], 230);
    EXPECT_EQ(panel.sliderColour(), rgbColor(230, 255, 200));
    EXPECT_FALSE(panel.colourSet());
    // All three moves are refreshed by this single tick, which also marks the colour as set.
    EXPECT_TRUE(panel.timerTick());
    EXPECT_TRUE(panel.colourSet());
    EXPECT_FALSE(panel.timerTick());

    // While the main picture is being corrected, moves are ignored and the refresh waits.
    panel.sliderMoved(1, 100);
    panel.setApplying(true);
    // While the picture is being corrected, a move is refused and the tick waits. The move to 100
    // made before that stays pending and is refreshed by the first tick after.
    EXPECT_FALSE(panel.sliderMoved(1, 90));
    EXPECT_FALSE(panel.timerTick());
    panel.setApplying(false);
    EXPECT_EQ(panel.sliderValues()[1], 100);
    EXPECT_TRUE(panel.timerTick());
}

TEST(WhiteBalancePanel, SelectNeedsACastOrAColourTheUserSet)
{
    AppState state;
    WhiteBalancePanel panel(state);
    panel.chooseWhite(kUnsetColor);
    EXPECT_FALSE(panel.canApply());
    // Two equal strongest channels give no shift, so applying needs a colour the user set.
    panel.chooseWhite(rgbColor(200, 200, 150)); // no strict maximum: still plain white
    EXPECT_FALSE(panel.canApply());
    panel.setColourSet(true);
    EXPECT_TRUE(panel.canApply());
    panel.setColourSet(false);
    panel.chooseWhite(rgbColor(90, 110, 100));
    EXPECT_TRUE(panel.canApply());
}

TEST(WhiteBalancePanel, CaptionAndPreviewShape)
{
    // Levels up to 4 show 100%; levels 5, 6 and 7 drop by 25% each.
    const std::pair<int, const char*> captions[] = {{0, "Original picture, size: 100%"},
                                                    {4, "Original picture, size: 100%"},
                                                    {5, "Original picture, size: 75%"},
                                                    {6, "Original picture, size: 50%"},
                                                    {7, "Original picture, size: 25%"}};
    for (const auto& [level, text] : captions)
        EXPECT_EQ(PreviewFrameCaption(level), text) << level;
    // In these cases, the longer side of a non-square picture gets 2500 twips, and a square gets
    // 1800.
    EXPECT_EQ(PreviewSizeTwips(300, 200).width, 2500);
    EXPECT_EQ(PreviewSizeTwips(300, 200).height, 1800);
    EXPECT_EQ(PreviewSizeTwips(200, 200).width, 1800);
    EXPECT_EQ(PreviewSizeTwips(100, 300).height, 2500);
    EXPECT_EQ(ProgressLabel(37), "37%");
    EXPECT_EQ(WhiteBalanceSettingKey(2), "cdWhiteBalansSetting2");
}

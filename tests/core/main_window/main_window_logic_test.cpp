/*
 * Checks the main window's logic without any window: zoom levels and their steps, the Fit percent
 * and the size label, the menu items and recent files, the tool strip, the picture area's layout
 * and scrolling, and the scale automatic detection works at. Each test calls free functions or a
 * fresh ToolStrip with chosen numbers and compares exact results, so a changed constant in that
 * logic shows up here as a changed expected value. The ToolStrip tests depend on call order,
 * because pictureLoaded, targetsPlaced and allTargetsCleared each change which buttons are
 * enabled.
 */
#include "core/detection/detection_picture_scale.h"
#include "core/main_window/menu_model.h"
#include "core/main_window/picture_layout.h"
#include "core/main_window/tool_buttons.h"
#include "core/main_window/zoom.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {
// Builds the menu with three recent paths and keeps only entries whose key is "keyFile" plus one
// character, as key=caption; the plain "keyFile" parent has seven characters and so is left out.
std::vector<std::string> recentCaptions(const std::string& a, const std::string& b, const std::string& c)
{
    std::vector<std::string> out;
    for (const MenuItem& item : BuildMenuItems(a, b, c))
        if (item.key.rfind("keyFile", 0) == 0 && item.key.size() == 8)
            out.push_back(item.key + "=" + item.caption);
    return out;
}
} // namespace

TEST(ZoomLevels, TextsIndicesAndSizes)
{
    // The first eight keep the numbers stored settings use; the larger levels follow them.
    const char* texts[] = {"200", "175", "150", "125", "100", "75", "50", "25", "800", "400", "300"};
    // ZoomedSide takes the change from 100 percent rather than the percent itself, so for level 0
    // (200 %) ZoomedSide(400, 100) must give 800.
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(ZoomText(i), texts[i]);
        EXPECT_EQ(ZoomIndexOf(texts[i]), i);
        // Level i shows the picture at its percentage.
        EXPECT_EQ(ZoomedSide(400, std::stod(texts[i]) - 100), 4 * std::stoi(texts[i])) << i;
    }
    // Indices outside the levels and Fit give empty text.
    EXPECT_EQ(ZoomText(-1), "");
    EXPECT_EQ(ZoomText(kFitZoomLevel), "Fit");
    EXPECT_EQ(ZoomIndexOf("Fit"), kFitZoomLevel);
    EXPECT_EQ(ZoomText(12), "");
    // Text matching no level, even one with a trailing space, gives index 0 rather than an error.
    EXPECT_EQ(ZoomIndexOf("100 "), 0);
    EXPECT_EQ(ZoomIndexOf("33"), 0);
    // An empty stored setting falls back to level 4, the 100 % level.
    EXPECT_EQ(ZoomLevelFromSetting(""), 4);
    EXPECT_EQ(ZoomLevelFromSetting("6"), 6);
    EXPECT_EQ(ZoomedSide(5, -50), 2); // 2.5 rounds to even
    EXPECT_EQ(ZoomedSide(7, -50), 4); // 3.5 rounds to even
}

TEST(ZoomLevels, StepsGoFromTheLargestToFitAndStopAtTheEnds)
{
    std::vector<std::string> shown;
    // The loop ends when ZoomLevelOut returns -1, which happens only after Fit, so the walk from
    // 800 % passes each level once in falling size and ends at Fit.
    for (int level = 8; level >= 0; level = ZoomLevelOut(level))
        shown.push_back(ZoomText(level));
    EXPECT_EQ(shown, (std::vector<std::string>{"800", "400", "300", "200", "175", "150", "125", "100", "75", "50",
                                               "25", "Fit"}));
    // Both ends answer -1, since there is no level above 800 % and nothing below Fit; an unknown
    // level such as 99 also gives -1.
    EXPECT_EQ(ZoomLevelIn(8), -1);
    EXPECT_EQ(ZoomLevelOut(kFitZoomLevel), -1);
    EXPECT_EQ(ZoomLevelIn(kFitZoomLevel), 7);
    EXPECT_EQ(ZoomLevelIn(kDefaultZoomLevel), 3);
    // Steps follow size, not index: in from 200 % (index 0) goes to 300 % at index 10.
    EXPECT_EQ(ZoomLevelIn(0), 10);
    EXPECT_EQ(ZoomLevelIn(99), -1);
}

// A step from Fit goes to the level next to the percent Fit shows the picture at; a step from a
// level reaches Fit only where Fit is the next size that way.
TEST(ZoomLevels, StepsFromAndToFitFollowWhatFitShows)
{
    // Each case holds the start level, the direction, the percent Fit shows the picture at, and
    // the level expected, with -1 where no step exists.
    const struct {
        int level;
        bool in;
        int fit;
        int expected;
    } cases[] = {
        {kFitZoomLevel, true, 112, 3},       // 112 % -> 125 %
        {kFitZoomLevel, false, 112, 4},      // -> 100 %
        {kFitZoomLevel, true, 100, 3},       // exactly 100 %: in is 125 %, out 75 %
        {kFitZoomLevel, false, 100, 5},
        {kFitZoomLevel, true, 20, 7},        // smaller than every level: in is 25 %
        {kFitZoomLevel, false, 20, -1},
        {kFitZoomLevel, true, 800, -1},
        {kFitZoomLevel, false, 800, 9},      // -> 400 %
        {7, false, 20, kFitZoomLevel},       // 25 % -> Fit at 20 %
        {7, false, 112, -1},                 // 25 % is the smallest
        {4, true, 112, kFitZoomLevel},       // 100 % -> Fit at 112 %, before 125 %
        {3, false, 112, kFitZoomLevel},      // 125 % -> Fit at 112 %
        {4, true, 125, 3},                   // a level before Fit at the same percent
        {kDefaultZoomLevel, true, 300, 3},
        {8, true, 300, -1},
        {99, true, 100, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZoomLevelStep(c.level, c.in, c.fit), c.expected)
            << ZoomText(c.level) << (c.in ? " in" : " out") << " with Fit at " << c.fit;
}

TEST(ZoomLevels, FitShowsTheWholePicture)
{
    // The width allows 800 / 4000 = 20 % and the height 500 / 3000 = 16.6 %; the smaller one wins.
    EXPECT_EQ(FitZoomPercent(4000, 3000, 800, 500), 16); // the height decides: 16.6 rounded down
    EXPECT_EQ(FitZoomPercent(640, 480, 640, 480), 100);
    // A small picture in a large view is capped at the largest percent, a very long one keeps at
    // least 1 %, and a picture with no size gives 100.
    EXPECT_EQ(FitZoomPercent(20, 10, 900, 900), kLargestZoomPercent);
    EXPECT_EQ(FitZoomPercent(100000, 100, 10, 10), 1);
    EXPECT_EQ(FitZoomPercent(0, 0, 10, 10), 100);
    // Rounding down must keep both zoomed sides inside the view.
    EXPECT_LE(ZoomedSide(4000, FitZoomPercent(4000, 3000, 800, 500) - 100), 800);
    EXPECT_LE(ZoomedSide(3000, FitZoomPercent(4000, 3000, 800, 500) - 100), 500);
}

TEST(ZoomLevels, SizeLabel)
{
    EXPECT_EQ(SizeLabelText(640, 480, "100"), "Size picture: 640x480 [pix], Zoom: 100 [%]");
    EXPECT_EQ(ReplaceZoomInLabel("Size picture: 640x480 [pix], Zoom: 100 [%]", "25"),
              "Size picture: 640x480 [pix], Zoom: 25 [%]");
    // The zoom word is found whatever its case and written back as "Zoom".
    EXPECT_EQ(ReplaceZoomInLabel("Size picture: 640x480 [pix], ZOOM: 100 [%]", "50"),
              "Size picture: 640x480 [pix], Zoom: 50 [%]");
}

TEST(MainMenu, ItemsInOrderWithSaveDisabled)
{
    std::vector<std::string> keys;
    // Separators have no key of their own, so each is listed as "-" plus its parent's key.
    for (const MenuItem& item : BuildMenuItems("", "", ""))
        keys.push_back(item.separator() ? "-" + item.parent : item.key);
    // With no recent paths no recent entries appear, and the File menu has three separators.
    EXPECT_EQ(keys, (std::vector<std::string>{"keyFile", "keyWorkOpen", "keyOpenSlide", "keySavePic", "-keyFile",
                                              "keyUndo", "keyRedo", "keyExportTargets", "keyImportTargets", "keyTargetsList", "-keyFile",
                                              "keyStains", "keyShowStain", "keyShowNuclei", "keyReviewNuclei", "keyExportNuclei", "keyHelp", "keyLoadHelp", "keyOpenSample",
                                              "-keyHelp", "keyLoadHelpWWW", "-keyFile", "keyExit"}));
    const auto items = BuildMenuItems("", "", "");
    // keySavePic starts disabled; items[18] is keyOpenSample and items[20] is keyLoadHelpWWW.
    EXPECT_FALSE(items[3].enabled);
    EXPECT_EQ(items[1].shortcutKey, 79);
    EXPECT_EQ(items[2].caption, "Open s&lide field...");
    EXPECT_TRUE(items[2].enabled);
    EXPECT_EQ(items[18].caption, "Open &sample");
    // The About entry names the program it belongs to.
    EXPECT_EQ(items[20].caption, "&About Tintara");
    // The nuclei's two switches answer Ctrl+U and Ctrl+R.
    EXPECT_EQ(items[13].shortcutKey, 'U');
    EXPECT_EQ(items[14].shortcutKey, 'R');
}

TEST(MainMenu, RecentEntriesNeverRepeatAFileName)
{
    // Captions show only the file name after ".../", numbered by slot.
    EXPECT_EQ(recentCaptions("/a/one.bmp", "/b/two.jpg", "/c/three.gif"),
              (std::vector<std::string>{"keyFile1=1) .../one.bmp", "keyFile2=2) .../two.jpg", "keyFile3=3) .../three.gif"}));
    // Same file name in another folder, any case: left out.
    EXPECT_EQ(recentCaptions("/a/one.bmp", "/b/ONE.bmp", "/c/one.BMP"), (std::vector<std::string>{"keyFile1=1) .../one.bmp"}));
    EXPECT_EQ(recentCaptions("/a/one.bmp", "/b/two.bmp", "/c/Two.bmp"),
              (std::vector<std::string>{"keyFile1=1) .../one.bmp", "keyFile2=2) .../two.bmp"}));
    // Numbering follows the slot, not the count: with the first slot empty the path stays
    // keyFile2, and a path with backslashes is split there too.
    EXPECT_EQ(recentCaptions("", "C:\\pics\\x.gif", ""), (std::vector<std::string>{"keyFile2=2) .../x.gif"}));
    // The separator comes only with a recent entry.
    int separators = 0;
    for (const MenuItem& item : BuildMenuItems("", "", "/p/q.bmp"))
        separators += item.separator() && item.parent == "keyFile";
    // The plain menu's three separators plus one before the recent entries.
    EXPECT_EQ(separators, 4);
}

TEST(ToolButtons, ClickChecksOneButtonAndSetsTheMode)
{
    ToolStrip strip;
    // A new strip has button 14 in the grey state 2 and no button enabled.
    EXPECT_EQ(strip.value(14), 2); // starts grey
    for (int i = 0; i < kToolButtons; ++i)
        EXPECT_FALSE(strip.enabled(i)) << i;
    // click reports whether it took effect; a click that does unchecks every other button.
    ASSERT_TRUE(strip.click(15));
    EXPECT_EQ(strip.mode(), 15);
    for (int i = 0; i < kToolButtons; ++i)
        EXPECT_EQ(strip.value(i), i == 15 ? 1 : 0);
    // While busy, clicks are refused and the mode stays as it was.
    strip.setBusy(true);
    EXPECT_FALSE(strip.click(2));
    EXPECT_EQ(strip.mode(), 15);
}

TEST(ToolButtons, EnablingFollowsPictureAndTargets)
{
    ToolStrip strip;
    // After a picture loads, every button except 1 and 3 is enabled; those two wait for targets.
    strip.pictureLoaded();
    for (int i = 0; i < kToolButtons; ++i)
        EXPECT_EQ(strip.enabled(i), i != 1 && i != 3) << i;
    strip.targetsPlaced();
    EXPECT_TRUE(strip.enabled(1));
    EXPECT_TRUE(strip.enabled(3));
    EXPECT_TRUE(strip.enabled(10));
    // Placing targets disables 13, and clearing all of them enables it again.
    EXPECT_FALSE(strip.enabled(13));
    strip.allTargetsCleared();
    EXPECT_TRUE(strip.enabled(13));
}

TEST(ToolButtons, ActionTable)
{
    EXPECT_EQ(ToolCommandFor(4).windowKeys, (std::vector<std::string>{"objColor", "objPnt"}));
    EXPECT_TRUE(ToolCommandFor(5).removePointer);
    EXPECT_EQ(ToolCommandFor(13).windowKeys, (std::vector<std::string>{"frmZoom"}));
    EXPECT_EQ(ToolCommandFor(7).kind, ToolCommandKind::OpenPicture);
    for (int i : {1, 2, 3})
        EXPECT_EQ(ToolCommandFor(i).kind, ToolCommandKind::ModeOnly);
    EXPECT_EQ(ToolButton(14).leftTwips, 120);
    EXPECT_EQ(ToolButton(10).leftTwips, 6840);
    // Button 7 has no left position, given as -1.
    EXPECT_EQ(ToolButton(7).leftTwips, -1);
}

TEST(PictureArea, LayoutAndScrollBars)
{
    PictureLayoutInput in;
    in.clientWidth = 700;
    in.clientHeight = 500;
    in.pictureLoaded = true;
    in.pictureWidth = 1000;
    in.pictureHeight = 300;
    const PictureLayout l = RedrawLayout(in);
    // For a 700 x 500 client and a 1000 x 300 picture, the picture is wider than the 679 view, so
    // only the horizontal bar shows, with max 1000 - 679 = 321.
    EXPECT_EQ(l.viewWidth, 679);
    EXPECT_EQ(l.viewHeight, 430);
    EXPECT_EQ(l.toolStripWidth, 598);
    EXPECT_EQ(l.statusPanelWidths[0], 420);
    EXPECT_TRUE(l.hScroll.visible);
    EXPECT_FALSE(l.vScroll.visible); // 430 > 300 + 5
    EXPECT_FALSE(l.cornerVisible);
    EXPECT_EQ(l.hScroll.max, 321);
    EXPECT_EQ(l.hScroll.largeChange, 226);
    EXPECT_EQ(l.hScroll.smallChange, 15);
    EXPECT_EQ(l.hScroll.width, 700 - 197 + kScrollBarThickness); // widened by the corner
    EXPECT_EQ(l.hScroll.top, 470);
    EXPECT_EQ(l.vScroll.left, 683);
    EXPECT_EQ(l.vScroll.height, 431);
    EXPECT_EQ(l.sizeLabelLeft, l.hScroll.width + 6);
    EXPECT_EQ(l.sizeLabelTop, 472);

    in.pictureHeight = 426; // view 430 is not higher than 426 + 5: the bar shows
    const PictureLayout both = RedrawLayout(in);
    EXPECT_TRUE(both.vScroll.visible);
    EXPECT_TRUE(both.cornerVisible);
    // With both bars the corner takes the extra space, so the horizontal bar is 700 - 197 = 503
    // wide.
    EXPECT_EQ(both.hScroll.width, 503);

    in.pictureWidth = 10;
    in.pictureHeight = 10;
    const PictureLayout small = RedrawLayout(in);
    // A picture smaller than the view needs no bars.
    EXPECT_FALSE(small.hScroll.visible);
    EXPECT_FALSE(small.vScroll.visible);

    in.clientWidth = 100;
    in.clientHeight = 40;
    in.pictureLoaded = false;
    const PictureLayout tiny = RedrawLayout(in);
    // A client too small for the layout still gets a first status panel 1 wide.
    EXPECT_EQ(tiny.statusPanelWidths[0], 1);
    EXPECT_EQ(tiny.viewHeight, 85 - 97 + 34);
    EXPECT_EQ(tiny.viewWidth, 100 - 47 + 24);
}

TEST(PictureArea, ArrowKeysAndCentring)
{
    // ScrollBack steps 10 back and stops at 0; ScrollOn steps 10 on, stops at the max, and changes
    // nothing when its flag is false.
    EXPECT_EQ(ScrollBack(5), 0);
    EXPECT_EQ(ScrollBack(9), 0);
    EXPECT_EQ(ScrollBack(10), 0);
    EXPECT_EQ(ScrollBack(25), 15);
    EXPECT_EQ(ScrollOn(25, 30, true), 30);
    EXPECT_EQ(ScrollOn(5, 30, true), 15);
    EXPECT_EQ(ScrollOn(5, 30, false), 5);
    // The top is half the spare height rounded down, e.g. (11520 - 8265) / 2 = 1627.5 -> 1627; the
    // two smaller heights here get 400 more.
    EXPECT_EQ(CentredTopTwips(10000, 8265), 867 + 400);
    EXPECT_EQ(CentredTopTwips(11190, 8265), 1462 + 400);
    EXPECT_EQ(CentredTopTwips(11520, 8265), 1627);
    EXPECT_EQ(CentredTopTwips(16200, 8265), 3967);
    EXPECT_EQ(CentredLeftTwips(15360, 3000, 10590), 810);
}

TEST(AutoDetectWorkingPicture, SizeRule)
{
    // A width already from 600 to 700 keeps scale 1; other widths move in steps of 0.25, from at
    // least 0.25 up to at most 2.
    EXPECT_EQ(AutoDetectScale(650), 1.0);
    EXPECT_EQ(AutoDetectScale(700), 1.0);
    EXPECT_EQ(AutoDetectScale(600), 1.0);
    EXPECT_EQ(AutoDetectScale(800), 0.75);   // 600
    EXPECT_EQ(AutoDetectScale(1000), 0.5);   // 750 is not narrower than 700; 500 is
    EXPECT_EQ(AutoDetectScale(4000), 0.25);  // 1000 still wide: the last try stays
    EXPECT_EQ(AutoDetectScale(500), 1.25);   // 625
    EXPECT_EQ(AutoDetectScale(400), 1.75);   // 500, 600 not wider, 700
    EXPECT_EQ(AutoDetectScale(100), 2.0);
    EXPECT_EQ(ScaledSide(701, 0.5), 350);    // 350.5 to even
}

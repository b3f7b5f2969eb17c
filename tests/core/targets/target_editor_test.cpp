/*
 * Drives TargetEditor with mouse events in each mode over a 400 x 300 block picture, with a
 * recording owner, and checks the shared AppState afterwards. The tests cover counts and colours
 * stored by target number, clearing and renumbering, pick-up and drop with resampling, and the
 * 238-target cap. They also cover diameter changes, clearing all targets, selection, white-balance
 * picks and find highlighting. SetUp wires the links and owner and resets the target arrays before
 * each test.
 */
#include "core/targets/target_editor.h"

#include "core/targets/target_average_colour.h"
#include "core/program/shared_procedures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tintara;

namespace {

// Each 10 x 10 block of the picture has its own colour; the block at (0, 0) is white.
class Blocks : public PixelSource {
public:
    int width() const override { return 400; }
    int height() const override { return 300; }
    ColorValue pixel(int x, int y) const override
    {
        if (x < 0 || y < 0 || x >= width() || y >= height())
            return kOutsidePicture;
        return at(x / 10, y / 10);
    }
    // Channels stay in range: bx * 6 reaches at most 39 * 6 = 234, and by * 8 at most 29 * 8 =
    // 232. The unset colour at block (0, 0) is what sampling turns into kWhiteTarget.
    static ColorValue at(int bx, int by) { return bx == 0 && by == 0 ? kUnsetColor : rgbColor(bx * 6, by * 8, 40); }
};

struct Links : TargetEditorLinks {
    Blocks blocks;
    int inserted = 0;
    const PixelSource* picture() override { return &blocks; }
    void targetInserted() override { ++inserted; }
};

// The analysis that owns the targets, as the editor tells it what they did.
struct Owner : TargetEditorOwner {
    int diameter = 6;
    int rebuilds = 0;
    int reselects = 0;
    int unsorts = 0;
    std::vector<ColorValue> whitePicks;
    // The editor takes each new target's diameter from here, so slots get size 6.
    int newTargetDiameter() override { return diameter; }
    bool whitePickWanted() override { return true; }
    void whitePicked(ColorValue c) override { whitePicks.push_back(c); }
    void rebuildColourModel() override { ++rebuilds; }
    void sortAgain() override { ++reselects; }
    void allTargetsRemoved() override { ++unsorts; }
};

struct Editor : ::testing::Test {
    AppState state;
    Links links;
    Owner owner;
    // Declared after state, so state is built first and can be handed to the editor.
    TargetEditor editor{state};
    void SetUp() override
    {
        editor.setLinks(&links);
        editor.setOwner(&owner);
        ResetTargetArrays(state);
    }
    // The pointer is moved there first, then the button is pressed and released at the same point.
    void click(int button, double x, double y)
    {
        editor.mouseMove(kNoButton, x, y);
        editor.mousePress(button, x, y);
        editor.mouseRelease(button, x, y);
    }
};

} // namespace

TEST_F(Editor, InsertingByHandSamplesEachTargetAtItsNumber)
{
    click(kLeftButton, 5, 5);     // on the white block
    click(kLeftButton, 25, 15);
    EXPECT_EQ(state.LiveTargets, 2);
    // At (5, 5) with diameter 6, the circle stays in the white block. At (25, 15) it spans 22..28
    // by 12..18, inside block (2, 1).
    EXPECT_EQ(state.TargetColors, (std::vector<ColorValue>{kWhiteTarget, Blocks::at(2, 1)}));
    EXPECT_EQ(links.inserted, 2);
    EXPECT_TRUE(state.TargetAdded);
    EXPECT_DOUBLE_EQ(editor.table().slot(2).size, 6);
}

TEST_F(Editor, ClearingRenumbersAndTheReadoutFollows)
{
    click(kLeftButton, 25, 25);
    click(kLeftButton, 55, 25);
    click(kLeftButton, 85, 25);
    state.SortMethod = 3;
    editor.mode = kModeClear;
    // Clearing the middle target keeps 3 slots but 2 live targets, and the colours close up. With
    // a sort method set, the owner is asked to sort again once.
    click(kLeftButton, 55, 25);
    EXPECT_EQ(state.TargetSlots, 3);
    EXPECT_EQ(state.LiveTargets, 2);
    EXPECT_EQ(state.TargetColors, (std::vector<ColorValue>{Blocks::at(2, 2), Blocks::at(8, 2)}));
    EXPECT_EQ(owner.reselects, 1);
    // The target in slot 3 now reads as number 2.
    EXPECT_EQ(editor.ShowPointerReadout(85, 25), 2);
    // Pressing where the cleared target was moved to hits nothing.
    click(kLeftButton, 1, 1);
    EXPECT_EQ(state.LiveTargets, 2);
}

TEST_F(Editor, OnePressClearsOverlappingTargetsAndDraggingErases)
{
    click(kLeftButton, 50, 50);
    click(kLeftButton, 53, 50);
    click(kLeftButton, 150, 50);
    click(kLeftButton, 200, 50);
    editor.mode = kModeClear;
    // The squares of the targets at 50 and 53 are 47..53 and 50..56. x = 52 lies in both, so one
    // press clears both.
    editor.mousePress(kLeftButton, 52, 50);
    EXPECT_EQ(state.LiveTargets, 2);
    // With the button held, the move over (150, 50) clears that target as well.
    editor.mouseMove(kLeftButton, 150, 50);
    editor.mouseMove(kNoButton, 200, 50); // no button held: nothing cleared
    EXPECT_EQ(state.LiveTargets, 1);
}

TEST_F(Editor, RightPressPicksUpAndTheReleaseDropsReSampled)
{
    click(kLeftButton, 25, 25);
    click(kLeftButton, 65, 25);
    // Index 0 of ReportColors goes unused; entries 1 and 2 go with targets 1 and 2.
    state.ReportColors = {0, Blocks::at(2, 2), Blocks::at(6, 2)};
    // The right press picks target 1 up: it is hidden but still counted, and its colour stays
    // stored until the drop.
    editor.mousePress(kRightButton, 25, 25);
    EXPECT_TRUE(editor.dragging());
    EXPECT_FALSE(editor.table().isVisible(1));
    EXPECT_EQ(state.LiveTargets, 2);
    EXPECT_EQ(state.TargetColors[0], kWhiteTarget);
    EXPECT_EQ(editor.pointerPicture(), 8);
    // The release point becomes the new centre. The circle there lies in block (12, 9), and that
    // colour replaces the old one at number 1.
    editor.mouseRelease(kRightButton, 125, 95);
    EXPECT_FALSE(editor.dragging());
    EXPECT_DOUBLE_EQ(editor.table().slot(1).centreX(), 125);
    EXPECT_EQ(state.TargetColors, (std::vector<ColorValue>{Blocks::at(12, 9), Blocks::at(6, 2)}));
    EXPECT_EQ(editor.crossHairSlot(), 1);

    // A left press on a target in the insert mode puts a new target on top of it.
    click(kLeftButton, 65, 25);
    EXPECT_EQ(state.LiveTargets, 3);
}

TEST_F(Editor, NoMoreThan238TargetsAndNothingOverwrittenBeyond)
{
    // The clicks run 38 to a row, 10 pixels apart. Click 237 (the 238th) lands at (95, 75) in
    // block (9, 7), and the two clicks after it add nothing.
    for (int i = 0; i < 240; ++i)
        click(kLeftButton, 5 + (i % 38) * 10, 15 + (i / 38) * 10);
    EXPECT_EQ(state.LiveTargets, 238);
    EXPECT_EQ(state.TargetColors.size(), 238u);
    EXPECT_EQ(state.TargetColors.back(), Blocks::at(9, 7));
}

TEST_F(Editor, DiameterChangeReSamplesAroundTheCentres)
{
    click(kLeftButton, 25, 25);
    click(kLeftButton, 42, 25);
    // A result mark is added so the test can see that the diameter change removes it.
    editor.marks().add(0, 0, 0, 6, 1);
    editor.mode = kModeClear;
    // This removes target 1, leaving only the target in slot 2 at (42, 25).
    click(kLeftButton, 25, 25);
    editor.ChangeDiameter(14);
    EXPECT_TRUE(editor.marks().empty());
    EXPECT_DOUBLE_EQ(editor.table().slot(2).centreX(), 42);
    ASSERT_EQ(state.TargetColors.size(), 1u);
    // The centre stays at (42, 25), so the 14-pixel circle has top 18 and left 35. It spans x
    // 35..49 across the block edge at 40.
    EXPECT_EQ(state.TargetColors[0], DetectRGBColorAt(links.blocks, 18, 35, 14));
    EXPECT_NE(state.TargetColors[0], Blocks::at(4, 2)); // the wider circle reaches the next blocks
}

TEST_F(Editor, ClearAllReturnsToTheUnsortedView)
{
    click(kLeftButton, 25, 25);
    state.SortMethod = 9;
    // Removing all targets also resets the sort method, tells the owner once, and leaves no active
    // target.
    editor.RemoveAllTargets();
    EXPECT_EQ(state.SortMethod, 0);
    EXPECT_EQ(state.TargetSlots, 0);
    EXPECT_EQ(state.LiveTargets, 0);
    EXPECT_EQ(owner.unsorts, 1);
    EXPECT_EQ(editor.activeTarget(), 0);
}

TEST_F(Editor, SelectionAndWhiteBalanceModes)
{
    editor.mode = kModeSelect;
    // Select mode turns the press, drag and release into the selection 10, 10, 40, 30.
    editor.mousePress(kLeftButton, 10, 10);
    editor.mouseMove(kLeftButton, 50, 40);
    editor.mouseRelease(kLeftButton, 50, 40);
    EXPECT_TRUE(editor.selectionShown());
    EXPECT_EQ(editor.selection().rect(), (PixelRect{10, 10, 40, 30}));

    editor.mode = kModeWhiteBalance;
    // In white-balance mode, a right press at (35, 5) passes the colour of block (3, 0) to the
    // owner as the white and shows the white circle.
    editor.mousePress(kRightButton, 35, 5);
    EXPECT_TRUE(editor.whiteCircleShown());
    EXPECT_EQ(owner.whitePicks, (std::vector<ColorValue>{Blocks::at(3, 0)}));
}

TEST_F(Editor, FindModeShowsTheActiveTargetOnTheMap)
{
    click(kLeftButton, 25, 25);
    click(kLeftButton, 65, 25);
    // ReportColors is listed in reverse order of the targets; find mode still highlights slot 1
    // for a press on target 1.
    state.ReportColors = {0, Blocks::at(6, 2), Blocks::at(2, 2)};
    editor.mode = kModeFind;
    editor.mouseMove(kNoButton, 25, 25);
    editor.mousePress(kLeftButton, 25, 25);
    EXPECT_TRUE(editor.highlighted(1));
    EXPECT_FALSE(editor.highlighted(2));
    EXPECT_EQ(editor.crossHairSlot(), 1);
    // A colour absent from the report finds no target.
    EXPECT_FALSE(editor.ShowTargetOfColour(rgbColor(1, 2, 3)));
}

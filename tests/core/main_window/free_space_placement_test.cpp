#include "core/main_window/free_space_placement.h"

#include <gtest/gtest.h>

#include <string>

using namespace tintara;

namespace {

bool inside(const WindowRect& r, const WindowRect& area)
{
    return r.left >= area.left && r.top >= area.top && r.left + r.width <= area.left + area.width &&
           r.top + r.height <= area.top + area.height;
}

long long overlapWith(const WindowRect& r, const std::vector<WindowRect>& others)
{
    long long total = 0;
    for (const WindowRect& o : others)
        total += OverlapArea(r, o);
    return total;
}

// The desktop as the program leaves it at the first start: the main window (706 x 551, its
// design size, with a title bar) centred on the screen, its title, menu and tool strip kept
// clear, the Sort methods and colour map windows at the top right, one under the other.
struct Desktop {
    WindowRect area;
    WindowRect main;
    WindowRect band;
    WindowRect sort;
    WindowRect map;

    explicit Desktop(int width, int height, int panel = 0)
    {
        area = {0, panel, width, height - panel};
        main = {(width - 716) / 2, panel + (height - panel - 580) / 2, 716, 580};
        band = {main.left, main.top, main.width, 29 + 22 + 39};
        sort = {width - 10 - 470, panel + 15, 470, 330};
        map = {sort.left, sort.top + sort.height, 470, 250};
    }
    FreeSpaceRequest request(const WindowRect& wanted, std::vector<WindowRect> more = {}) const
    {
        FreeSpaceRequest r;
        r.area = area;
        r.kept = {band};
        r.shown = {main, sort, map};
        r.shown.insert(r.shown.end(), more.begin(), more.end());
        r.wanted = wanted;
        return r;
    }
};

} // namespace

// The least a window can cover of the shown windows anywhere on the screen without covering a
// kept area, tried at every pixel; -1 when every place covers a kept area.
long long leastCovering(const FreeSpaceRequest& r)
{
    long long least = -1;
    for (int top = r.area.top; top + r.wanted.height <= r.area.top + r.area.height; ++top)
        for (int left = r.area.left; left + r.wanted.width <= r.area.left + r.area.width; ++left) {
            const WindowRect at{left, top, r.wanted.width, r.wanted.height};
            if (overlapWith(at, r.kept) != 0)
                continue;
            const long long covered = overlapWith(at, r.shown);
            if (least < 0 || covered < least)
                least = covered;
        }
    return least;
}

// Each tool window's own rule at the three screens the program is checked on: wherever it asks
// to go, it ends on the screen, clear of the menu and tool buttons, and covers no more of the
// shown windows than the best place on the screen would (none where there is room).
TEST(FreeSpacePlacement, ToolWindowsAvoidTheMenuToolButtonsAndOtherWindows)
{
    const struct {
        const char* name;
        int width, height; // of the window
        int left, top;     // where its own rule puts it on a 1600 pixels wide screen
        int clearFrom;     // the first screen of the list below with room for it; 3: none has
    } windows[] = {
        {"Calculate, beside the Sort methods", 430, 420, 1600 - 10 - 470 - 430, 15, 1},
        {"HTML view at the corner", 605, 561, 0, 0, 3},
        {"white balance, right and half-way down", 300, 360, 1600 - 300 - 53, 320, 0},
        {"zoom beside the main window", 150, 80, 450 + 554, 0, 0},
        {"auto-detect at the top right", 700, 420, 1600 - 700 - 10, 15, 3},
        {"over the tool strip itself", 200, 100, 500, 280, 0},
    };
    const struct {
        int width, height, panel;
    } screens[] = {{1366, 768, 0}, {1600, 1000, 0}, {1920, 1080, 24}};

    for (int screen = 0; screen < 3; ++screen) {
        const auto& s = screens[screen];
        const Desktop desk(s.width, s.height, s.panel);
        for (const auto& w : windows) {
            const WindowRect wanted{w.left * s.width / 1600, w.top + s.panel, w.width, w.height};
            const FreeSpaceRequest request = desk.request(wanted);
            const WindowRect placed = PlaceOnFreeSpace(request);
            const std::string where = std::to_string(s.width) + "x" + std::to_string(s.height) + ": " +
                                      w.name + " at " + std::to_string(placed.left) + "," +
                                      std::to_string(placed.top);
            EXPECT_EQ(placed.width, w.width) << where;
            EXPECT_EQ(placed.height, w.height) << where;
            EXPECT_TRUE(inside(placed, desk.area)) << where;
            EXPECT_EQ(OverlapArea(placed, desk.band), 0) << where;
            const long long covered = overlapWith(placed, request.shown);
            EXPECT_EQ(covered, leastCovering(request)) << where;
            if (screen >= w.clearFrom) {
                EXPECT_EQ(covered, 0) << where;
            }
        }
    }
}

TEST(FreeSpacePlacement, KeepsAFreeWantedPlaceAndOtherwiseMovesTheLeast)
{
    const Desktop desk(1600, 1000);
    // Free where it asked to be (left of the main window): it stays.
    const WindowRect free{20, 300, 200, 150};
    EXPECT_EQ(PlaceOnFreeSpace(desk.request(free)).left, 20);
    EXPECT_EQ(PlaceOnFreeSpace(desk.request(free)).top, 300);
    // Just over the main window's left edge: pushed back left to sit beside it.
    const WindowRect over{desk.main.left - 150, 500, 200, 150};
    const WindowRect placed = PlaceOnFreeSpace(desk.request(over));
    EXPECT_EQ(placed.left, desk.main.left - 200);
    EXPECT_EQ(placed.top, 500);
    // A second window wanting the same place goes beside the first, not over it.
    const WindowRect second = PlaceOnFreeSpace(desk.request(free, {free}));
    EXPECT_EQ(OverlapArea(second, free), 0);
    EXPECT_TRUE(inside(second, desk.area));
}

TEST(FreeSpacePlacement, WithoutRoomItCoversWindowsButNeverTheToolButtons)
{
    // A screen just larger than the main window: nothing fits beside it, so the new window
    // covers the picture area rather than the menu and tool strip.
    FreeSpaceRequest r;
    r.area = {0, 0, 800, 640};
    const WindowRect main{40, 30, 716, 580};
    r.kept = {{main.left, main.top, main.width, 90}};
    r.shown = {main};
    r.wanted = {0, 0, 400, 300};
    const WindowRect placed = PlaceOnFreeSpace(r);
    EXPECT_EQ(OverlapArea(placed, r.kept[0]), 0);
    EXPECT_TRUE(inside(placed, r.area));
    EXPECT_GE(placed.top, main.top + 90);
    EXPECT_EQ(overlapWith(placed, r.shown), leastCovering(r));

    // Too tall to pass the tool strip but allowed to be shorter: it opens below the strip, just
    // as much shorter as that takes; with a larger least height it keeps its height.
    r.wanted = {300, 0, 700, 600};
    r.minHeight = 200;
    const WindowRect shorter = PlaceOnFreeSpace(r);
    EXPECT_EQ(shorter.top, main.top + 90);
    EXPECT_EQ(shorter.height, 640 - (main.top + 90));
    EXPECT_EQ(shorter.width, 700);
    EXPECT_EQ(OverlapArea(shorter, r.kept[0]), 0);
    r.minHeight = 560;
    EXPECT_EQ(PlaceOnFreeSpace(r).height, 600);
    r.minHeight = 0;

    // Larger than the screen: at the area's top left, its size kept.
    r.wanted = {300, 300, 900, 700};
    const WindowRect huge = PlaceOnFreeSpace(r);
    EXPECT_EQ(huge.left, 0);
    EXPECT_EQ(huge.top, 0);
    EXPECT_EQ(huge.width, 900);
    EXPECT_EQ(huge.height, 700);
}

TEST(FreeSpacePlacement, OverlapArea)
{
    const struct {
        WindowRect a, b;
        long long area;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, 25},
        {{0, 0, 10, 10}, {10, 0, 10, 10}, 0}, // touching edges share nothing
        {{0, 0, 10, 10}, {2, 2, 3, 3}, 9},
        {{0, 0, 0, 10}, {0, 0, 10, 10}, 0},
        {{-5, -5, 10, 10}, {0, 0, 10, 10}, 25},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OverlapArea(c.a, c.b), c.area);
        EXPECT_EQ(OverlapArea(c.b, c.a), c.area);
    }
}

// With the main window as background, a tool window that finds no free room goes over the picture
// before it covers another tool window (Calculate never over the colour map or the Sort methods'
// buttons), and over neither where the screen has room.
TEST(FreeSpacePlacement, ToolWindowsGoOverThePictureBeforeOtherToolWindows)
{
    const struct {
        int width, height, panel;
    } screens[] = {{1366, 768, 0}, {1600, 1000, 0}, {1920, 1080, 24}};
    const struct {
        const char* name;
        int width, height;
    } windows[] = {{"Calculate", 385, 430}, {"Diameter", 300, 120}, {"HTML view", 605, 561}, {"Targets list", 380, 300}};
    for (const auto& s : screens) {
        const Desktop desk(s.width, s.height, s.panel);
        // The Sort methods window grown to show its readers, the colour map under it.
        const WindowRect sort{s.width - 10 - 545, s.panel + 15, 545, 408};
        const WindowRect map{sort.left, sort.top + sort.height, 380, 357};
        for (const auto& w : windows) {
            FreeSpaceRequest r;
            r.area = desk.area;
            r.kept = {desk.band};
            r.shown = {sort, map};
            r.background = {desk.main};
            r.wanted = {s.width - w.width, s.panel + 338, w.width, w.height};
            const WindowRect placed = PlaceOnFreeSpace(r);
            const std::string where = std::to_string(s.width) + "x" + std::to_string(s.height) + ": " + w.name +
                                      " at " + std::to_string(placed.left) + "," + std::to_string(placed.top);
            EXPECT_TRUE(inside(placed, desk.area)) << where;
            EXPECT_EQ(OverlapArea(placed, desk.band), 0) << where;
            // Where a place covers no tool window, that is where it goes.
            FreeSpaceRequest toolsOnly = r;
            toolsOnly.background.clear();
            if (leastCovering(toolsOnly) == 0)
                EXPECT_EQ(overlapWith(placed, r.shown), 0) << where;
            // And where the screen has room for it beside the picture as well, not over it.
            FreeSpaceRequest all = r;
            all.shown.push_back(desk.main);
            if (leastCovering(all) == 0)
                EXPECT_EQ(OverlapArea(placed, desk.main), 0) << where;
        }
    }
}

// The picture on view is the work: a window that finds no free room goes over the main window
// beside the picture before it goes over the picture, and over the picture before it covers
// another tool window.
TEST(FreeSpacePlacement, TheWorkIsCoveredOnlyWhereNothingElseIsFree)
{
    FreeSpaceRequest r;
    r.area = {0, 0, 1366, 768};
    const WindowRect main{0, 0, 1366, 768};
    r.kept = {{0, 0, 1366, 90}};
    r.background = {main};
    const WindowRect picture{10, 95, 700, 640};
    r.work = {picture};
    r.shown = {{900, 95, 466, 300}}; // Sort methods at the right
    r.wanted = {100, 200, 330, 330};   // asked for over the picture
    WindowRect placed = PlaceOnFreeSpace(r);
    EXPECT_EQ(OverlapArea(placed, picture), 0);
    EXPECT_EQ(overlapWith(placed, r.shown), 0);
    EXPECT_EQ(OverlapArea(placed, r.kept[0]), 0);
    EXPECT_TRUE(inside(placed, r.area));

    // No room beside the picture without covering the Sort methods: the picture gives way first.
    r.shown = {{712, 90, 654, 678}};
    placed = PlaceOnFreeSpace(r);
    EXPECT_EQ(overlapWith(placed, r.shown), 0);
    EXPECT_GT(OverlapArea(placed, picture), 0);
    // As little of it as it can.
    EXPECT_EQ(OverlapArea(placed, picture), OverlapArea({0, 768 - 330, 330, 330}, picture));
}

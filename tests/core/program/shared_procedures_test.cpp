/*
 * Tests shared helpers: a three-entry recent-file list kept in a settings store, path and text
 * clean-up, a field-range reader for separated text, Pause driven by injected clock and event
 * hooks, and ResetTargetArrays. The RecentFiles fixture gives each test a fresh in-memory store
 * and reads the three entries back in order.
 */
#include "core/program/shared_procedures.h"
#include "core/base/settings_store.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {
struct RecentFiles : ::testing::Test {
    MemorySettingsStore store;
    std::vector<std::string> entries() const
    {
        // Slots not yet filled read as empty strings, as the first check shows.
        return {store.dia("cdOpenAsFile1Setting"), store.dia("cdOpenAsFile2Setting"), store.dia("cdOpenAsFile3Setting")};
    }
};
} // namespace

TEST_F(RecentFiles, NewestFirstWithoutRepeats)
{
    AddRecentFile(store, "/p/a.bmp");
    EXPECT_EQ(entries(), (std::vector<std::string>{"/p/a.bmp", "", ""}));
    AddRecentFile(store, "/p/b.bmp");
    AddRecentFile(store, "/p/c.bmp");
    EXPECT_EQ(entries(), (std::vector<std::string>{"/p/c.bmp", "/p/b.bmp", "/p/a.bmp"}));
    AddRecentFile(store, "/p/b.bmp"); // entry 2 moves to the top
    EXPECT_EQ(entries(), (std::vector<std::string>{"/p/b.bmp", "/p/c.bmp", "/p/a.bmp"}));
    AddRecentFile(store, "/p/d.bmp"); // the oldest falls off
    EXPECT_EQ(entries(), (std::vector<std::string>{"/p/d.bmp", "/p/b.bmp", "/p/c.bmp"}));
    // An empty name is ignored rather than pushed to the top.
    AddRecentFile(store, "");
    EXPECT_EQ(entries(), (std::vector<std::string>{"/p/d.bmp", "/p/b.bmp", "/p/c.bmp"}));
}

TEST(ModGLB, NormalizePath)
{
    // Doubled separators are collapsed after a leading pair, so a network-share prefix keeps its
    // two separators.
    EXPECT_EQ(NormalizePath("\\\\server\\\\share\\dir"), "\\\\server\\share\\dir");
    EXPECT_EQ(NormalizePath("C:\\\\data\\x.bmp"), "C:\\data\\x.bmp");
    EXPECT_EQ(NormalizePath("/home//user/x.bmp"), "/home/user/x.bmp");
    EXPECT_EQ(NormalizePath("//server//share/x"), "//server/share/x");
    EXPECT_EQ(NormalizePath("/plain/path"), "/plain/path");
}

TEST(ModGLB, TextBeforeControlChar)
{
    // The text stops at the first control character, here the zero padding after "120".
    EXPECT_EQ(TextBeforeControlChar(std::string("120") + std::string(9, '\0')), "120");
    EXPECT_EQ(TextBeforeControlChar("abc"), "abc");
    EXPECT_EQ(TextBeforeControlChar("ab\x1e" "cd"), "ab");
    EXPECT_EQ(TextBeforeControlChar("  ab  "), "  "); // n is the trimmed length, the cut is not trimmed
    EXPECT_EQ(TextBeforeControlChar(""), "");
}

TEST(ModGLB, CountOccurrencesIsNonOverlapping)
{
    EXPECT_EQ(CountOccurrences("", "a"), 0);
    // Counting resumes after each match, so "aaaa" holds two "aa" and not three.
    EXPECT_EQ(CountOccurrences("aaaa", "aa"), 2);
    EXPECT_EQ(CountOccurrences("1~12~121", "12"), 2);
    EXPECT_EQ(CountOccurrences("abc", "x"), 0);
}

TEST(ModGLB, GetFieldRange)
{
    // Fields are counted from 0, and last is one past the final field taken. last is passed by
    // reference: a value not above first is raised to first + 1 and written back, here 3. A range
    // past the end is clipped, or gives "" when first lies beyond the last field.
    int last = 3;
    EXPECT_EQ(GetFieldRange("a~b~c~d", 1, '~', last), "b~c");
    last = 0; // raised to first + 1
    EXPECT_EQ(GetFieldRange("a~b~c~d", 2, '~', last), "c");
    EXPECT_EQ(last, 3);
    last = 9;
    EXPECT_EQ(GetFieldRange("a~b~c", 1, '~', last), "b~c");
    last = 9;
    EXPECT_EQ(GetFieldRange("a~b~c", 5, '~', last), "");
    last = 1;
    EXPECT_EQ(GetFieldRange("a~b", 32767, '~', last), "");
    last = 1;
    EXPECT_EQ(GetFieldRange("a~b", 0, '~', last), "a");
}

TEST(ModGLB, PauseRunsEventsUntilTheTimeIsUp)
{
    double clock = 100.0;
    int pumps = 0;
    // The clock hook returns the time, and each event pump advances it by 0.25, so a pause of 2
    // takes 8 pumps. Clearing the hooks afterwards keeps later tests off the fake clock.
    setPauseHooks({[&] { return clock; }, [&] { ++pumps; clock += 0.25; }});
    Pause(2);
    EXPECT_EQ(pumps, 8);
    setPauseHooks({});
}

TEST(ModGLB, ResetTargetArraysLeavesOneClearedElement)
{
    AppState state;
    state.TargetColors = {1, 2, 3};
    state.TargetRecords = {"a", "b"};
    // Each array ends with one default element rather than none.
    ResetTargetArrays(state);
    EXPECT_EQ(state.TargetColors, std::vector<ColorValue>{0});
    EXPECT_EQ(state.TargetRecords, std::vector<std::string>{""});
    EXPECT_EQ(state.ParamValues.size(), 1u);
    EXPECT_EQ(state.SortedValues.size(), 1u);
}

/*
 * Checks how a field asked of a slide level is fitted and named. FitSlideField takes the asked
 * corner and size, the level's size, a pixel limit, a side limit and the side to keep; the table
 * gives the field expected for each case, and every result must also stay within the pixel limit.
 * The naming tests build a caption and a file base from the slide path and the field; the file
 * base must hold no slash, no backslash and no leading dot.
 */
#include "core/main_window/slide_field.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(SlideField, FitKeepsTheFieldOnTheLevelAndWithinTheLimit)
{
    struct Case {
        const char* what;
        SlideField asked;
        int64_t levelWidth, levelHeight, maxPixels, maxSide;
        SlideFieldKeep keep;
        SlideField fitted;
    };
    // In "limit then corner" the pixel limit first narrows the width from 400 to 100, since the
    // height is kept, and only then is the corner moved in from 950 to 1000 - 100 = 900; in "kept
    // side over the limit alone" the kept width itself is cut to 500 and the height falls to 1.
    const Case cases[] = {
        {"fits as asked", {1, 100, 200, 300, 400}, 1000, 800, 1'000'000, 65500, SlideFieldKeep::Width, {1, 100, 200, 300, 400}},
        {"corner moved in", {0, 900, 700, 300, 400}, 1000, 800, 1'000'000, 65500, SlideFieldKeep::Width, {0, 700, 400, 300, 400}},
        {"negative corner", {0, -5, -9, 10, 10}, 1000, 800, 1'000'000, 65500, SlideFieldKeep::Width, {0, 0, 0, 10, 10}},
        {"wider than the level", {0, 50, 0, 5000, 10}, 1000, 800, 1'000'000, 65500, SlideFieldKeep::Width, {0, 0, 0, 1000, 10}},
        {"empty sides become 1", {0, 3, 3, 0, -4}, 1000, 800, 1'000'000, 65500, SlideFieldKeep::Width, {0, 3, 3, 1, 1}},
        {"side limit", {0, 0, 0, 90000, 10}, 100000, 100000, 1'000'000'000, 65500, SlideFieldKeep::Width, {0, 0, 0, 65500, 10}},
        {"pixel limit, width kept", {0, 0, 0, 400, 400}, 1000, 800, 40'000, 65500, SlideFieldKeep::Width, {0, 0, 0, 400, 100}},
        {"pixel limit, height kept", {0, 0, 0, 400, 400}, 1000, 800, 40'000, 65500, SlideFieldKeep::Height, {0, 0, 0, 100, 400}},
        {"kept side over the limit alone", {0, 0, 0, 900, 5}, 1000, 800, 500, 65500, SlideFieldKeep::Width, {0, 0, 0, 500, 1}},
        {"limit then corner", {0, 950, 0, 400, 400}, 1000, 800, 40'000, 65500, SlideFieldKeep::Height, {0, 900, 0, 100, 400}},
    };
    for (const Case& c : cases) {
        const SlideField got = FitSlideField(c.asked, c.levelWidth, c.levelHeight, c.maxPixels, c.maxSide, c.keep);
        EXPECT_EQ(got, c.fitted) << c.what << ": " << got.x << "," << got.y << " " << got.width << "x" << got.height;
        EXPECT_LE(got.width * got.height, c.maxPixels) << c.what;
    }
}

TEST(SlideField, NamesRecordTheSlideAndTheField)
{
    // The caption keeps the file name with its extension; the file base drops folders and
    // extension and appends level, corner and size.
    const SlideField field{1, 4000, 2000, 2000, 1500};
    EXPECT_EQ(SlideFieldCaption("scan.svs", field), "scan.svs [level 1, 4000,2000 2000x1500]");
    EXPECT_EQ(SlideFieldFileBase("/data/slides/scan.svs", field), "scan_L1_x4000_y2000_2000x1500");
}

TEST(SlideField, FileBaseTakesNothingThatLeadsElsewhere)
{
    const SlideField field{0, 0, 0, 10, 10};
    struct Case {
        const char* path;
        const char* base;
    };
    // Only the last path part is used: dots, spaces, brackets and shell signs become underscores,
    // letters outside ASCII stay, and an empty name becomes "slide".
    const Case cases[] = {
        {"/a/b/../../etc/passwd.svs", "passwd_L0_x0_y0_10x10"},
        {"/slides/...svs", "___L0_x0_y0_10x10"},
        {"/slides/..", "__L0_x0_y0_10x10"},
        {"C:\\slides\\case 7 (b).ndpi", "case_7__b__L0_x0_y0_10x10"},
        {"/slides/a\nb;rm -rf *.tif", "a_b_rm_-rf___L0_x0_y0_10x10"},
        {"/slides/.hidden.scn", "_hidden_L0_x0_y0_10x10"},
        {"/slides/Präparat.svs", "Präparat_L0_x0_y0_10x10"},
        {"/slides/", "slide_L0_x0_y0_10x10"},
    };
    for (const Case& c : cases) {
        const std::string base = SlideFieldFileBase(c.path, field);
        EXPECT_EQ(base, c.base) << c.path;
        EXPECT_EQ(base.find('/'), std::string::npos);
        EXPECT_EQ(base.find('\\'), std::string::npos);
        EXPECT_NE(base.front(), '.');
    }
    // A very long name is cut, never inside a character.
    std::string longName = "/s/";
    for (int i = 0; i < 60; ++i)
        longName += "ä";
    longName += ".svs";
    // Each ä takes two bytes in UTF-8, so sixty of them make 120 bytes; the expected base keeps
    // the first 100, exactly fifty whole characters.
    const std::string base = SlideFieldFileBase(longName, field);
    EXPECT_EQ(base, std::string(longName.substr(3, 100)) + "_L0_x0_y0_10x10");
}

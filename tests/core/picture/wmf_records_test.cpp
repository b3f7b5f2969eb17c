#include "core/picture/wmf_records.h"
#include "support/wmf_builder.h"

#include <gtest/gtest.h>

using namespace tintara;
using tintara::test::WmfBuilder;

TEST(WmfRecords, FrameComesFromTheWindowOrTheHeader)
{
    const auto plain = ReadWmfFrame(WmfBuilder(10, 20, 970, 740, 1440).bytes());
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->placeable);
    EXPECT_EQ(plain->right, 970);
    int w = 0, h = 0;
    WmfFramePixels(*plain, 96, w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);

    const auto windowed = ReadWmfFrame(WmfBuilder(0, 0, 100, 100, 1440).window(5, 6, 50, 60).bytes());
    ASSERT_TRUE(windowed);
    EXPECT_EQ(windowed->left, 5);
    EXPECT_EQ(windowed->bottom, 66);
}

TEST(WmfRecords, OnlyABitmapCoveringTheWholeFrameIsTaken)
{
    const std::vector<uint32_t> px(6, 0x112233);
    EXPECT_TRUE(FindFrameBitmap(WmfBuilder(0, 0, 30, 20, 96).window(0, 0, 30, 20).stretchDib(3, 2, px, 0, 0, 30, 20).bytes()));
    EXPECT_FALSE(FindFrameBitmap(WmfBuilder(0, 0, 30, 20, 96).window(0, 0, 30, 20).stretchDib(3, 2, px, 0, 0, 15, 20).bytes()));
    EXPECT_FALSE(FindFrameBitmap(WmfBuilder(0, 0, 30, 20, 96).window(0, 0, 30, 20).stretchDib(3, 2, px, 1, 0, 30, 20).bytes()));
    EXPECT_FALSE(FindFrameBitmap(WmfBuilder(0, 0, 30, 20, 96).filledRect(1, 2, 3, 0, 0, 30, 20).bytes()));
}

TEST(WmfRecords, DamagedFilesAreRecognisedWithoutReadingPastTheEnd)
{
    const std::string good = WmfBuilder(0, 0, 30, 20, 96).filledRect(1, 2, 3, 0, 0, 30, 20).bytes();
    EXPECT_TRUE(LooksLikeWmf(good));
    EXPECT_FALSE(LooksLikeWmf("BM not a metafile at all, just text"));
    for (size_t cut : {size_t(3), size_t(21), size_t(30), size_t(45), good.size() - 7})
        EXPECT_FALSE(ReadWmfFrame(good.substr(0, cut)) && FindFrameBitmap(good.substr(0, cut))) << cut;
    std::string huge = good;
    huge[40] = '\xff'; // first record claims far more words than the file holds
    huge[41] = '\xff';
    EXPECT_FALSE(ReadWmfFrame(huge));
}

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

namespace {

// A DIB header of w x h at bpp with the given compression, followed by `bits` bytes of bits.
std::string dib(int32_t w, int32_t h, uint16_t bpp, uint32_t compression, size_t bits)
{
    std::string d;
    auto put16 = [&d](uint16_t v) { d += static_cast<char>(v & 0xFF), d += static_cast<char>(v >> 8); };
    auto put32 = [&put16](uint32_t v) { put16(static_cast<uint16_t>(v & 0xFFFF)), put16(static_cast<uint16_t>(v >> 16)); };
    put32(40);
    put32(static_cast<uint32_t>(w));
    put32(static_cast<uint32_t>(h));
    put16(1);
    put16(bpp);
    put32(compression);
    for (int i = 0; i < 5; ++i)
        put32(0);
    return d + std::string(bits, '\x7f');
}

uint16_t u(int v) { return static_cast<uint16_t>(static_cast<int16_t>(v)); }

// A metafile whose one STRETCHDIB draws the part (sx, sy, sw, sh) of the bitmap.
std::string stretchDib(const std::string& bitmap, int sx, int sy, int sw, int sh)
{
    return WmfBuilder(0, 0, 30, 20, 96)
        .window(0, 0, 30, 20)
        .record(0x0F43, {0x0020, 0x00CC, 0, u(sh), u(sw), u(sy), u(sx), 20, 30, 0, 0}, bitmap)
        .bytes();
}

} // namespace

// A drawing library sizes its copy of a record's bitmap from the header and the part drawn and
// reads the bits the header promises: each of these once made it ask for gigabytes or read past
// the record.
TEST(WmfRecords, BitmapsThatCannotBeDrawnSafelyAreNamed)
{
    constexpr long long kLimit = 40'000'000;
    const std::string whole = dib(9, 7, 24, 0, 28 * 7);
    struct Case {
        const char* what;
        std::string file;
        const char* problem; // empty: fine
    };
    const Case cases[] = {
        {"a whole bitmap drawn whole", stretchDib(whole, 0, 0, 9, 7), ""},
        {"a part of it", stretchDib(whole, 2, 3, 4, 4), ""},
        {"a top-down bitmap", stretchDib(dib(9, -7, 24, 0, 28 * 7), 0, 0, 9, 7), ""},
        {"run-length bits shorter than the picture", stretchDib(dib(300, 200, 8, 1, 40), 0, 0, 300, 200), ""},
        {"the part below the bitmap (found by fuzzing)", stretchDib(whole, 0, 8192, 9, 7), "outside its bitmap"},
        {"the part reaching past the bottom", stretchDib(whole, 0, 6, 9, 7), "outside its bitmap"},
        {"a negative origin", stretchDib(whole, -1, 0, 9, 7), "outside its bitmap"},
        {"a negative size", stretchDib(whole, 0, 0, -9, 7), "outside its bitmap"},
        {"bits cut short", stretchDib(dib(9, 7, 24, 0, 28 * 6), 0, 0, 9, 7), "cut short"},
        {"a huge declared size", stretchDib(dib(60000, 60000, 8, 1, 64), 0, 0, 1, 1), "more than a picture may have"},
        {"a zero width", stretchDib(dib(0, 7, 24, 0, 0), 0, 0, 0, 7), "no size"},
        {"a bit depth of 7", stretchDib(dib(9, 7, 7, 0, 28 * 7), 0, 0, 9, 7), "unknown bit depth"},
        {"a compression no bitmap has (found by fuzzing)", stretchDib(dib(9, 7, 24, 0xECE40000, 28 * 7), 0, 0, 9, 7),
         "unknown compression"},
        {"run lengths of 8 bits at 24 bits a pixel", stretchDib(dib(9, 7, 24, 1, 28 * 7), 0, 0, 9, 7),
         "unknown compression"},
    };
    for (const Case& c : cases) {
        const std::string problem = WmfDrawingProblem(c.file, kLimit);
        if (*c.problem == '\0')
            EXPECT_EQ(problem, "") << c.what;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
    }
    // A header whose largest record is larger than the file (found by fuzzing: 1.3 GB asked for).
    std::string claims = stretchDib(whole, 0, 0, 9, 7);
    claims[22 + 12 + 3] = '\x28';
    EXPECT_EQ(WmfDrawingProblem(claims, kLimit), "the header declares a record larger than the file");

    // A bitmap drawn outside itself after a record of function 0 that is not the closing record
    // (found by fuzzing: the drawing library plays on past it and asked for 12 GB).
    const std::string past = WmfBuilder(0, 0, 30, 20, 96)
                                 .window(0, 0, 30, 20)
                                 .record(0x0000, {0, 0})
                                 .record(0x0940, {0x0020, 0x00CC, 0, 0, 4, 1285, 0, 0}, dib(5, 4, 8, 0, 1024 + 32))
                                 .bytes();
    EXPECT_EQ(WmfDrawingProblem(past, kLimit), "a bitmap record draws outside its bitmap");

    // A blit whose record ends before its bitmap's header (found by fuzzing: the drawing library
    // read the header from what its buffer held past the record and asked for 12 GB), and one of
    // the size the format gives a blit without a bitmap, which paints a pattern.
    const std::string headerCut = WmfBuilder(0, 0, 30, 20, 96)
                                      .window(0, 0, 30, 20)
                                      .record(0x0B41, {0x0020, 0x00CC, 5, 6, 0, 0, 20, 30, 0, 0}, std::string("\x28\0\0\0", 4))
                                      .bytes();
    EXPECT_EQ(WmfDrawingProblem(headerCut, kLimit), "a bitmap record is cut short");
    const std::string pattern = WmfBuilder(0, 0, 30, 20, 96)
                                    .window(0, 0, 30, 20)
                                    .record(0x0B41, {0x0020, 0x00F0, 5, 6, 0, 0, 0, 20, 30, 0, 0})
                                    .bytes();
    EXPECT_EQ(WmfDrawingProblem(pattern, kLimit), "");

    // Many bitmaps each within the limit, together far beyond it.
    WmfBuilder many(0, 0, 30, 20, 96);
    many.window(0, 0, 30, 20);
    for (int i = 0; i < 8; ++i)
        many.record(0x0F43, {0x0020, 0x00CC, 0, 1, 1, 0, 0, 20, 30, 0, 0}, dib(5000, 5000, 8, 1, 16));
    EXPECT_NE(WmfDrawingProblem(many.bytes(), kLimit).find("more than a picture may have"), std::string::npos);
}

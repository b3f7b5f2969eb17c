#include "io/slide/tiled_tiff_reader.h"
#include "io/slide/slide_file.h"

#include "io/slide/test_slide.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>

using namespace tintara;
using namespace tintara::testing;

namespace {

// Discs on a stained-looking background that changes from pixel to pixel, so that JPEG's
// subsampled colour and every tile's border matter.
SlidePattern TissuePattern(int width, int height)
{
    SlidePattern pattern = FieldPattern(width, height, 256);
    pattern.background.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    uint32_t seed = 7;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 28);
            uint8_t* p = &pattern.background[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
            p[0] = static_cast<uint8_t>(200 + (x * 37 / width) + noise);
            p[1] = static_cast<uint8_t>(150 + (y * 60 / height) + noise);
            p[2] = static_cast<uint8_t>(170 + ((x + y) % 50) - noise);
        }
    return pattern;
}

struct Written {
    const char* name;
    uint16_t compression;
    bool ycbcr;
};

// Where a tile's data lies in the file: its offset and byte count.
bool TileData(const std::string& path, uint32_t tile, uint64_t& offset, uint64_t& size)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return false;
    offset = TIFFGetStrileOffset(tif, tile);
    size = TIFFGetStrileByteCount(tif, tile);
    TIFFClose(tif);
    return size > 0;
}

void Overwrite(const std::string& path, uint64_t offset, const std::string& bytes)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Makes the first directory's tile claim bytes of data: its entry in the tile byte counts of a
// classic little-endian TIFF, as libtiff writes them, set to bytes.
bool ClaimTileBytes(const std::string& path, uint32_t tile, uint32_t bytes)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const auto word = [&](uint64_t at, int size) {
        unsigned char b[4] = {};
        file.seekg(static_cast<std::streamoff>(at));
        file.read(reinterpret_cast<char*>(b), size);
        return size == 2 ? uint32_t{b[0]} | uint32_t{b[1]} << 8
                         : uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    };
    if (word(0, 2) != 0x4949 || word(2, 2) != 42)
        return false;
    const uint32_t directory = word(4, 4);
    for (uint32_t k = 0, entries = word(directory, 2); k < entries; ++k) {
        const uint64_t entry = directory + 2 + 12 * uint64_t{k};
        if (word(entry, 2) != TIFFTAG_TILEBYTECOUNTS || word(entry + 2, 2) != TIFF_LONG || word(entry + 4, 4) <= tile)
            continue;
        const uint32_t at = word(entry + 4, 4) == 1 ? static_cast<uint32_t>(entry + 8) : word(entry + 8, 4);
        const unsigned char b[4] = {static_cast<unsigned char>(bytes), static_cast<unsigned char>(bytes >> 8),
                                    static_cast<unsigned char>(bytes >> 16), static_cast<unsigned char>(bytes >> 24)};
        file.seekp(static_cast<std::streamoff>(at + 4 * uint64_t{tile}));
        file.write(reinterpret_cast<const char*>(b), 4);
        return static_cast<bool>(file);
    }
    return false;
}

// The peak of the resident memory since it was last set back (VmHWM), in bytes; 0 when unknown.
size_t PeakResident()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

} // namespace

// A tile's byte count is believed only as far as the file holds that many bytes and a tile of
// its size could need them: a small slide whose tile claims a gigabyte fails that tile's fields
// with the reason, without the gigabyte.
TEST(TiledTiffReader, ATileClaimingMoreThanTheFileHoldsIsDamagedNotAllocated)
{
    TempFolder folder;
    const std::string path = folder.file("claims.tif");
    ASSERT_TRUE(WritePyramidalTiff(path, TissuePattern(768, 512), 1, 256, 0, RESUNIT_CENTIMETER, true, COMPRESSION_JPEG));
    ASSERT_TRUE(ClaimTileBytes(path, 1, 1000000000u));
    SlideFile slide;
    ASSERT_TRUE(slide.open(path)) << slide.error();
    ASSERT_TRUE(slide.readsTilesItself()) << slide.ownReaderRefusal();
    EXPECT_FALSE(slide.readRegion(0, 0, 0, 256, 256).isNull()) << slide.error();
    [[maybe_unused]] bool peakKnown = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5") && PeakResident() > 0;
    [[maybe_unused]] const size_t before = PeakResident();
    EXPECT_TRUE(slide.readRegion(0, 200, 0, 200, 100).isNull());
    EXPECT_NE(slide.error().find("the tile at column 1, row 0 of directory 0 is damaged: its data (1000000000 bytes"),
              std::string::npos)
        << slide.error();
    EXPECT_NE(slide.error().find("runs past the end of the file"), std::string::npos) << slide.error();
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    peakKnown = false; // the sanitizer's own memory would be counted
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    if (peakKnown)
        EXPECT_LT(PeakResident() - before, size_t{64} << 20);
#endif

    // Within the file, a count no tile of its size could need.
    EXPECT_EQ(TileDataBeyondBounds(0, MostTileBytes(256, 256), uint64_t{1} << 32, 256, 256), "");
    EXPECT_NE(TileDataBeyondBounds(0, MostTileBytes(256, 256) + 1, uint64_t{1} << 32, 256, 256).find("more than a"),
              std::string::npos);
    EXPECT_NE(TileDataBeyondBounds(1000, 10, 1009, 256, 256).find("runs past the end"), std::string::npos);
    EXPECT_NE(TileDataBeyondBounds(UINT64_MAX, 2, 1009, 256, 256).find("runs past the end"), std::string::npos);
}

// Every kind of tile the own reader takes gives, field by field, the very pixels OpenSlide gives:
// fields inside one tile, across tile borders, at and beyond the slide's edge, on every level.
// The slide is 1001 x 701, so the last tiles are partly outside it and the levels' downsample is
// not a whole number (those fields OpenSlide blends, and reads itself).
TEST(TiledTiffReader, GivesOpenSlidesPixelsFieldByField)
{
    const Written kinds[] = {
        {"JPEG YCbCr", COMPRESSION_JPEG, true},
        {"JPEG RGB", COMPRESSION_JPEG, false},
        {"Deflate", COMPRESSION_ADOBE_DEFLATE, false},
        {"LZW", COMPRESSION_LZW, false},
        {"none", COMPRESSION_NONE, false},
    };
    const SlidePattern pattern = TissuePattern(1001, 701);
    TempFolder folder;
    for (const Written& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string path = folder.file(std::string("slide-") + std::to_string(&kind - kinds) + ".tif");
        ASSERT_TRUE(WritePyramidalTiff(path, pattern, 3, 256, 0, RESUNIT_CENTIMETER, true, kind.compression, kind.ycbcr));
        SlideFile fast, reference;
        ASSERT_TRUE(fast.open(path)) << fast.error();
        ASSERT_TRUE(reference.open(path, SlideReading::OpenSlideOnly)) << reference.error();
        EXPECT_TRUE(fast.readsTilesItself()) << fast.ownReaderRefusal();
        EXPECT_FALSE(reference.readsTilesItself());
        ASSERT_EQ(fast.levels().size(), reference.levels().size());
        const struct {
            int64_t x, y;
            int width, height;
        } fields[] = {
            {0, 0, 256, 256},     // one whole tile
            {10, 20, 100, 90},    // inside one tile
            {200, 150, 300, 260}, // across two tile borders each way
            {0, 0, 1001, 701},    // the whole level
            {900, 600, 256, 256}, // over the slide's edge
            {-30, -20, 80, 60},   // before its start
            {1200, 900, 40, 40},  // wholly beyond it
            {255, 255, 2, 2},     // four tiles' corners
        };
        for (size_t level = 0; level < fast.levels().size(); ++level)
            for (const auto& f : fields) {
                SCOPED_TRACE("level " + std::to_string(level) + " at " + std::to_string(f.x) + "," + std::to_string(f.y));
                const QImage mine = fast.readRegion(static_cast<int>(level), f.x, f.y, f.width, f.height);
                const QImage theirs = reference.readRegion(static_cast<int>(level), f.x, f.y, f.width, f.height);
                ASSERT_FALSE(mine.isNull()) << fast.error();
                ASSERT_FALSE(theirs.isNull()) << reference.error();
                EXPECT_EQ(mine.format(), QImage::Format_RGB32);
                EXPECT_TRUE(mine == theirs);
            }
    }
}

// A field buffer handed back is filled again in place; one still held elsewhere is left alone.
TEST(TiledTiffReader, ReusesTheFieldBufferOnlyWhenNoOneElseHoldsIt)
{
    TempFolder folder;
    const std::string path = folder.file("slide.tif");
    ASSERT_TRUE(WritePyramidalTiff(path, TissuePattern(512, 512), 1, 256, 0, RESUNIT_CENTIMETER, true, COMPRESSION_JPEG));
    SlideFile slide;
    ASSERT_TRUE(slide.open(path)) << slide.error();
    QImage field;
    ASSERT_TRUE(slide.readRegionInto(0, 0, 0, 300, 300, field)) << slide.error();
    const uchar* first = field.constBits();
    ASSERT_TRUE(slide.readRegionInto(0, 200, 200, 300, 300, field)) << slide.error();
    EXPECT_EQ(field.constBits(), first);
    EXPECT_TRUE(field == slide.readRegion(0, 200, 200, 300, 300));
    const QImage kept = field;
    ASSERT_TRUE(slide.readRegionInto(0, 0, 0, 300, 300, field)) << slide.error();
    EXPECT_NE(field.constBits(), kept.constBits());
    EXPECT_TRUE(kept == slide.readRegion(0, 200, 200, 300, 300));
}

// Two neighbouring fields read by two readers of the slide (two threads) decode the tiles they
// share once: the second finds them in the shared tiles.
TEST(TiledTiffReader, DecodesATileTwoFieldsShareOnce)
{
    TempFolder folder;
    const std::string path = folder.file("slide.tif");
    ASSERT_TRUE(WritePyramidalTiff(path, TissuePattern(1024, 512), 1, 256, 0, RESUNIT_CENTIMETER, true, COMPRESSION_JPEG));
    const std::vector<std::pair<int64_t, int64_t>> sizes = {{1024, 512}};
    TiledTiffReader one, two;
    std::string why;
    ASSERT_TRUE(one.open(path, sizes, why)) << why;
    ASSERT_TRUE(two.open(path, sizes, why)) << why;
    two.shareTiles(one.tiles());
    std::vector<uint32_t> left(300 * 300), right(300 * 300);
    std::string error;
    // Left covers tile (0,0) whole and (1,0), (0,1), (1,1) in part; right covers (1,0), (1,1)
    // again and (2,0), (2,1) in part.
    ASSERT_TRUE(one.read(0, 0, 0, 300, 300, left.data(), 300, error)) << error;
    EXPECT_EQ(one.tiles()->stored(), 3u);
    ASSERT_TRUE(two.read(0, 300, 0, 300, 300, right.data(), 300, error)) << error;
    EXPECT_EQ(one.tiles()->stored(), 5u);
}

// A damaged tile fails the fields that cover it with a message naming the tile, never hangs, and
// costs nothing else: the other fields of the slide still read as they are.
TEST(TiledTiffReader, ADamagedTileFailsOnlyItsFieldsWithAClearMessage)
{
    const Written kinds[] = {
        {"JPEG YCbCr", COMPRESSION_JPEG, true},
        {"Deflate", COMPRESSION_ADOBE_DEFLATE, false},
    };
    const SlidePattern pattern = TissuePattern(768, 512);
    TempFolder folder;
    for (const Written& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string path = folder.file(std::string("damaged-") + std::to_string(&kind - kinds) + ".tif");
        ASSERT_TRUE(WritePyramidalTiff(path, pattern, 1, 256, 0, RESUNIT_CENTIMETER, true, kind.compression, kind.ycbcr));
        SlideFile intact;
        ASSERT_TRUE(intact.open(path)) << intact.error();
        const QImage before = intact.readRegion(0, 0, 0, 256, 256);
        ASSERT_FALSE(before.isNull()) << intact.error();
        // Tile 1 (column 1, row 0): a JPEG tile's second half overwritten by an end marker and
        // noise; a Deflate tile's stream header by noise.
        uint64_t offset = 0, size = 0;
        ASSERT_TRUE(TileData(path, 1, offset, size));
        if (kind.compression == COMPRESSION_JPEG) {
            std::string junk(static_cast<size_t>(size / 2), '\x5a');
            junk[0] = '\xff';
            junk[1] = '\xd9';
            Overwrite(path, offset + size / 2, junk);
        } else {
            Overwrite(path, offset, "\x5a\x5a\x5a\x5a");
        }

        SlideFile slide;
        ASSERT_TRUE(slide.open(path)) << slide.error();
        ASSERT_TRUE(slide.readsTilesItself());
        EXPECT_TRUE(slide.readRegion(0, 0, 0, 256, 256) == before);
        const QImage failed = slide.readRegion(0, 200, 0, 200, 100);
        EXPECT_TRUE(failed.isNull());
        EXPECT_NE(slide.error().find("the tile at column 1, row 0"), std::string::npos) << slide.error();
        EXPECT_NE(slide.error().find("damaged"), std::string::npos) << slide.error();
        // Another reading of the slide still reads the fields that do not touch the tile.
        SlideFile again;
        ASSERT_TRUE(again.open(path)) << again.error();
        EXPECT_TRUE(again.readRegion(0, 0, 0, 256, 256) == before);
        EXPECT_FALSE(again.readRegion(0, 512, 256, 256, 256).isNull()) << again.error();
    }
}

// A slide whose tiles the own reader does not decode (here RGBA, four samples a pixel) is read by
// OpenSlide, saying why.
TEST(TiledTiffReader, LeavesSlidesItDoesNotDecodeToOpenSlide)
{
    TempFolder folder;
    const std::string path = folder.file("rgba.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    for (int level = 0; level < 2; ++level) {
        const uint32_t side = 512u >> level;
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, level == 0 ? 0 : FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 256u);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 256u);
        std::vector<uint8_t> tile(256 * 256 * 4);
        for (size_t k = 0; k < tile.size(); k += 4) {
            tile[k] = 120;
            tile[k + 1] = 60;
            tile[k + 2] = 30;
            tile[k + 3] = 255;
        }
        for (uint32_t y = 0; y < side; y += 256)
            for (uint32_t x = 0; x < side; x += 256)
                ASSERT_GE(TIFFWriteTile(tif, tile.data(), x, y, 0, 0), 0);
        ASSERT_TRUE(TIFFWriteDirectory(tif));
    }
    TIFFClose(tif);
    SlideFile slide;
    ASSERT_TRUE(slide.open(path)) << slide.error();
    EXPECT_FALSE(slide.readsTilesItself());
    EXPECT_NE(slide.ownReaderRefusal().find("8-bit RGB"), std::string::npos) << slide.ownReaderRefusal();
    const QImage region = slide.readRegion(0, 100, 100, 300, 300);
    ASSERT_FALSE(region.isNull()) << slide.error();
    EXPECT_EQ(region.pixel(150, 150), qRgb(120, 60, 30));
}

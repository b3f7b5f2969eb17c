// Compressed TIFFs whose strips or tiles are damaged inside: Qt's reader would draw the damage as
// grey and go on. Each is refused, naming the picture, the strip or tile and the decoder's words;
// the same files whole read as they were written.
#include "io/picture/picture_file.h"
#include "support/damaged_pictures.h"
#include "support/temp_folder.h"

#include <QByteArray>
#include <QImage>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <vector>

using namespace tintara;
using namespace tintara::testing;

namespace {

struct TiffLayout {
    const char* name;
    uint16_t compression;
    bool tiled;
};

// The picture as an 8-bit RGB TIFF in the given layout, written by libtiff, with the offsets and
// lengths of its strips or tiles.
QByteArray writeTiff(const QImage& picture, const TiffLayout& layout, std::vector<uint64_t>& offsets,
                     std::vector<uint64_t>& lengths)
{
    TempFolder folder;
    const std::string path = folder.file("t.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return {};
    const int width = picture.width(), height = picture.height();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
    if (layout.compression == COMPRESSION_JPEG)
        TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 90);
    const auto rgbAt = [&](int x, int y, unsigned char* p) {
        const QRgb c = x < width && y < height ? picture.pixel(x, y) : qRgb(255, 255, 255);
        p[0] = static_cast<unsigned char>(qRed(c));
        p[1] = static_cast<unsigned char>(qGreen(c));
        p[2] = static_cast<unsigned char>(qBlue(c));
    };
    if (layout.tiled) {
        const int side = 16;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, side);
        std::vector<unsigned char> tile(static_cast<size_t>(side * side * 3));
        for (int ty = 0; ty < height; ty += side)
            for (int tx = 0; tx < width; tx += side) {
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x)
                        rgbAt(tx + x, ty + y, &tile[static_cast<size_t>((y * side + x) * 3)]);
                TIFFWriteTile(tiff, tile.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0, 0);
            }
    } else {
        const int rows = 8;
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
        std::vector<unsigned char> strip(static_cast<size_t>(width * rows * 3));
        for (int s = 0; s * rows < height; ++s) {
            const int n = std::min(rows, height - s * rows);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < width; ++x)
                    rgbAt(x, s * rows + y, &strip[static_cast<size_t>((y * width + x) * 3)]);
            TIFFWriteEncodedStrip(tiff, static_cast<uint32_t>(s), strip.data(), static_cast<tmsize_t>(n * width * 3));
        }
    }
    TIFFWriteDirectory(tiff);
    TIFFClose(tiff);
    tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return {};
    const uint32_t parts = layout.tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    offsets.clear();
    lengths.clear();
    for (uint32_t k = 0; k < parts; ++k) {
        offsets.push_back(layout.tiled ? TIFFGetStrileOffset(tiff, k) : TIFFGetStrileOffset(tiff, k));
        lengths.push_back(TIFFGetStrileByteCount(tiff, k));
    }
    TIFFClose(tiff);
    return QByteArray::fromStdString(TempFolder::read(path));
}

} // namespace

TEST(DamagedTiff, ACompressedStripOrTileDamagedInsideIsRefusedByName)
{
    const QImage picture = busyPicture(96, 64);
    const TiffLayout layouts[] = {
        {"jpeg-tiles.tif", COMPRESSION_JPEG, true},
        {"jpeg-strips.tif", COMPRESSION_JPEG, false},
        {"deflate-tiles.tif", COMPRESSION_ADOBE_DEFLATE, true},
        {"deflate-strips.tif", COMPRESSION_ADOBE_DEFLATE, false},
        {"lzw-strips.tif", COMPRESSION_LZW, false},
    };
    for (const TiffLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        std::vector<uint64_t> offsets, lengths;
        const QByteArray whole = writeTiff(picture, layout, offsets, lengths);
        ASSERT_FALSE(whole.isEmpty());
        ASSERT_GE(offsets.size(), 4u);
        const PictureReadResult read = ReadPictureData(whole, layout.name);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        EXPECT_EQ(read.image.size(), picture.size());

        // 64 bytes in the middle of the middle part garbled (or all of it, where it is shorter):
        // Deflate data decodes on from there without an error, and only its checksum tells.
        const size_t part = offsets.size() / 2;
        QByteArray garbled = whole;
        const uint64_t from = offsets[part] + (lengths[part] > 128 ? lengths[part] / 2 - 32 : 0);
        for (uint64_t k = from; k < std::min(from + 64, offsets[part] + lengths[part]); ++k)
            garbled[static_cast<qsizetype>(k)] = static_cast<char>(k * 7919 % 251);
        const PictureReadResult damaged = ReadPictureData(garbled, layout.name);
        EXPECT_FALSE(damaged.ok());
        EXPECT_TRUE(damaged.error.contains(layout.name)) << damaged.error.toStdString();
        const QString which = QString("%1 %2 of its %3 does not decode")
                                  .arg(layout.tiled ? "tile" : "strip")
                                  .arg(part + 1)
                                  .arg(offsets.size());
        EXPECT_TRUE(damaged.error.contains(which)) << damaged.error.toStdString();
    }
}

TEST(DamagedTiff, AJpegTileEndingEarlyIsRefused)
{
    // The tile's data ends halfway, with the end-of-image marker, as a tile cut short by its
    // writer would.
    const QImage picture = busyPicture(64, 64);
    std::vector<uint64_t> offsets, lengths;
    const QByteArray whole = writeTiff(picture, {"cut.tif", COMPRESSION_JPEG, true}, offsets, lengths);
    ASSERT_EQ(offsets.size(), 16u);
    QByteArray cut = whole;
    const qsizetype middle = static_cast<qsizetype>(offsets[5] + lengths[5] / 2);
    cut[middle] = '\xFF';
    cut[middle + 1] = '\xD9';
    const PictureReadResult read = ReadPictureData(cut, "cut.tif");
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.error.contains("cut.tif") && read.error.contains("tile 6 of its 16 does not decode"))
        << read.error.toStdString();
}

TEST(DamagedTiff, WhatLibtiffSaysOfAPictureNamesIt)
{
    // A whole 4 x 2 RGB TIFF with a field of a tag no one knows, which libtiff warns of when Qt's
    // reader opens it.
    QByteArray tiff("II*\0", 4);
    const auto put16 = [&tiff](uint16_t v) { tiff.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8)); };
    const auto put32 = [&](uint32_t v) {
        put16(static_cast<uint16_t>(v & 0xFFFF));
        put16(static_cast<uint16_t>(v >> 16));
    };
    const uint16_t entries = 10;
    const uint32_t bitsAt = 8 + 2 + entries * 12 + 4, pixelsAt = bitsAt + 6;
    put32(8);
    put16(entries);
    const auto shortEntry = [&](uint16_t tag, uint16_t value) {
        put16(tag);
        put16(3);
        put32(1);
        put16(value);
        put16(0);
    };
    const auto longEntry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        put16(tag);
        put16(type);
        put32(count);
        put32(value);
    };
    shortEntry(256, 4);                  // width
    shortEntry(257, 2);                  // height
    longEntry(258, 3, 3, bitsAt);        // 8 bits a sample
    shortEntry(259, 1);                  // uncompressed
    shortEntry(262, 2);                  // RGB
    longEntry(273, 4, 1, pixelsAt);      // the one strip
    shortEntry(277, 3);                  // samples a pixel
    shortEntry(278, 2);                  // rows a strip
    longEntry(279, 4, 1, 4 * 2 * 3);     // the strip's bytes
    shortEntry(65000, 7);                // unknown
    put32(0);
    put16(8);
    put16(8);
    put16(8);
    for (int k = 0; k < 4 * 2 * 3; ++k)
        tiff.append(static_cast<char>(k * 10));

    ::testing::internal::CaptureStderr();
    const PictureReadResult read = ReadPictureData(tiff, "odd.tif");
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    ASSERT_NE(said.find("65000"), std::string::npos) << said;
    // Every line libtiff wrote names the picture.
    size_t lines = 0;
    for (size_t at = 0; at < said.size();) {
        const size_t end = said.find('\n', at);
        const std::string line = said.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty()) {
            ++lines;
            EXPECT_NE(line.find(": warning: odd.tif: "), std::string::npos) << line;
        }
        at = end == std::string::npos ? said.size() : end + 1;
    }
    EXPECT_GT(lines, 0u);
}

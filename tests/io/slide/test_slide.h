#pragma once
// Small whole slides the tests make themselves: a pyramidal tiled TIFF, written with libtiff, of
// coloured discs on white, laid out field by field so that a test knows which fields are blank.
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tintara::testing {

struct SlideDisc {
    int x = 0, y = 0, radius = 0;
    uint8_t r = 0, g = 0, b = 0;
};

// The picture of a slide at full resolution: discs on white, or on a picture of its own.
struct SlidePattern {
    int width = 0, height = 0;
    std::vector<SlideDisc> discs;
    std::vector<uint8_t> background; // red, green, blue of each pixel, rows top-down; white when empty

    std::vector<uint8_t> pixels() const
    {
        std::vector<uint8_t> rgb = background;
        if (rgb.empty())
            rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 255);
        for (const SlideDisc& d : discs)
            for (int y = std::max(0, d.y - d.radius); y <= std::min(height - 1, d.y + d.radius); ++y)
                for (int x = std::max(0, d.x - d.radius); x <= std::min(width - 1, d.x + d.radius); ++x)
                    if ((x - d.x) * (x - d.x) + (y - d.y) * (y - d.y) <= d.radius * d.radius) {
                        uint8_t* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
                        p[0] = d.r;
                        p[1] = d.g;
                        p[2] = d.b;
                    }
        return rgb;
    }
};

// Fields of field by field pixels; the field in column c and row r holds discs when c + r is
// even (dark brown, light brown and blue ones in turn, a different number in each field) and is
// blank otherwise.
inline SlidePattern FieldPattern(int width, int height, int field)
{
    SlidePattern pattern{width, height, {}, {}};
    static const uint8_t colours[3][3] = {{110, 70, 45}, {160, 112, 72}, {80, 82, 136}};
    const int spacing = 40;
    int kind = 0;
    for (int row = 0; row * field < height; ++row)
        for (int col = 0; col * field < width; ++col) {
            if ((row + col) % 2 != 0)
                continue;
            const int rows = 4 + (row * 3 + col) % 6; // rows of discs: a different count per field
            for (int j = 0; j < rows; ++j)
                for (int i = 0; i * spacing + 2 * spacing < field; ++i) {
                    const int x = col * field + spacing + i * spacing;
                    const int y = row * field + spacing + j * spacing;
                    if (x + 14 >= width || y + 14 >= height)
                        continue;
                    const uint8_t* c = colours[kind++ % 3];
                    pattern.discs.push_back({x, y, 14, c[0], c[1], c[2]});
                }
        }
    return pattern;
}

// Half the size, each pixel the mean of the two by two it stands for.
inline std::vector<uint8_t> HalfSize(const std::vector<uint8_t>& rgb, int width, int height, int& newWidth,
                                     int& newHeight)
{
    newWidth = std::max(1, width / 2);
    newHeight = std::max(1, height / 2);
    std::vector<uint8_t> out(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * 3);
    for (int y = 0; y < newHeight; ++y)
        for (int x = 0; x < newWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int sx = std::min(width - 1, 2 * x + dx), sy = std::min(height - 1, 2 * y + dy);
                        sum += rgb[(static_cast<size_t>(sy) * static_cast<size_t>(width) + static_cast<size_t>(sx)) * 3 + static_cast<size_t>(c)];
                    }
                out[(static_cast<size_t>(y) * static_cast<size_t>(newWidth) + static_cast<size_t>(x)) * 3 + static_cast<size_t>(c)] =
                    static_cast<uint8_t>((sum + 2) / 4);
            }
    return out;
}

// Writes the pattern as a tiled TIFF with levels each half the size of the one before, tiles of
// at most largestTile pixels square. Each level gets tiles that fit it whole (256, else 128, 64,
// ...), unless sameTiles asks for largestTile on every level, as slide writers do: OpenSlide 3.4
// misreads a level narrower or lower than its tile unless the tiles are JPEG. With pixelsPerUnit
// above 0 every level carries its resolution (level 0's, halved with each level) in unit
// (RESUNIT_CENTIMETER or RESUNIT_INCH). The tiles are compressed with compression (JPEG tiles hold
// YCbCr subsampled 2 by 2 when ycbcr, as scanners write them, else RGB). Returns false when
// libtiff refuses.
inline bool WritePyramidalTiff(const std::string& path, const SlidePattern& pattern, int levels, int largestTile = 256,
                               double pixelsPerUnit = 0, uint16_t unit = RESUNIT_CENTIMETER, bool sameTiles = false,
                               uint16_t compression = COMPRESSION_ADOBE_DEFLATE, bool ycbcr = true)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    std::vector<uint8_t> rgb = pattern.pixels();
    int width = pattern.width, height = pattern.height;
    bool ok = true;
    for (int level = 0; level < levels && ok; ++level) {
        if (level > 0) {
            int w = 0, h = 0;
            rgb = HalfSize(rgb, width, height, w, h);
            width = w;
            height = h;
        }
        int tile = largestTile;
        while (!sameTiles && tile > 16 && (width % tile != 0 || height % tile != 0))
            tile /= 2;
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, level == 0 ? 0 : FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
        if (compression == COMPRESSION_JPEG && ycbcr) {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
            TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        } else {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        }
        if (compression == COMPRESSION_JPEG)
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 85);
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, static_cast<uint32_t>(tile));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, static_cast<uint32_t>(tile));
        if (pixelsPerUnit > 0) {
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(pixelsPerUnit / (1 << level)));
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(pixelsPerUnit / (1 << level)));
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit);
        }
        std::vector<uint8_t> buffer(static_cast<size_t>(tile) * static_cast<size_t>(tile) * 3);
        for (int ty = 0; ty < height && ok; ty += tile)
            for (int tx = 0; tx < width && ok; tx += tile) {
                std::fill(buffer.begin(), buffer.end(), 255);
                for (int y = 0; y < tile && ty + y < height; ++y)
                    for (int x = 0; x < tile && tx + x < width; ++x)
                        for (int c = 0; c < 3; ++c)
                            buffer[(static_cast<size_t>(y) * static_cast<size_t>(tile) + static_cast<size_t>(x)) * 3 + static_cast<size_t>(c)] =
                                rgb[(static_cast<size_t>(ty + y) * static_cast<size_t>(width) + static_cast<size_t>(tx + x)) * 3 + static_cast<size_t>(c)];
                ok = TIFFWriteTile(tif, buffer.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0, 0) >= 0;
            }
        ok = ok && TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return ok;
}

} // namespace tintara::testing

/*
 * Reduces the colours of a 24-bit buffer in place and, for the nearest-colour method, also records
 * one table index per pixel. Convert picks a table from the depth and method settings, and either
 * hands the 16-colour case to the filter engine or fills a ReducedBitmap and passes it to
 * reduceToNearest. reduceToNearest maps each pixel to a table entry, writes that entry's colour
 * back over the pixel, and only then stores the result in reduced_.
 */
#include "core/picture/palette_reductions.h"

#include "core/picture/picture_filters.h"

#include <array>
#include <cstdlib>

namespace tintara {

namespace {

// The largest possible sum is 3 * 255^2 = 195075, which fits in an int.
int squaredDistance(int r, int g, int b, ColorValue c)
{
    const int dr = r - redOf(c), dg = g - greenOf(c), db = b - blueOf(c);
    return dr * dr + dg * dg + db * db;
}

// Nearest of five levels for each channel value, ties to the lower level. Because the halftone
// table is a cube, the nearest entry by squared distance is the nearest level in each channel,
// and the lowest index among equals has the lowest levels.
std::array<uint8_t, 256> nearestLevel(const std::array<int, 5>& levels)
{
    std::array<uint8_t, 256> nearest{};
    for (int v = 0; v < 256; ++v) {
        // Ties keep the lower level because the comparison is strict: with levels {0, 64, ...}, v
        // = 32 is 32 from both 0 and 64 and gets 0, while v = 33 gets 1.
        int best = 0;
        for (int i = 1; i < 5; ++i)
            if (std::abs(v - levels[static_cast<size_t>(i)]) < std::abs(v - levels[static_cast<size_t>(best)]))
                best = i;
        nearest[static_cast<size_t>(v)] = static_cast<uint8_t>(best);
    }
    return nearest;
}

} // namespace

void PaletteReduction::Convert(PixelBuffer& buffer, ProgressSink* owner)
{
    // Cleared first, so every early return leaves no stale reduced picture.
    reduced_.reset();
    if (buffer.IsEmpty())
        return;
    if (reductionMethod_ == 2 && colourDepth_ == 1) {
        palette_ = std::make_unique<ColourTable>();
        palette_->Create16Colour();
        // ApplyPalette into a temporary buffer and back, without the temporary buffer.
        PictureFilters::ReducePalette(buffer, *palette_, true, owner);
        return;
    }
    if (reductionMethod_ != 0)
        return;
    auto reduced = std::make_unique<ReducedBitmap>();
    if (colourDepth_ == 0) {
        reduced->bitsPerPixel = 1;
        reduced->table = {rgbColor(0, 0, 0), rgbColor(255, 255, 255)};
    } else if (colourDepth_ == 2) {
        reduced->bitsPerPixel = 8;
        palette_ = std::make_unique<ColourTable>();
        palette_->CreateHalfTone();
        // Palette indices run from 1 to Count() inclusive.
        for (int i = 1; i <= palette_->Count(); ++i) {
            // Red is lowered by 28 and clamped at 0, so 255 becomes 227, the top of the red levels
            // used in reduceToNearest.
            const int red = palette_->Red(i) > 28 ? palette_->Red(i) - 28 : 0;
            reduced->table.push_back(rgbColor(red, palette_->Green(i), palette_->Blue(i)));
        }
    } else {
        return;
    }
    reduceToNearest(buffer, std::move(reduced));
}

void PaletteReduction::reduceToNearest(PixelBuffer& buffer, std::unique_ptr<ReducedBitmap> reduced)
{
    const int width = buffer.Width(), height = buffer.Height();
    reduced->indices.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    const auto& table = reduced->table;
    const bool cube = reduced->bitsPerPixel == 8;
    const auto redLevel = nearestLevel({0, 36, 100, 164, 227});
    const auto level = nearestLevel({0, 64, 128, 192, 255});
    for (int y = 0; y < height; ++y) {
        // Storage rows run bottom to top, so index row y reads storage row height - 1 - y.
        uint8_t* p = buffer.StorageRow(height - 1 - y);
        uint8_t* index = reduced->indices.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x, p += 3) {
            int k;
            if (cube) {
                // The index reads blue * 25 + green * 5 + red, where p[0] is blue. For example,
                // blue 200, green 100 and red 40 give levels 3, 2 and 1, so k = 86. This lands on
                // the right entry only if the table runs in that order.
                k = 25 * level[p[0]] + 5 * level[p[1]] + redLevel[p[2]];
            } else {
                k = 0;
                // The search starts at entry 0 and uses a strict comparison, so the lowest index
                // wins among equal distances.
                for (int i = 1; i < static_cast<int>(table.size()); ++i)
                    if (squaredDistance(p[2], p[1], p[0], table[static_cast<size_t>(i)]) <
                        squaredDistance(p[2], p[1], p[0], table[static_cast<size_t>(k)]))
                        k = i;
            }
            index[x] = static_cast<uint8_t>(k);
            const ColorValue c = table[static_cast<size_t>(k)];
            // The table colour is written back in the buffer's blue, green, red byte order.
            p[0] = static_cast<uint8_t>(blueOf(c));
            p[1] = static_cast<uint8_t>(greenOf(c));
            p[2] = static_cast<uint8_t>(redOf(c));
        }
    }
    reduced_ = std::move(reduced);
}

} // namespace tintara

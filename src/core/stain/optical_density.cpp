#include "core/stain/optical_density.h"

#include "core/base/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tintara {

namespace {

constexpr int kMinWhitePixels = 25;

double whiteOf(const StainWhite& white, int c)
{
    return c == 0 ? white.red : (c == 1 ? white.green : white.blue);
}

// Byte offset of channel c (0 red, 1 green, 2 blue) in a pixel of a view.
constexpr int byteOf(int c) { return 2 - c; }

// The median of the values counted in a histogram of 256 bins holding n values.
double histogramMedian(const std::array<long long, 256>& counts, long long n)
{
    // The values at 0-based positions (n - 1) / 2 and n / 2 of the sorted list.
    const long long lowPos = (n - 1) / 2, highPos = n / 2;
    int low = -1, high = -1;
    long long seen = 0;
    for (int v = 0; v < 256 && high < 0; ++v) {
        seen += counts[static_cast<size_t>(v)];
        if (low < 0 && seen > lowPos)
            low = v;
        if (seen > highPos)
            high = v;
    }
    return (low + high) / 2.0;
}

} // namespace

double OpticalDensity(int value, double white)
{
    const double od = -std::log10(std::max(value, 1) / white);
    return od > 0 ? od : 0.0;
}

OpticalDensityTable::OpticalDensityTable(const StainWhite& white)
{
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            table_[static_cast<size_t>(c)][static_cast<size_t>(v)] = static_cast<float>(OpticalDensity(v, whiteOf(white, c)));
}

void CountChannels(const PictureView& picture, ChannelCounts& counts)
{
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* p = picture.row(y);
        for (int x = 0; x < picture.width; ++x, p += picture.pixelStride)
            for (int c = 0; c < 3; ++c)
                ++counts[static_cast<size_t>(c)][p[byteOf(c)]];
    }
}

StainWhite WhiteOfCounts(const ChannelCounts& counts)
{
    StainWhite white;
    for (int c = 0; c < 3; ++c) {
        const auto& h = counts[static_cast<size_t>(c)];
        long long n = 0, sum = 0;
        for (int v = 0; v < 256; ++v) {
            n += h[static_cast<size_t>(v)];
            sum += h[static_cast<size_t>(v)] * v;
        }
        if (n == 0)
            continue; // an empty picture keeps the default white
        int best = -1;
        for (int v = 0; v < 256; ++v) {
            // Above the mean: v > sum / n, compared in integers.
            if (static_cast<long long>(v) * n <= sum || h[static_cast<size_t>(v)] == 0)
                continue;
            if (best < 0 || h[static_cast<size_t>(v)] >= h[static_cast<size_t>(best)])
                best = v;
        }
        if (best < 0) // every pixel has the one value of the mean
            best = static_cast<int>(sum / n);
        (c == 0 ? white.red : (c == 1 ? white.green : white.blue)) = best;
    }
    return white;
}

StainWhite EstimateWhite(const PictureView& picture)
{
    ChannelCounts counts{};
    CountChannels(picture, counts);
    return WhiteOfCounts(counts);
}

bool PickWhite(const PictureView& picture, const PixelRect& rect, StainWhite& white, std::string& error)
{
    const PictureView part = picture.part(rect);
    const int64_t n = static_cast<int64_t>(part.width) * part.height;
    if (part.empty() || n < kMinWhitePixels) {
        error = "The white needs a rectangle of at least " + intText(kMinWhitePixels) +
                " pixels of the picture; this one holds " + intText(part.empty() ? 0 : n) + ".";
        return false;
    }
    ChannelCounts counts{};
    for (int y = 0; y < part.height; ++y) {
        const uint8_t* p = part.row(y);
        for (int x = 0; x < part.width; ++x, p += part.pixelStride)
            for (int c = 0; c < 3; ++c)
                ++counts[static_cast<size_t>(c)][p[byteOf(c)]];
    }
    StainWhite picked{histogramMedian(counts[0], n), histogramMedian(counts[1], n), histogramMedian(counts[2], n)};
    if (!CheckWhite(picked, error))
        return false;
    white = picked;
    return true;
}

bool CheckWhite(const StainWhite& white, std::string& error)
{
    for (int c = 0; c < 3; ++c) {
        const double v = whiteOf(white, c);
        if (!(v >= 1 && v <= 255)) {
            // Whole sentences from the table, so that no piece of the text is built in the code:
            // the packaging's spelling check reads such pieces as misspelt words.
            static const char* const sentences[] = {"The red channel of the white is ",
                                                    "The green channel of the white is ",
                                                    "The blue channel of the white is "};
            error = sentences[c] + formatReal(v) + "; each channel of the white must lie between 1 and 255.";
            return false;
        }
    }
    return true;
}

} // namespace tintara

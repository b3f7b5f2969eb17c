/*
 * Builds small PixelBuffer pictures for the image tests and records progress calls as text. A
 * picture can be filled with one colour, built grey from rows of numbers, or filled with random
 * bytes from a seed. samePixels compares two pictures pixel by pixel. RecordingProgress appends
 * each progress call to its log in order, and progressLine builds the line that a text call with
 * ProgressText's output leaves there, so a test can compare a whole log with the lines it expects.
 */
#pragma once
// Small pictures and a progress recorder shared by the image tests.
#include "core/picture/pixel_buffer.h"
#include "core/picture/progress.h"
#include "support/plain_number.h"

#include <random>
#include <string>
#include <vector>

namespace tintara::testing {

inline PixelBuffer uniformPicture(int w, int h, ColorValue c)
{
    PixelBuffer dib;
    dib.Create(w, h);
    dib.fillRect(0, 0, w, h, c);
    return dib;
}

// The width comes from the first row, so there must be at least one row. Row 0 is the top of the
// picture, and each value v becomes the grey rgbColor(v, v, v).
inline PixelBuffer greyRows(const std::vector<std::vector<int>>& rowsTopDown)
{
    PixelBuffer dib;
    dib.Create(static_cast<int>(rowsTopDown[0].size()), static_cast<int>(rowsTopDown.size()));
    for (size_t y = 0; y < rowsTopDown.size(); ++y)
        for (size_t x = 0; x < rowsTopDown[y].size(); ++x) {
            const int v = rowsTopDown[y][x];
            dib.SetPixel(static_cast<int>(x), static_cast<int>(y), rgbColor(v, v, v));
        }
    return dib;
}

// Writes every stored byte straight through Bits(), padding included, stride times height bytes in
// all, so the same seed always gives the same buffer.
inline PixelBuffer randomPicture(int w, int h, unsigned seed)
{
    PixelBuffer dib;
    dib.Create(w, h);
    std::mt19937 rng(seed);
    for (int i = 0; i < dib.BytesPerScanLine() * h; ++i)
        dib.Bits()[i] = static_cast<uint8_t>(rng());
    return dib;
}

// Pictures of different sizes are unequal. Otherwise the pixels are compared through GetPixel, so
// padding bytes never count.
inline bool samePixels(const PixelBuffer& a, const PixelBuffer& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y))
                return false;
    return true;
}

struct RecordingProgress : ProgressSink {
    std::vector<std::string> log;
    // Each entry starts with the kind of call, so one log keeps all three kinds in the order they
    // came.
    void setProgressValue(double v) override { log.push_back("value " + tintara::testing::plainNumber(v)); }
    void setProgressText(const std::string& t) override { log.push_back("text " + t); }
    void waitSeconds(int s) override { log.push_back("wait " + std::to_string(s)); }
};

inline std::string progressLine(long long percent, int spaces = kProgressSpaces)
{
    return "text " + ProgressText(percent, spaces);
}

} // namespace tintara::testing

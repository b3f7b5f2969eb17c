/*
 * Cross-checks ForEachTargetPixel against AverageTargetColour on a seeded random picture. For each
 * diameter, top and left tried, the test sums the walked pixels, counting off-picture reads as
 * 255. Rounding those sums must reproduce the averaged red and green channels.
 */
#include "core/targets/target_circle.h"
#include "core/targets/target_average_colour.h"

#include "core/picture/pixel_buffer.h"

#include <gtest/gtest.h>

#include <random>

using namespace tintara;

// Whatever else is measured on a target is measured on the pixels its colour is averaged over.
TEST(TargetCircle, WalksThePixelsTheAverageColourIsTakenOver)
{
    PixelBuffer dib;
    dib.Create(30, 30);
    // The fixed seed gives the same picture on every run; blue stays 0, so only red and green are
    // compared.
    std::mt19937 rng(4);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            dib.SetPixel(x, y, rgbColor(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), 0));
    for (int diameter : {0, 1, 2, 3, 6, 7, 12}) {
        // With top -3 or left 27 and the larger diameters, part of the circle falls outside the 30
        // x 30 picture, which exercises the white-outside rule.
        for (int top : {-3, 4, 9}) {
            for (int left : {5, 20, 27}) {
                SCOPED_TRACE(std::to_string(diameter) + " at " + std::to_string(left) + "," + std::to_string(top));
                long long red = 0, green = 0, n = 0;
                ForEachTargetPixel(top, left, diameter, [&](int x, int y) {
                    const ColorValue c = dib.GetPixel(x, y);
                    red += c < 0 ? 255 : redOf(c);
                    green += c < 0 ? 255 : greenOf(c);
                    ++n;
                });
                // Diameter 0 must also walk at least one pixel, the one under the point.
                ASSERT_GT(n, 0);
                const ColorValue average = AverageTargetColour(dib, top, left, diameter);
                EXPECT_EQ(redOf(average), roundToInt(static_cast<double>(red) / static_cast<double>(n)));
                EXPECT_EQ(greenOf(average), roundToInt(static_cast<double>(green) / static_cast<double>(n)));
            }
        }
    }
}

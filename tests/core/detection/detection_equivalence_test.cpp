// The fast detection must give what the text detection gives: the same centres in the same
// order, the same markers, drawings, pauses, progress and captions, and the same group list.
#include "core/detection/detection_grid.h"
#include "core/detection/detection_text.h"
#include "core/detection/detection_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace tintara;
using namespace tintara::testing;

namespace {

enum class Kind { Blobs, Touching, Solid, Edges, Digits, Count };

struct Generator {
    std::mt19937 rng;
    explicit Generator(unsigned seed) : rng(seed) {}
    int pick(int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    // Object colours vary inside the range and backgrounds outside it, so the packed comparison
    // is exercised rather than one fixed colour.
    ColorValue object() { return rgbColor(pick(0, 255), pick(0, 255), pick(101, 179)); }
    ColorValue background() { return rgbColor(pick(0, 255), pick(0, 255), chance(50) ? pick(0, 99) : pick(181, 255)); }

    void ellipse(cDIBSection& p, int cx, int cy, int rx, int ry)
    {
        const ColorValue c = object();
        for (int y = cy - ry; y <= cy + ry; ++y)
            for (int x = cx - rx; x <= cx + rx; ++x) {
                const double dx = (x - cx) / (rx + 0.5), dy = (y - cy) / (ry + 0.5);
                if (dx * dx + dy * dy <= 1)
                    p.SetPixel(x, y, c);
            }
    }

    void speckle(cDIBSection& p, int percent, bool objects)
    {
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x)
                if (chance(percent))
                    p.SetPixel(x, y, objects ? object() : background());
    }

    cDIBSection picture(Kind kind, int step)
    {
        // Step 1 samples every pixel: keep those pictures smaller so the text search stays quick.
        const int limit = step == 1 ? 70 : 150;
        const int w = kind == Kind::Digits ? pick(100, limit + 10) : pick(20, limit);
        const int h = pick(20, limit);
        cDIBSection p;
        p.Create(w, h);
        p.fillRect(0, 0, w, h, rgbColor(200, 180, 220));
        switch (kind) {
        case Kind::Blobs:
            for (int n = pick(2, 14); n > 0; --n)
                ellipse(p, pick(0, w), pick(0, h), pick(1, 12), pick(1, 12));
            speckle(p, 2, true);
            speckle(p, 2, false);
            break;
        case Kind::Touching: {
            // Squares one grid step apart, side by side and corner to corner, and diagonal lines.
            const int cell = step * pick(1, 3);
            for (int y = 0; y < h; y += cell)
                for (int x = 0; x < w; x += cell)
                    if (((x / cell + y / cell) % 2 == 0) == chance(80))
                        p.fillRect(x, y, x + cell, y + cell, object());
            for (int n = pick(0, 4); n > 0; --n) {
                const int x0 = pick(0, w), thick = pick(1, 2 * step);
                for (int y = 0; y < h; ++y)
                    p.fillRect(x0 + y, y, x0 + y + thick, y + 1, object());
            }
            break;
        }
        case Kind::Solid:
            for (int n = pick(1, 3); n > 0; --n) {
                if (chance(50))
                    p.fillRect(pick(-10, w / 2), pick(-10, h / 2), pick(w / 2, w + 10), pick(h / 2, h + 10), object());
                else
                    ellipse(p, pick(0, w), pick(0, h), pick(10, 40), pick(10, 40));
            }
            if (chance(50)) { // a bar joining two regions, and holes
                const int y = pick(0, h - 1);
                p.fillRect(0, y, w, y + pick(1, 2 * step + 1), object());
            }
            speckle(p, chance(50) ? 0 : 3, false);
            break;
        case Kind::Edges:
            for (int n = pick(3, 10); n > 0; --n) {
                const int side = pick(0, 3);
                const int x = side == 0 ? 0 : side == 1 ? w - 1 : pick(0, w - 1);
                const int y = side == 2 ? 0 : side == 3 ? h - 1 : pick(0, h - 1);
                ellipse(p, x + pick(-3, 3), y + pick(-3, 3), pick(2, 14), pick(2, 14));
            }
            break;
        case Kind::Digits:
            // Many small separate groups in long columns make the search window matter, and
            // three-digit rows and columns give the digit search something to find.
            speckle(p, pick(8, 25), true);
            for (int n = pick(0, 6); n > 0; --n)
                ellipse(p, pick(0, w), pick(0, h), pick(1, 5), pick(3, 30));
            break;
        case Kind::Count:
            break;
        }
        return p;
    }

    DetectionSettings settings(int step)
    {
        DetectionSettings s;
        s.etalon0 = chance(50) ? kRangeLow : kRangeHigh;
        s.etalon1 = s.etalon0 == kRangeLow ? kRangeHigh : kRangeLow;
        s.step = step;
        s.radius0 = pick(2, 8);
        s.radius1 = s.radius0 + pick(1, 8);
        if (chance(20))
            std::swap(s.radius0, s.radius1);
        s.count0 = PixelCount(s.radius0, step);
        s.count1 = PixelCount(s.radius1, step);
        if (chance(25)) { // limits typed freely, including very small ones
            s.count0 = pick(0, 6);
            s.count1 = pick(0, 40);
        }
        s.reduction = chance(35);
        s.debugging = chance(20);
        return s;
    }
};

struct Outcome {
    std::vector<DetectionPoint> results;
    std::vector<std::string> groups;
    std::vector<std::string> log;
};

template <typename Detection>
Outcome detect(const cDIBSection& picture, const DetectionSettings& settings)
{
    LoggingHost host;
    Detection d(picture, host);
    d.settings = settings;
    d.StartDetection();
    return {d.Results(), d.GroupTexts(), host.log};
}

} // namespace

TEST(DetectionEquivalence, FastDetectionMatchesTheTextDetection)
{
    int withResults = 0, cases = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        Generator g(seed);
        const Kind kind = static_cast<Kind>(seed % static_cast<unsigned>(Kind::Count));
        const int step = g.pick(1, 5);
        const cDIBSection picture = g.picture(kind, step);
        const DetectionSettings settings = g.settings(step);
        const Outcome text = detect<TextGroupDetection>(picture, settings);
        const Outcome grid = detect<GridGroupDetection>(picture, settings);
        ++cases;
        withResults += text.results.empty() ? 0 : 1;
        ASSERT_EQ(grid.results, text.results) << "seed " << seed;
        ASSERT_EQ(grid.groups, text.groups) << "seed " << seed;
        ASSERT_EQ(grid.log, text.log) << "seed " << seed;
    }
    EXPECT_GT(withResults, cases / 2); // the pictures are not trivially empty
}

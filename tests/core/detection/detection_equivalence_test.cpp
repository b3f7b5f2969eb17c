// The fast detection must give what the text detection gives: the same centres in the same
// order, the same markers, drawings, pauses, progress and captions, and the same group list.
#include "core/detection/detection_grid.h"
#include "core/detection/detection_text.h"
#include "core/detection/detection_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <type_traits>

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

    void ellipse(PixelBuffer& p, int cx, int cy, int rx, int ry)
    {
        const ColorValue c = object();
        for (int y = cy - ry; y <= cy + ry; ++y)
            for (int x = cx - rx; x <= cx + rx; ++x) {
                const double dx = (x - cx) / (rx + 0.5), dy = (y - cy) / (ry + 0.5);
                if (dx * dx + dy * dy <= 1)
                    p.SetPixel(x, y, c);
            }
    }

    void speckle(PixelBuffer& p, int percent, bool objects)
    {
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x)
                if (chance(percent))
                    p.SetPixel(x, y, objects ? object() : background());
    }

    PixelBuffer picture(Kind kind, int step)
    {
        // Step 1 samples every pixel: keep those pictures smaller so the text search stays quick.
        const int limit = step == 1 ? 70 : 150;
        const int w = kind == Kind::Digits ? pick(100, limit + 10) : pick(20, limit);
        const int h = pick(20, limit);
        PixelBuffer p;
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
Outcome detect(const PixelBuffer& picture, const DetectionSettings& settings)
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
        const PixelBuffer picture = g.picture(kind, step);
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

namespace {

// Stained tissue as a colour range "darker than grey 200" sees it: a smooth random field of
// tissue density with lumens and gaps, dark nuclei, fine noise and speckles, so that most grid
// points are in range, joined into large winding groups that touch across every kind of corner.
PixelBuffer tissuePicture(Generator& g, int w, int h)
{
    // Coarse random values, bilinearly interpolated, give the density.
    const int cell = g.pick(6, 30);
    const int cw = w / cell + 2, ch = h / cell + 2;
    std::vector<int> coarse(static_cast<size_t>(cw * ch));
    for (int& v : coarse)
        v = g.pick(0, 255);
    const int threshold = g.pick(60, 170); // how much of the picture is tissue
    PixelBuffer p;
    p.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = x / cell, j = y / cell;
            const double fx = static_cast<double>(x % cell) / cell, fy = static_cast<double>(y % cell) / cell;
            auto at = [&](int a, int b) { return coarse[static_cast<size_t>(b * cw + a)]; };
            const double v = (1 - fy) * ((1 - fx) * at(i, j) + fx * at(i + 1, j)) +
                             fy * ((1 - fx) * at(i, j + 1) + fx * at(i + 1, j + 1)) + g.pick(-25, 25);
            if (v > threshold) {
                const int shade = g.pick(120, 195);
                p.SetPixel(x, y, rgbColor(shade + g.pick(0, 40), shade - g.pick(0, 30), shade - g.pick(0, 20)));
            } else {
                p.SetPixel(x, y, rgbColor(g.pick(200, 255), g.pick(200, 255), g.pick(201, 255)));
            }
        }
    for (int n = g.pick(0, 30); n > 0; --n)
        g.ellipse(p, g.pick(0, w), g.pick(0, h), g.pick(2, 9), g.pick(2, 9));
    if (g.chance(50))
        g.speckle(p, g.pick(1, 6), g.chance(50));
    return p;
}

DetectionSettings tissueSettings(Generator& g, int step)
{
    DetectionSettings s = g.settings(step);
    s.etalon0 = 1;
    s.etalon1 = rgbColor(200, 200, 200);
    if (g.chance(50))
        std::swap(s.etalon0, s.etalon1);
    return s;
}

template <typename Detection>
Outcome detectStoppedAfter(const PixelBuffer& picture, const DetectionSettings& settings, bool byPoints, int events)
{
    LoggingHost host;
    Detection d(picture, host);
    d.settings = settings;
    if constexpr (std::is_same_v<Detection, GridGroupDetection>)
        d.joinByPoints = byPoints;
    host.onEvents = [&] {
        if (events >= 0 && host.events == events)
            d.RequestStop();
    };
    d.StartDetection();
    return {d.Results(), d.GroupTexts(), host.log};
}

} // namespace

// The union-find join against the join that looks at every point of a group on each visit, on
// tissue large enough for groups to be joined many times over and split again, and on the
// pictures above; and against the text detection on the smaller tissue pictures.
TEST(DetectionEquivalence, UnionFindJoinMatchesTheJoinByPoints)
{
    int joinedAway = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        Generator g(seed * 7919);
        const int step = g.pick(1, 5);
        const bool small = seed % 4 == 0;
        const int limit = small ? (step == 1 ? 60 : 110) : (step == 1 ? 160 : 420);
        const PixelBuffer picture = seed % 5 == 0 ? g.picture(static_cast<Kind>(seed % static_cast<unsigned>(Kind::Count)), step)
                                                  : tissuePicture(g, g.pick(20, limit), g.pick(20, limit));
        const DetectionSettings settings = seed % 5 == 0 ? g.settings(step) : tissueSettings(g, step);
        const Outcome fast = detectStoppedAfter<GridGroupDetection>(picture, settings, false, -1);
        const Outcome byPoints = detectStoppedAfter<GridGroupDetection>(picture, settings, true, -1);
        ASSERT_EQ(fast.results, byPoints.results) << "seed " << seed;
        ASSERT_EQ(fast.groups, byPoints.groups) << "seed " << seed;
        ASSERT_EQ(fast.log, byPoints.log) << "seed " << seed;
        if (small) {
            const Outcome text = detectStoppedAfter<TextGroupDetection>(picture, settings, false, -1);
            ASSERT_EQ(fast.results, text.results) << "seed " << seed;
            ASSERT_EQ(fast.groups, text.groups) << "seed " << seed;
        }
        joinedAway += static_cast<int>(std::count(fast.groups.begin() + 1, fast.groups.end(), ""));
    }
    EXPECT_GT(joinedAway, 1000); // groups were joined or accepted in numbers, not left alone
}

// Stopped in the middle of a join (or of the scan, or of a split), the union-find join leaves
// the groups and the owner grid as the join by points leaves them at that moment.
TEST(DetectionEquivalence, UnionFindJoinStopsWhereTheJoinByPointsStops)
{
    Generator g(424242);
    const PixelBuffer picture = tissuePicture(g, 150, 120);
    DetectionSettings settings = tissueSettings(g, 2);
    settings.etalon0 = 1;
    settings.etalon1 = rgbColor(200, 200, 200);
    LoggingHost host;
    GridGroupDetection whole(picture, host);
    whole.settings = settings;
    whole.StartDetection();
    ASSERT_FALSE(whole.Results().empty());
    // The scan asks once per grid point, each join pass once per group, the split once per group
    // and piece: stops spread over the joins and the splits, and one in the scan.
    const int scanEvents = ((150 - 1) / 2 + 1) * ((120 - 1) / 2 + 1);
    ASSERT_GT(host.events, scanEvents + 100);
    std::vector<int> stops{scanEvents / 2};
    for (int k = 0; k <= 40; ++k)
        stops.push_back(scanEvents + 1 + (host.events - scanEvents - 1) * k / 40);
    for (int events : stops) {
        const Outcome fast = detectStoppedAfter<GridGroupDetection>(picture, settings, false, events);
        const Outcome byPoints = detectStoppedAfter<GridGroupDetection>(picture, settings, true, events);
        ASSERT_EQ(fast.results, byPoints.results) << "stopped at event " << events;
        ASSERT_EQ(fast.groups, byPoints.groups) << "stopped at event " << events;
        ASSERT_EQ(fast.log, byPoints.log) << "stopped at event " << events;
    }
}

// A run stopped while joining leaves its groups; the next run only joins, filters and splits
// them, with the settings as they are then. With the step changed in between, the grid was laid
// out for the old step, and the union-find join still answers as the join by points.
TEST(DetectionEquivalence, SecondRunWithAnotherStepMatchesTheJoinByPoints)
{
    int found = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        Generator g(seed * 104729);
        const int first = g.pick(1, 5), second = 1 + (first + g.pick(0, 3)) % 5;
        const PixelBuffer picture = seed % 2 ? tissuePicture(g, g.pick(20, 70), g.pick(20, 70))
                                             : g.picture(Kind::Blobs, first);
        const DetectionSettings before = seed % 2 ? tissueSettings(g, first) : g.settings(first);
        DetectionSettings after = before;
        after.step = second;
        after.count0 = PixelCount(after.radius0, second);
        after.count1 = PixelCount(after.radius1, second);
        const int scanEvents = ((picture.Width() - 1) / first + 1) * ((picture.Height() - 1) / first + 1);
        const int stopAt = scanEvents + g.pick(1, 40);
        auto twice = [&](auto& d, LoggingHost& host) {
            d.settings = before;
            host.onEvents = [&] {
                if (host.events == stopAt)
                    d.RequestStop();
            };
            d.StartDetection();
            host.onEvents = nullptr;
            d.ClearDetection();
            d.settings = after;
            d.StartDetection();
            return Outcome{d.Results(), d.GroupTexts(), host.log};
        };
        LoggingHost h1, h2;
        GridGroupDetection fast(picture, h1), byPoints(picture, h2);
        byPoints.joinByPoints = true;
        const Outcome a = twice(fast, h1), b = twice(byPoints, h2);
        ASSERT_EQ(a.results, b.results) << "seed " << seed;
        ASSERT_EQ(a.groups, b.groups) << "seed " << seed;
        ASSERT_EQ(a.log, b.log) << "seed " << seed;
        found += static_cast<int>(a.results.size());
    }
    EXPECT_GT(found, 20); // the second runs found centres in the groups the first left
}

// Group lists loaded by hand, as the window may hold them: groups of a scanned picture with
// points written twice, points between the grid's positions and beyond the picture, then
// filtered and split. The split over cells takes only lists whose every point has a cell of its
// own; on the others it gives way to the split by points, so both answer as the text detection.
TEST(DetectionEquivalence, SplitOfLoadedGroupsMatchesTheTextDetection)
{
    int split = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Generator g(seed * 6151);
        const int step = g.pick(1, 4);
        const PixelBuffer picture = tissuePicture(g, g.pick(30, 90), g.pick(30, 90));
        DetectionSettings settings = tissueSettings(g, step);
        settings.debugging = false;
        LoggingHost scanHost;
        GridGroupDetection scanned(picture, scanHost);
        scanned.settings = settings;
        scanned.settings.step = step;
        // The groups as a stopped run leaves them: scanned, not yet joined.
        scanHost.onEvents = [&] {
            if (scanHost.events == ((picture.Width() - 1) / step + 1) * ((picture.Height() - 1) / step + 1))
                scanned.RequestStop();
        };
        scanned.StartDetection();
        std::vector<std::string> texts = scanned.GroupTexts();
        const int fault = static_cast<int>(seed % 4); // 0: as scanned, 1: a point twice, 2: off the grid, 3: beyond
        for (size_t k = 1; k < texts.size() && fault != 0; ++k) {
            if (texts[k].empty() || !g.chance(30))
                continue;
            const std::string first = texts[k].substr(0, texts[k].find('\\'));
            if (fault == 1)
                texts[k] += "\\" + first;
            else if (fault == 2 && step > 1)
                texts[k] += "\\" + std::to_string(2 + step * g.pick(0, 5)) + ";" + std::to_string(1 + step * g.pick(0, 5));
            else
                texts[k] += "\\" + std::to_string(picture.Width() + 5 * step) + ";1";
        }
        auto run = [&](auto& d, LoggingHost& host) {
            d.settings = settings;
            d.LoadGroupTexts(texts);
            d.FilterAndSplitGroups(true);
            return Outcome{d.Results(), d.GroupTexts(), host.log};
        };
        LoggingHost h1, h2, h3;
        GridGroupDetection fast(picture, h1), byPoints(picture, h2);
        byPoints.joinByPoints = true;
        TextGroupDetection text(picture, h3);
        const Outcome a = run(fast, h1), b = run(byPoints, h2), c = run(text, h3);
        ASSERT_EQ(a.results, b.results) << "seed " << seed;
        ASSERT_EQ(a.groups, b.groups) << "seed " << seed;
        ASSERT_EQ(a.log, b.log) << "seed " << seed;
        ASSERT_EQ(a.results, c.results) << "seed " << seed;
        ASSERT_EQ(a.groups, c.groups) << "seed " << seed;
        split += a.groups.size() > texts.size() ? 1 : 0;
    }
    EXPECT_GT(split, 10); // large groups were split, not only filtered
}

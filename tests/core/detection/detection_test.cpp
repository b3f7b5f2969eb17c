#include "core/detection/detection_grid.h"
#include "core/detection/detection_text.h"
#include "core/detection/detection_test_support.h"
#include "support/fake_notices.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>

using namespace tintara;
using namespace tintara::testing;

TEST(DetectionSettings, PixelCounts)
{
    const struct { int radius, step, count; } cases[] = {
        {10, 3, 27}, {4, 3, 3}, {0, 3, 0}, {1, 1, 1}, {2, 1, 4}, {10, 0, 0}, {5, 5, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(PixelCount(c.radius, c.step), c.count) << c.radius << " " << c.step;
    EXPECT_EQ(CountCaptions(3, 27), (std::pair<std::string, std::string>{"Min", "Max"}));
    EXPECT_EQ(CountCaptions(27, 27), (std::pair<std::string, std::string>{"Min", "Max"}));
    EXPECT_EQ(CountCaptions(27, 3), (std::pair<std::string, std::string>{"Max", "Min"}));
}

namespace {

template <typename Detection>
struct DetectionRun : ::testing::Test {
    PixelBuffer picture;
    LoggingHost host;
    std::unique_ptr<Detection> detection;

    void make(int w, int h) { picture = backgroundPicture(w, h); }
    Detection& run(int step, int count0, int count1, bool reduction = false, ColorValue lo = kRangeLow,
                   ColorValue hi = kRangeHigh)
    {
        detection = std::make_unique<Detection>(picture, host);
        detection->settings = DetectionSettings{lo, hi, step, 4, 10, count0, count1, reduction, false};
        detection->StartDetection();
        return *detection;
    }
};

using Implementations = ::testing::Types<TextGroupDetection, GridGroupDetection>;

} // namespace

TYPED_TEST_SUITE(DetectionRun, Implementations);

TYPED_TEST(DetectionRun, OnlyThePackedValueDecides)
{
    const ColorValue grey = rgbColor(128, 128, 128), white = rgbColor(255, 255, 255);
    this->picture = backgroundPicture(7, 7);
    this->picture.fillRect(0, 0, 7, 7, rgbColor(200, 0, 250)); // 16384200: in range, not grey
    auto& d = this->run(3, 0, 10, true, white, grey);
    // Grid points 1 and 4 in both directions (7 lies outside): one group of four points.
    ASSERT_EQ(d.Results().size(), 1u);
    EXPECT_EQ(d.Results()[0], (DetectionPoint{2, 2})); // 2.5 rounds to even
    EXPECT_TRUE(this->host.logged("marker 1 2,2"));

    this->picture.fillRect(0, 0, 7, 7, rgbColor(255, 255, 100)); // 6619135: out of range
    EXPECT_TRUE(this->run(3, 0, 10, true, white, grey).Results().empty());
}

TYPED_TEST(DetectionRun, SinglePointGroupHasNoSize)
{
    this->make(12, 12);
    this->picture.SetPixel(4, 4, kObject);
    EXPECT_TRUE(this->run(3, 1, 10, true).Results().empty());
    ASSERT_EQ(this->run(3, 0, 10, true).Results().size(), 1u);
    EXPECT_EQ(this->detection->Results()[0], (DetectionPoint{4, 4}));
}

TYPED_TEST(DetectionRun, ReductionJudgesEachPointByItsOwnPixel)
{
    this->make(15, 15);
    this->picture.SetPixel(7, 7, kObject);
    EXPECT_TRUE(this->run(3, 0, 10, false).Results().empty()); // its four samples are background
    EXPECT_EQ(this->run(3, 0, 10, true).Results().size(), 1u);
}

TYPED_TEST(DetectionRun, DiagonalNeighboursFormOneGroup)
{
    this->make(20, 20);
    for (auto [x, y] : {std::pair{4, 4}, {7, 4}, {4, 7}, {7, 7}, {10, 10}, {13, 10}, {10, 13}, {13, 13}})
        this->picture.SetPixel(x, y, kObject);
    auto& d = this->run(3, 0, 10, true);
    ASSERT_EQ(d.Results().size(), 1u);
    EXPECT_EQ(d.Results()[0], (DetectionPoint{8, 8})); // 8.5 rounds to even
}

TYPED_TEST(DetectionRun, LargeRegionsAreErodedAndSplit)
{
    // Two discs of radius 12 joined by a thin bar: far above 27 points, so the edges are worn
    // away until the bar is gone and each disc is a piece of at most 27 points.
    this->make(90, 60);
    paintDisc(this->picture, 25, 30, 12);
    paintDisc(this->picture, 62, 30, 12);
    this->picture.fillRect(25, 29, 62, 32, kObject);
    auto& d = this->run(3, PixelCount(4, 3), PixelCount(10, 3));
    ASSERT_EQ(d.Results().size(), 2u);
    for (const DetectionPoint& r : d.Results()) {
        EXPECT_NEAR(r.y, 30, 3);
        EXPECT_TRUE(std::abs(r.x - 25) <= 3 || std::abs(r.x - 62) <= 3) << r.x;
    }
    for (const std::string& g : d.GroupTexts())
        EXPECT_EQ(g, "");
    EXPECT_FALSE(d.GroupListEmpty()); // positions are kept for the transfer question
    EXPECT_EQ(d.MarkerCount(), 2);
}

TYPED_TEST(DetectionRun, EqualRadiiOnlyShowTheNotice)
{
    this->make(20, 20);
    paintDisc(this->picture, 10, 10, 5);
    TypeParam d(this->picture, this->host);
    d.settings.radius0 = d.settings.radius1 = 7;
    d.settings.etalon0 = kRangeLow;
    d.settings.etalon1 = kRangeHigh;
    d.StartDetection();
    EXPECT_EQ(this->host.notices, std::vector<std::string>{"Please define MAX and MIN size edges and repeat action."});
    EXPECT_TRUE(this->host.log.empty());
    EXPECT_TRUE(d.Results().empty());
}

TYPED_TEST(DetectionRun, StopDuringTheScanLeavesNoResults)
{
    this->make(40, 40);
    paintDisc(this->picture, 10, 10, 9);
    paintDisc(this->picture, 30, 30, 9);
    TypeParam d(this->picture, this->host);
    d.settings = DetectionSettings{kRangeLow, kRangeHigh, 3, 4, 10, 3, 27, false, false};
    this->host.onEvents = [&] {
        if (this->host.events == 60)
            d.RequestStop();
    };
    d.StartDetection();
    EXPECT_TRUE(d.Results().empty());
    EXPECT_EQ(d.MarkerCount(), 0);
    EXPECT_TRUE(this->host.logged("refresh"));
    EXPECT_FALSE(d.Busy());
    // The stop flag is cleared at the end, so the next run completes.
    this->host.onEvents = nullptr;
    d.EmptyGroupList();
    d.ClearDetection();
    d.StartDetection();
    EXPECT_EQ(d.Results().size(), 2u);
}

TYPED_TEST(DetectionRun, EscDuringTheMergeKeepsTheGroupsAndAddsNoResults)
{
    this->make(40, 40);
    paintDisc(this->picture, 10, 10, 9);
    paintDisc(this->picture, 30, 30, 9);
    TypeParam d(this->picture, this->host);
    d.settings = DetectionSettings{kRangeLow, kRangeHigh, 3, 4, 10, 3, 27, false, false};
    d.RequestEsc(); // an Esc from before the run is forgotten when it starts
    this->host.onEvents = [&] {
        if (this->host.logged("stop button")) // the scan is over
            d.RequestEsc();
    };
    d.StartDetection();
    EXPECT_TRUE(this->host.logged("stop button")); // the scan was complete
    EXPECT_TRUE(d.Results().empty());
    EXPECT_EQ(d.MarkerCount(), 0);
    int groups = 0;
    for (const std::string& g : d.GroupTexts())
        groups += g.empty() ? 0 : 1;
    EXPECT_GE(groups, 2);
}

TYPED_TEST(DetectionRun, ClearDetectionRemovesMarkersAndResults)
{
    this->make(40, 40);
    paintDisc(this->picture, 15, 15, 9);
    auto& d = this->run(3, 3, 27);
    ASSERT_EQ(d.Results().size(), 1u);
    this->host.log.clear();
    d.SetBusy(true);
    d.ClearDetection(); // refused while busy
    EXPECT_EQ(d.Results().size(), 1u);
    d.SetBusy(false);
    d.ClearDetection();
    EXPECT_TRUE(d.Results().empty());
    EXPECT_EQ(d.MarkerCount(), 0);
    EXPECT_EQ(this->host.log, (std::vector<std::string>{"remove markers", "refresh", "commands after clear"}));
    EXPECT_FALSE(d.GroupListEmpty());
}

TYPED_TEST(DetectionRun, ProgressAndCaptions)
{
    this->make(10, 10);
    paintDisc(this->picture, 4, 4, 3);
    this->host.minimised = true;
    this->run(3, 0, 27, true);
    const auto& h = this->host;
    for (int column : {1, 4, 7, 10}) // x / width * 100 after each column
        EXPECT_TRUE(h.logged("text " + ProgressText(column * 10))) << column;
    EXPECT_TRUE(h.logged("stop button"));
    EXPECT_TRUE(h.logged("caption Tintara - 0%"));
    EXPECT_TRUE(h.logged("caption Tintara - 100%")); // the first step of a merge pass
    EXPECT_EQ(h.log.front(), "busy");
    const std::vector<std::string> end(h.log.end() - 5, h.log.end());
    EXPECT_EQ(end, (std::vector<std::string>{"caption Tintara", "normal", "value 0.000000", "text " + IdleProgressText(),
                                             "commands after detection"}));
}

// Group lists written by hand, step 3, current column 13: the digit search looks for "10" and
// "13" anywhere in a group's text.
TYPED_TEST(DetectionRun, NearbyGroupCountSearchesDigits)
{
    this->make(200, 200);
    TypeParam d(this->picture, this->host);
    d.settings.step = 3;
    // From the top: an open group (counted), then a closed one whose row 130 holds "13": it is
    // counted and ends the walk, so the open group below it is not seen.
    d.LoadGroupTexts({"", "7;100\\10;100", "4;130", "10;1"});
    EXPECT_EQ(d.CountNearbyGroups(13), 2);
    d.LoadGroupTexts({"", "7;100\\10;100", "4;22", "10;1"});
    EXPECT_EQ(d.CountNearbyGroups(13), 1);
    d.LoadGroupTexts({"", "7;100\\10;100", "10;4"});
    EXPECT_EQ(d.CountNearbyGroups(13), 2);
    d.LoadGroupTexts({""});
    EXPECT_EQ(d.CountNearbyGroups(13), 0);
}

TYPED_TEST(DetectionRun, ScanPointSearchWindowFollowsTheDigitCount)
{
    this->make(200, 200);
    for (const char* top : {"1;130", "1;50"}) {
        TypeParam d(this->picture, this->host);
        d.settings.step = 3;
        // Group 1 touches (13, 1); five closed groups lie above it. With "1;130" on top the
        // count is 1 and the window of 6 reaches group 1; with "1;50" it is 0 and it does not.
        d.LoadGroupTexts({"", "10;1", "1;70", "1;76", "1;82", "1;88", top});
        d.AddScanPoint(13, 1);
        const auto groups = d.GroupTexts();
        if (std::string(top) == "1;130") {
            EXPECT_EQ(groups[1], "10;1\\13;1");
            EXPECT_EQ(groups.size(), 7u);
        } else {
            EXPECT_EQ(groups[1], "10;1");
            ASSERT_EQ(groups.size(), 8u);
            EXPECT_EQ(groups[7], "13;1");
        }
    }
}

TYPED_TEST(DetectionRun, TouchingIsJudgedByFirstAndLastColumns)
{
    this->make(60, 60);
    TypeParam d(this->picture, this->host);
    d.settings.step = 3;
    // Group 1 touches group 2 at (7, 1) - (10, 1), but its first column is 7 and its last 1:
    // 1 + 3 < 10, so the two are taken to be apart. Groups 3 and 4 touch plainly.
    d.LoadGroupTexts({"", "7;1\\1;1\\1;4", "10;1", "31;31\\34;31", "37;34", "55;55"});
    EXPECT_FALSE(d.MergeGroupList());
    EXPECT_EQ(d.GroupTexts(), (std::vector<std::string>{"", "7;1\\1;1\\1;4", "10;1", "31;31\\34;31\\37;34", "", "55;55"}));
}

TEST(TextGroupDetection, TextOperations)
{
    using T = TextGroupDetection;
    EXPECT_EQ(T::PointCount("10;40\\13;40\\13;43"), 2);
    EXPECT_EQ(T::PointCount("10;40"), 0);
    EXPECT_EQ(T::GroupPoint("10;40\\13;40\\13;43", 1), "13;40");
    EXPECT_EQ(T::GroupPoint("10;40\\13;40\\13;43", 2), "13;43");
    EXPECT_EQ(T::PointColumn("37;112"), 37);
    EXPECT_EQ(T::PointRow("37;112"), 112);
    EXPECT_TRUE(T::GroupContains("10;40\\13;40", "13;40"));
    EXPECT_FALSE(T::GroupContains("10;40\\113;40", "13;40")); // whole points only
    EXPECT_FALSE(T::GroupContains("10;401", "10;40"));
}

namespace {

// A picture held as 32-bit rows with their top byte set, as decoded pictures are, which the
// range map reads in place.
class PackedPicture : public PixelSource {
public:
    explicit PackedPicture(const PixelBuffer& from) : width_(from.Width()), height_(from.Height())
    {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const ColorValue c = from.GetPixel(x, y);
                pixels_.push_back(0xFF000000u | static_cast<std::uint32_t>((c & 255) << 16 | (c & 0xFF00) | ((c >> 16) & 255)));
            }
    }
    int width() const override { return width_; }
    int height() const override { return height_; }
    ColorValue pixel(int x, int y) const override
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return -1;
        const std::uint32_t p = packedRow(y)[x];
        return rgbColor(static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255));
    }
    const std::uint32_t* packedRow(int y) const override { return &pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_)]; }

private:
    int width_, height_;
    std::vector<std::uint32_t> pixels_;
};

} // namespace

// The scan's range map answers for every sample position, one step beyond each edge included
// (outside the picture reads -1), what asking the picture for that pixel answers, for steps that
// do and do not divide the picture's size and for more than 64 rows of positions; from a picture
// of packed rows, which it reads in place, as well.
TEST(ScanRangeMap, AnswersWhatThePictureAnswers)
{
    std::mt19937 rng(17);
    const int sizes[][2] = {{1, 1}, {2, 3}, {7, 5}, {13, 11}, {64, 65}, {30, 140}};
    for (const auto& size : sizes)
        for (int step = 1; step <= 5; ++step) {
            const int w = size[0], h = size[1];
            PixelBuffer picture;
            picture.Create(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    picture.SetPixel(x, y, rng() % 2 ? kObject : kBackground);
            const PackedPicture packed(picture);
            for (const auto& range : {std::pair{kRangeLow, kRangeHigh}, std::pair{-5, 0}}) {
                const ScanRangeMap map(picture, step, range.first, range.second);
                const ScanRangeMap packedMap(packed, step, range.first, range.second);
                for (int x = 1 - step; x <= w + step; x += step)
                    for (int y = 1 - step; y <= h + step; y += step) {
                        const ColorValue v = picture.pixel(x, y);
                        ASSERT_EQ(map.InRange(x, y), range.first <= v && v <= range.second)
                            << w << "x" << h << " step " << step << " at " << x << ";" << y;
                        ASSERT_EQ(packedMap.InRange(x, y), map.InRange(x, y))
                            << w << "x" << h << " step " << step << " at " << x << ";" << y << " (packed rows)";
                    }
            }
        }
}

#include "core/stain/cell_membranes.h"
#include "core/stain/stain_measurement.h"

#include "core/stain/membrane_scenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <string>

using namespace tintara;
using namespace tintara::testing;

namespace {

// Two cells of 40 x 9 side by side (1 left, 2 right) on a plane of stain, centres in their middles:
// their border is a short stretch in a few sectors of each.
struct TwoCells {
    static constexpr int kWidth = 80, kHeight = 9;
    std::vector<int32_t> cells = std::vector<int32_t>(kWidth * kHeight);
    std::vector<float> stain = std::vector<float>(kWidth * kHeight, 0.0f);
    std::vector<MembraneCentre> centres{{19.5, 4}, {59.5, 4}};

    TwoCells()
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                cells[static_cast<size_t>(y * kWidth + x)] = x < 40 ? 1 : 2;
    }
    void column(int x, float value)
    {
        for (int y = 0; y < kHeight; ++y)
            stain[static_cast<size_t>(y * kWidth + x)] = value;
    }
    std::vector<MembraneValues> measure() const { return MeasureMembranes(cells, kWidth, kHeight, centres, stain, 1, 0.1); }
};

struct ClassCase {
    double od, completeness;
    int sectors;
    MembraneClass expected;
};

} // namespace

TEST(CellMembranes, ClassComesFromCompletenessThenIntensityAtTheEditableThresholds)
{
    const MembraneSettings s; // stained from 0.1, complete from 0.9, intense from 0.6
    const ClassCase cases[] = {
        {0.9, 0.0, 36, MembraneClass::None},
        {0.9, 0.09, 36, MembraneClass::None},
        {0.9, 0.1, 36, MembraneClass::IncompleteFaint},
        {1.5, 0.89, 36, MembraneClass::IncompleteFaint}, // an incomplete membrane is never scored by intensity
        {0.2, 0.9, 36, MembraneClass::CompleteWeakModerate},
        {0.59, 1.0, 36, MembraneClass::CompleteWeakModerate},
        {0.6, 0.9, 36, MembraneClass::CompleteIntense},
        {0.9, 1.0, 0, MembraneClass::None}, // no border reached
    };
    for (const ClassCase& c : cases)
        EXPECT_EQ(ClassOfMembrane({c.od, c.completeness, c.sectors}, s), c.expected)
            << c.od << " " << c.completeness;
    MembraneSettings edited = s;
    edited.completeShare = 0.8;
    edited.intenseOd = 1.0;
    EXPECT_EQ(ClassOfMembrane({0.9, 0.85, 36}, edited), MembraneClass::CompleteWeakModerate);
    for (MembraneClass c : {MembraneClass::None, MembraneClass::IncompleteFaint, MembraneClass::CompleteWeakModerate,
                            MembraneClass::CompleteIntense})
        EXPECT_EQ(MembraneClassOfName(MembraneClassName(c)), c);
}

TEST(CellMembranes, SettingsOutOfRangeAreRefusedWithTheReason)
{
    // The defaults the README gives: a band of 1 µm, stained from 0.1 OD, 0.1 and 0.9 of the border,
    // intense from 0.6 OD.
    EXPECT_EQ(MembraneSettings{}, (MembraneSettings{1, 0.1, 0.1, 0.9, 0.6}));
    std::string error;
    EXPECT_TRUE(CheckMembraneSettings({}, error));
    MembraneSettings s;
    s.partialShare = 0.95;
    EXPECT_FALSE(CheckMembraneSettings(s, error));
    EXPECT_NE(error.find("must not be above"), std::string::npos) << error;
    s = {};
    s.completeShare = 1.5;
    EXPECT_FALSE(CheckMembraneSettings(s, error));
    s = {};
    s.bandWidth = std::nan("");
    EXPECT_FALSE(CheckMembraneSettings(s, error));
    s = {};
    s.intenseOd = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(CheckMembraneSettings(s, error));
}

TEST(CellMembranes, ASharedBorderIsJudgedOnceForBothNeighbours)
{
    // The border between the two cells lies between columns 39 (left) and 40 (right); the band is
    // those two columns for both cells. The picture's edges are no border, so each cell's border
    // is that one stretch, and both cells read the same from it wherever its stain lies.
    struct Case {
        float left, right; // stain on column 39 and column 40
        bool stained;
    };
    const Case cases[] = {
        {0.8f, 0.0f, true},   // a membrane on the left side of the border
        {0.0f, 0.8f, true},   // on the right side
        {0.5f, 0.8f, true},   // on both
        {0.25f, 0.0f, true},  // faint, on one side
        {0.15f, 0.0f, false}, // fainter than the threshold over the band
        {0.05f, 0.05f, false},
    };
    for (const Case& c : cases) {
        TwoCells two;
        two.column(39, c.left);
        two.column(40, c.right);
        const std::vector<MembraneValues> v = two.measure();
        ASSERT_EQ(v.size(), 2u);
        for (const MembraneValues& cell : v) {
            EXPECT_GT(cell.sectors, 0);
            EXPECT_EQ(cell.completeness, c.stained ? 1.0 : 0.0) << c.left << " " << c.right;
            EXPECT_FLOAT_EQ(cell.od, (c.left + c.right) / 2);
        }
        EXPECT_EQ(v[0].sectors, v[1].sectors);
    }
}

TEST(CellMembranes, CompletenessIsTheShareOfTheBorderByAngleAndTheOdItsMedian)
{
    // One square cell of 21 x 21 in glass (no cell around it): its border is its outer ring, walked
    // around the centre; stain on its top half only.
    const int side = 31;
    std::vector<int32_t> cells(static_cast<size_t>(side * side), 0);
    std::vector<float> stain(cells.size(), 0.0f);
    for (int y = 5; y < 26; ++y)
        for (int x = 5; x < 26; ++x) {
            cells[static_cast<size_t>(y * side + x)] = 1;
            if (y < 15 && (x == 5 || x == 25 || y == 5))
                stain[static_cast<size_t>(y * side + x)] = 0.5f;
        }
    const std::vector<MembraneValues> v = MeasureMembranes(cells, side, side, {{15, 15}}, stain, 1, 0.1);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].sectors, 36);
    EXPECT_NEAR(v[0].completeness, 0.5, 1.0 / 36 + 1e-9);
    // The own half of the band is the ring of 80 pixels, 39 of them stained: the median is not.
    EXPECT_FLOAT_EQ(v[0].od, 0.0f);
}

TEST(CellMembranes, TheBandIsAtLeastOnePixelEachSideAndHalfItsWidthOtherwise)
{
    EXPECT_EQ(MembraneBandRows(0), 1);
    EXPECT_EQ(MembraneBandRows(1), 1);
    EXPECT_EQ(MembraneBandRows(2), 1);
    EXPECT_EQ(MembraneBandRows(4), 2);
    EXPECT_EQ(MembraneBandRows(6.4), 3);
    StainSetup setup;
    setup.membrane.bandWidth = 1; // micrometres
    EXPECT_DOUBLE_EQ(MembraneBandPixels(setup, 0.25), 4);
    EXPECT_DOUBLE_EQ(MembraneBandPixels(setup, 0), 2); // at the nominal half micrometre per pixel
    setup.nuclei = DefaultNucleusSettings(NucleusUnit::Pixels);
    EXPECT_DOUBLE_EQ(MembraneBandPixels(setup, 0.25), 1);
}

namespace {

struct Accuracy {
    int cells = 0, right = 0;
    double completenessError = 0, rimError = 0, ringError = 0; // mean absolute, over the matched inner cells
};

Accuracy AccuracyOf(const MembraneSceneOptions& options)
{
    const MembraneScene scene = MakeMembraneScene(options);
    const StainSetup setup = MembraneSceneSetup();
    const PictureView view = ViewOf(scene.picture);
    const NucleiMeasurement m = MeasureNuclei(view, setup, 0, nullptr, true);
    EXPECT_TRUE(m.ok) << m.error;
    const std::vector<int> truth = TrueCellOfNuclei(scene, m.nuclei);
    const std::vector<double> rim = NaiveRimCompleteness(m, view, setup.membrane.positiveOd);
    const std::vector<double> ring = NaiveRingCompleteness(m, view, setup.membrane.positiveOd);
    Accuracy a;
    for (size_t k = 0; k < m.nuclei.size(); ++k) {
        if (truth[k] < 0 || !scene.inner(scene.cells[static_cast<size_t>(truth[k])]))
            continue;
        const TrueCell& t = scene.cells[static_cast<size_t>(truth[k])];
        ++a.cells;
        a.right += m.tiers[k] == static_cast<int>(t.membraneClass);
        a.completenessError += std::fabs(m.nuclei[k].membraneCompleteness - t.completeness);
        a.rimError += std::fabs(rim[k] - t.completeness);
        a.ringError += std::fabs(ring[k] - t.completeness);
    }
    if (a.cells > 0) {
        a.completenessError /= a.cells;
        a.rimError /= a.cells;
        a.ringError /= a.cells;
    }
    return a;
}

} // namespace

TEST(CellMembranes, ClassesOfDrawnPackedCellsAreRightSharpAndBlurred)
{
    struct Condition {
        const char* name;
        double blur, noise;
    };
    const Condition conditions[] = {{"sharp", 0, 0}, {"sharp, noise", 0, 2}, {"blurred 1 px, noise", 1, 2}};
    for (const Condition& c : conditions) {
        MembraneSceneOptions options;
        options.blur = c.blur;
        options.noise = c.noise;
        const Accuracy a = AccuracyOf(options);
        ASSERT_GT(a.cells, 150) << c.name;
        EXPECT_GE(a.right, 0.9 * a.cells) << c.name << ": " << a.right << " of " << a.cells;
        EXPECT_LT(a.completenessError, 0.08) << c.name;
        std::cout << c.name << ": " << a.right << " of " << a.cells << " right, completeness off by "
                  << a.completenessError << ", a one-sided rim by " << a.rimError << ", a naive ring by " << a.ringError
                  << std::endl;
        EXPECT_GT(a.ringError, 2 * a.completenessError) << c.name;
    }
}

TEST(CellMembranes, ANuclearMarkerScoresNoMembrane)
{
    MembraneSceneOptions options;
    options.nuclearMarker = true;
    options.blur = 1;
    const MembraneScene scene = MakeMembraneScene(options);
    const NucleiMeasurement m = MeasureNuclei(ViewOf(scene.picture), MembraneSceneSetup());
    ASSERT_TRUE(m.ok) << m.error;
    ASSERT_GT(m.nuclei.size(), 200u);
    for (size_t k = 0; k < m.nuclei.size(); ++k)
        EXPECT_EQ(m.tiers[k], 0) << "cell at " << m.nuclei[k].x << "," << m.nuclei[k].y << " completeness "
                                 << m.nuclei[k].membraneCompleteness;
    // The nuclei themselves are stained: the nucleus compartment would call them positive.
    EXPECT_GT(m.nuclei[0].mean[1], 0.3);
}

TEST(CellMembranes, ASlideMeasuredAFieldAtATimeGivesTheWholePicturesMembranes)
{
    MembraneSceneOptions options;
    options.blur = 1;
    const MembraneScene scene = MakeMembraneScene(options);
    StainSetup setup = MembraneSceneSetup();
    setup.nuclei.threshold = 0.15;
    const NucleiMeasurement whole = MeasureNuclei(ViewOf(scene.picture), setup);
    const FieldReader read = [&](const PixelRect& rect, PixelBuffer& pixels, std::string&) {
        pixels.CreateUnfilled(rect.width, rect.height);
        CopyPixelRect(scene.picture, rect.left, rect.top, pixels, 0, 0, rect.width, rect.height);
        return true;
    };
    const NucleiMeasurement fields = MeasureNucleiInFields(scene.width, scene.height, 128, read, setup);
    ASSERT_TRUE(whole.ok && fields.ok);
    // Finding nuclei a field at a time may differ from the whole picture by a pixel here and there
    // (and with it a border); the cells are matched by their centres and their classes compared.
    size_t same = 0, matched = 0;
    for (size_t k = 0; k < whole.nuclei.size(); ++k)
        for (size_t j = 0; j < fields.nuclei.size(); ++j)
            if (std::hypot(whole.nuclei[k].x - fields.nuclei[j].x, whole.nuclei[k].y - fields.nuclei[j].y) < 0.5) {
                ++matched;
                EXPECT_TRUE(fields.nuclei[j].membraneMeasured);
                same += whole.tiers[k] == fields.tiers[j];
            }
    EXPECT_GE(matched, whole.nuclei.size() * 97 / 100);
    EXPECT_GE(same, matched * 98 / 100) << same << " of " << matched;
}

#include "core/stain/stain_measurement.h"
#include "core/stain/stain_tables.h"
#include "core/stain/stain_estimate.h"

#include "core/stain/stain_scenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace tintara;
using namespace tintara::testing;

namespace {

// Which found nucleus each true nucleus is matched to: the nearest centre within 5 pixels, each
// found nucleus used once (nearest pairs first).
std::vector<int> MatchNuclei(const std::vector<TrueNucleus>& truth, const std::vector<NucleusValues>& found)
{
    struct Pair {
        double distance;
        int truth, found;
    };
    std::vector<Pair> pairs;
    for (size_t t = 0; t < truth.size(); ++t)
        for (size_t f = 0; f < found.size(); ++f) {
            const double d = std::hypot(truth[t].x - found[f].x, truth[t].y - found[f].y);
            if (d <= 5)
                pairs.push_back({d, static_cast<int>(t), static_cast<int>(f)});
        }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
    std::vector<int> match(truth.size(), -1);
    std::set<int> used;
    for (const Pair& p : pairs)
        if (match[static_cast<size_t>(p.truth)] < 0 && !used.count(p.found)) {
            match[static_cast<size_t>(p.truth)] = p.found;
            used.insert(p.found);
        }
    return match;
}

StainSetup EstimatedWhiteSetup()
{
    StainSetup setup;
    setup.estimateWhite = true;
    return setup;
}

const NucleiScene& Scene()
{
    static const NucleiScene scene = MakeNucleiScene();
    return scene;
}

} // namespace

TEST(NucleiMeasurement, FindsSplitsAndTiersTheNucleiOfTheDrawnPicture)
{
    const NucleiScene& scene = Scene();
    const NucleiMeasurement m = MeasureNuclei(ViewOf(scene.picture), EstimatedWhiteSetup());
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_NEAR(m.white.red, kSceneWhite.red, 1);
    EXPECT_NEAR(m.white.green, kSceneWhite.green, 1);
    EXPECT_NEAR(m.white.blue, kSceneWhite.blue, 1);

    const std::vector<int> match = MatchNuclei(scene.nuclei, m.nuclei);
    int found = 0, pairsSplit = 0, tiersRight = 0;
    std::array<int, 4> trueTiers{};
    for (size_t t = 0; t < scene.nuclei.size(); ++t) {
        const TrueNucleus& n = scene.nuclei[t];
        ++trueTiers[static_cast<size_t>(n.tier)];
        const int f = match[t];
        if (f < 0)
            continue;
        ++found;
        if (m.tiers[static_cast<size_t>(f)] == n.tier)
            ++tiersRight;
        else
            ADD_FAILURE() << "nucleus at " << n.x << "," << n.y << " of tier " << n.tier << " scored "
                          << m.scored[static_cast<size_t>(f)];
        if (n.partnerOf >= 0 && match[static_cast<size_t>(n.partnerOf)] >= 0)
            ++pairsSplit;
    }
    const int falseOnes = static_cast<int>(m.nuclei.size()) - found;
    EXPECT_GE(found, 100) << "of 101";
    EXPECT_LE(falseOnes, 1);
    EXPECT_GE(pairsSplit, 19) << "of 20";
    EXPECT_EQ(tiersRight, found);

    const int n = static_cast<int>(scene.nuclei.size());
    const double truePositive = 100.0 * (trueTiers[1] + trueTiers[2] + trueTiers[3]) / n;
    const double trueH = 100.0 * (trueTiers[1] + 2 * trueTiers[2] + 3 * trueTiers[3]) / n;
    // One nucleus of the 101 may be missed (a 3+ one moves the H-score by 1.5).
    EXPECT_NEAR(m.scores.positivePercent, truePositive, 1);
    EXPECT_NEAR(m.scores.hScore, trueH, 1.6);
    EXPECT_EQ(m.scores.objects, static_cast<int>(m.nuclei.size()));
}

TEST(NucleiMeasurement, NucleusAmountsAreTheDrawnOnes)
{
    const NucleiScene& scene = Scene();
    const NucleiMeasurement m = MeasureNuclei(ViewOf(scene.picture), EstimatedWhiteSetup());
    ASSERT_TRUE(m.ok) << m.error;
    const std::vector<int> match = MatchNuclei(scene.nuclei, m.nuclei);
    std::set<int> touching;
    for (const TrueNucleus& n : scene.nuclei)
        if (n.partnerOf >= 0)
            touching.insert(n.partnerOf);
    int measured = 0;
    for (size_t t = 0; t < scene.nuclei.size(); ++t) {
        // A nucleus split from its partner may take a few of the partner's pixels, of another tier.
        if (match[t] < 0 || scene.nuclei[t].partnerOf >= 0 || touching.count(static_cast<int>(t)))
            continue;
        ++measured;
        const NucleusValues& v = m.nuclei[static_cast<size_t>(match[t])];
        // The edge of a found nucleus lies a fraction of a pixel out on the glass, so its mean lies
        // a little below the amount drawn; its largest pixel lies above it by the noise. DAB counts
        // toward finding nuclei, so the outline of a strongly brown one lies up to a pixel further
        // out than a blue one's: its DAB by up to a tenth below (0.8 drawn, 0.7 still 3+).
        EXPECT_NEAR(v.mean[0], kSceneHematoxylin, 0.06);
        EXPECT_NEAR(v.mean[1], scene.nuclei[t].dab, 0.1);
        EXPECT_NEAR(v.mean[2], 0, 0.02);
        EXPECT_GT(v.scoredMax, scene.nuclei[t].dab);
        EXPECT_LT(v.cytoplasmMean, v.mean[1]);
        EXPECT_GT(v.cellArea, v.area);
    }
    EXPECT_EQ(measured, 61);
}

TEST(NucleiMeasurement, CellsGrowFivePixelsAndNeverIntoAnotherCell)
{
    const NucleiScene& scene = Scene();
    const NucleiMeasurement m = MeasureNuclei(ViewOf(scene.picture), StainSetup{});
    ASSERT_TRUE(m.ok) << m.error;
    const int w = m.labels.width, h = m.labels.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y * w + x);
            const int32_t nucleus = m.labels.labels[i], cell = m.cells[i];
            if (nucleus != 0) {
                ASSERT_EQ(cell, nucleus) << "a nucleus pixel belongs to its own cell";
                continue;
            }
            // Distance to the nearest pixel of each nucleus within reach.
            double nearestAny = 1e9, nearestOwn = 1e9;
            for (int yy = std::max(0, y - 7); yy <= std::min(h - 1, y + 7); ++yy)
                for (int xx = std::max(0, x - 7); xx <= std::min(w - 1, x + 7); ++xx) {
                    const int32_t other = m.labels.labels[static_cast<size_t>(yy * w + xx)];
                    if (other == 0)
                        continue;
                    const double d = std::hypot(xx - x, yy - y);
                    nearestAny = std::min(nearestAny, d);
                    if (other == cell)
                        nearestOwn = std::min(nearestOwn, d);
                }
            if (cell == 0) {
                ASSERT_GT(nearestAny, 4.9) << "pixel " << x << "," << y << " within 5 px of a nucleus has no cell";
            } else {
                ASSERT_LE(nearestOwn, 5.0);
                // The chamfer search may take a nucleus a fraction of a pixel further than the nearest.
                ASSERT_LE(nearestOwn, nearestAny + 0.5);
            }
        }
}

TEST(NucleiMeasurement, FieldsOfAnySizeFindTheSameNuclei)
{
    // The scene laid twice side by side, so fields cut through nuclei and pairs in many places.
    const NucleiScene& scene = Scene();
    PixelBuffer slide;
    slide.Create(2 * scene.width, scene.height);
    scene.picture.PaintPicture(slide, 0, 0);
    scene.picture.PaintPicture(slide, scene.width, 0);
    StainSetup setup = EstimatedWhiteSetup();
    const NucleiMeasurement whole = MeasureNuclei(ViewOf(slide), setup);
    ASSERT_TRUE(whole.ok) << whole.error;
    ASSERT_GT(whole.nuclei.size(), 190u);
    int reads = 0;
    const FieldReader read = [&](const PixelRect& rect, PixelBuffer& pixels, std::string&) {
        ++reads;
        pixels.Create(rect.width, rect.height);
        slide.PaintPicture(pixels, 0, 0, rect.width, rect.height, rect.left, rect.top);
        return true;
    };
    for (int field : {100, 157, 300, 1000}) {
        SCOPED_TRACE(field);
        const NucleiMeasurement fields = MeasureNucleiInFields(slide.Width(), slide.Height(), field, read, setup);
        ASSERT_TRUE(fields.ok) << fields.error;
        EXPECT_EQ(fields.white, whole.white);
        // The background's reconstruction runs along the glass as far as it reaches, so on glass
        // it can differ by the noise between a field and the whole; the threshold by as little, and
        // a nucleus by a pixel of its edge. A piece of a nucleus whose ridge stands just at the
        // bound of joining may then go with the other way, on one nucleus of 200 or two.
        EXPECT_NEAR(fields.threshold, whole.threshold, 0.003);
        ASSERT_EQ(fields.nuclei.size(), whole.nuclei.size());
        std::set<size_t> used;
        int differing = 0;
        for (size_t i = 0; i < whole.nuclei.size(); ++i) {
            const NucleusValues& b = whole.nuclei[i];
            size_t nearest = 0;
            for (size_t j = 1; j < fields.nuclei.size(); ++j)
                if (std::hypot(fields.nuclei[j].x - b.x, fields.nuclei[j].y - b.y) <
                    std::hypot(fields.nuclei[nearest].x - b.x, fields.nuclei[nearest].y - b.y))
                    nearest = j;
            const NucleusValues& a = fields.nuclei[nearest];
            EXPECT_TRUE(used.insert(nearest).second);
            EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y), 1.0) << "at " << b.x << "," << b.y;
            if (std::hypot(a.x - b.x, a.y - b.y) >= 0.3 ||
                std::fabs(static_cast<double>(a.area - b.area)) > 0.05 * static_cast<double>(b.area))
                ++differing;
            EXPECT_EQ(fields.tiers[nearest], whole.tiers[i]);
        }
        EXPECT_LE(differing, 2);
        EXPECT_EQ(fields.scores.hScore, whole.scores.hScore);
    }
    EXPECT_GT(reads, 0);
}

TEST(NucleiMeasurement, AFieldThatCannotBeReadFailsTheSlideWithItsReason)
{
    const FieldReader read = [](const PixelRect& rect, PixelBuffer& pixels, std::string& error) {
        if (rect.left > 0) {
            error = "tile 3 is damaged";
            return false;
        }
        pixels.Create(rect.width, rect.height);
        return true;
    };
    const NucleiMeasurement m = MeasureNucleiInFields(400, 100, 100, read, StainSetup{});
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.error, "tile 3 is damaged");
}

TEST(NucleiMeasurement, SizesFollowThePixelSizeAndPixelsOnlyWithoutOne)
{
    // The drawn scene's nuclei are 10 to 16 pixels across; at 0.5 micrometres per pixel the default
    // sizes in micrometres are the pixel sizes the settings always had.
    const NucleiScene& scene = Scene();
    StainSetup inPixels;
    inPixels.nuclei = DefaultNucleusSettings(NucleusUnit::Pixels);
    EXPECT_EQ(inPixels.nuclei.backgroundRadius, 15);
    EXPECT_EQ(inPixels.nuclei.minArea, 25);
    const NucleiMeasurement pixels = MeasureNuclei(ViewOf(scene.picture), inPixels, 0.25);
    ASSERT_TRUE(pixels.ok) << pixels.error;
    EXPECT_EQ(pixels.sizeNote, "") << "pixels asked for, pixels used";

    StainSetup microns;
    microns.nuclei.unit = NucleusUnit::Microns;
    const struct {
        StainSetup setup;
        double micronsPerPixel;
        bool noteSaysPixels;
    } same[] = {
        {StainSetup{}, 0.5, false}, // the default: micrometres at the picture's size
        {StainSetup{}, 0, true},    // no size: taken at the nominal one, and said
        {microns, 0.5, false},
    };
    for (const auto& c : same) {
        const NucleiMeasurement m = MeasureNuclei(ViewOf(scene.picture), c.setup, c.micronsPerPixel);
        ASSERT_TRUE(m.ok) << m.error;
        EXPECT_EQ(NucleiCsv(m), NucleiCsv(pixels)) << "at " << c.micronsPerPixel;
        EXPECT_EQ(m.sizeNote.find("no pixel size") != std::string::npos, c.noteSaysPixels) << m.sizeNote;
        EXPECT_EQ(m.micronsPerPixel, c.micronsPerPixel);
    }

    // At 0.25 micrometres per pixel the same settings are twice the pixels: the drawn nuclei are
    // then under the least area of 6.25 square micrometres no longer, but the background disk of 30
    // pixels and so on find other objects than at 0.5.
    const NucleiMeasurement finer = MeasureNuclei(ViewOf(scene.picture), StainSetup{}, 0.25);
    ASSERT_TRUE(finer.ok) << finer.error;
    EXPECT_NE(NucleiCsv(finer), NucleiCsv(pixels));

    const NucleiMeasurement unknown = MeasureNuclei(ViewOf(scene.picture), microns, 0);
    EXPECT_FALSE(unknown.ok);
    EXPECT_NE(unknown.error.find("micrometres"), std::string::npos) << unknown.error;
}

TEST(NucleiMeasurement, AreaAndHematoxylinLimitsDropObjects)
{
    const NucleiScene& scene = Scene();
    StainSetup setup;
    setup.nuclei = DefaultNucleusSettings(NucleusUnit::Pixels);
    setup.nuclei.minArea = 150; // the smallest drawn nuclei have about 80 pixels
    const NucleiMeasurement large = MeasureNuclei(ViewOf(scene.picture), setup);
    ASSERT_TRUE(large.ok);
    for (const NucleusValues& v : large.nuclei)
        EXPECT_GE(v.area, 150);
    setup = {};
    setup.nuclei.minHematoxylin = 0.6; // above the 0.45 drawn, whatever their DAB
    const NucleiMeasurement none = MeasureNuclei(ViewOf(scene.picture), setup);
    ASSERT_TRUE(none.ok);
    EXPECT_TRUE(none.nuclei.empty());
    EXPECT_EQ(none.scores.hScore, 0);
}

TEST(NucleiMeasurement, GlassAloneGivesNoNucleiAndNoError)
{
    const PixelBuffer glass = RenderStains(
        120, 90, kSceneWhite, {DefaultStainSet().stains[0].vector}, [](int, int) { return Amounts{}; }, 2.0, 3);
    const NucleiMeasurement m = MeasureNuclei(ViewOf(glass), EstimatedWhiteSetup());
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_TRUE(m.nuclei.empty());
    EXPECT_EQ(m.scores.objects, 0);
    EXPECT_EQ(m.scores.positivePercent, 0);

    PixelBuffer empty;
    const NucleiMeasurement nothing = MeasureNuclei(ViewOf(empty), StainSetup{});
    EXPECT_TRUE(nothing.ok);
    EXPECT_TRUE(nothing.nuclei.empty());
}

TEST(NucleiMeasurement, CompartmentChoosesTheScoredValue)
{
    const NucleiScene& scene = Scene();
    StainSetup setup;
    for (StainCompartment c : {StainCompartment::NucleusMean, StainCompartment::NucleusMax, StainCompartment::CellMean,
                               StainCompartment::CytoplasmMean}) {
        setup.compartment = c;
        const NucleiMeasurement m = MeasureNuclei(ViewOf(scene.picture), setup);
        ASSERT_TRUE(m.ok);
        ASSERT_FALSE(m.nuclei.empty());
        for (size_t i = 0; i < m.nuclei.size(); ++i) {
            const NucleusValues& v = m.nuclei[i];
            const double expected = c == StainCompartment::NucleusMean  ? v.mean[1]
                                    : c == StainCompartment::NucleusMax ? v.scoredMax
                                    : c == StainCompartment::CellMean   ? v.cellMean
                                                                        : v.cytoplasmMean;
            EXPECT_EQ(m.scored[i], expected);
            EXPECT_EQ(m.tiers[i], TierOf(expected, setup.thresholds));
        }
    }
}

TEST(NucleiMeasurement, MoreNucleiThanTargetsAreAllMeasuredAndTheRunSaysSo)
{
    EXPECT_EQ(NucleusTargetCount(101), 101);
    EXPECT_EQ(NucleusTargetCount(400), 238);
    EXPECT_EQ(NucleusTargetNote(238), "");
    EXPECT_EQ(NucleusTargetNote(400), "400 nuclei were found; all are measured, and the first 238 became targets.");
}

TEST(NucleiMeasurement, APictureOfMoreThan4MegapixelsIsMeasuredInFieldsUnlessOutlinesAreWanted)
{
    // 2050 x 2050 pixels of glass with the drawn scene in its lower right corner, measured with
    // Otsu's threshold (from the first pass over the fields, the relief kept between the passes)
    // and with a fixed one that a byte of relief cannot keep (taken again in the second pass).
    const NucleiScene& scene = Scene();
    PixelBuffer large;
    ASSERT_TRUE(large.Create(2050, 2050));
    const uint8_t glass[3] = {static_cast<uint8_t>(kSceneWhite.blue), static_cast<uint8_t>(kSceneWhite.green),
                              static_cast<uint8_t>(kSceneWhite.red)};
    for (int row = 0; row < large.Height(); ++row) {
        uint8_t* p = large.StorageRow(row);
        for (int x = 0; x < large.Width(); ++x, p += 3)
            std::copy(glass, glass + 3, p);
    }
    scene.picture.PaintPicture(large, 2050 - scene.width, 2050 - scene.height);
    StainSetup fixed;
    fixed.nuclei.threshold = 0.15;
    ASSERT_FALSE(ReliefKeepsThreshold(0.15));
    for (const StainSetup& setup : {StainSetup{}, fixed}) {
        const NucleiMeasurement outlined = MeasureNuclei(ViewOf(large), setup, 0, nullptr, true);
        ASSERT_TRUE(outlined.ok) << outlined.error;
        EXPECT_EQ(outlined.labels.width, 2050) << "measured whole, for the outlines";
        const NucleiMeasurement m = MeasureNuclei(ViewOf(large), setup);
        ASSERT_TRUE(m.ok) << m.error;
        EXPECT_TRUE(m.labels.labels.empty()) << "measured a field at a time";
        // The background's reconstruction runs along the glass as far as it reaches, and here the
        // glass is most of the picture: the background of a field's glass and of the whole
        // picture's differ by the noise, Otsu's threshold by as little, and a nucleus by a pixel
        // of its edge; its place and tier stay.
        EXPECT_NEAR(m.threshold, outlined.threshold, 0.003);
        EXPECT_NEAR(static_cast<double>(m.nuclei.size()), static_cast<double>(outlined.nuclei.size()), 2);
        int kept = 0;
        for (size_t i = 0; i < outlined.nuclei.size(); ++i)
            for (size_t j = 0; j < m.nuclei.size(); ++j)
                if (std::hypot(m.nuclei[j].x - outlined.nuclei[i].x, m.nuclei[j].y - outlined.nuclei[i].y) < 1 &&
                    m.tiers[j] == outlined.tiers[i]) {
                    ++kept;
                    break;
                }
        EXPECT_GE(kept, 0.97 * static_cast<double>(outlined.nuclei.size()));
    }
}

namespace {

// Found nuclei in micrometres, matched to those found at another pixel size: how many of `found`
// have one of `other` within 2 micrometres (each used once, nearest pairs first), and of those how
// many share its tier.
struct Agreement {
    int matched = 0;
    int sameTier = 0;
};

Agreement Agree(const NucleiMeasurement& found, double foundSize, const NucleiMeasurement& other, double otherSize)
{
    struct Pair {
        double distance;
        size_t a, b;
    };
    std::vector<Pair> pairs;
    for (size_t a = 0; a < found.nuclei.size(); ++a)
        for (size_t b = 0; b < other.nuclei.size(); ++b) {
            const double d = std::hypot((found.nuclei[a].x + 0.5) * foundSize - (other.nuclei[b].x + 0.5) * otherSize,
                                        (found.nuclei[a].y + 0.5) * foundSize - (other.nuclei[b].y + 0.5) * otherSize);
            if (d <= 2)
                pairs.push_back({d, a, b});
        }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& p, const Pair& q) { return p.distance < q.distance; });
    std::set<size_t> usedA, usedB;
    Agreement agreement;
    for (const Pair& p : pairs)
        if (usedA.insert(p.a).second) {
            if (!usedB.insert(p.b).second) {
                usedA.erase(p.a);
                continue;
            }
            ++agreement.matched;
            agreement.sameTier += found.tiers[p.a] == other.tiers[p.b] ? 1 : 0;
        }
    return agreement;
}

} // namespace

TEST(NucleiMeasurement, TheSameTissueGivesTheSameNucleiAtEveryPixelSize)
{
    // One scene in micrometres drawn at 0.25, 0.5 and 1 micrometre per pixel, measured with the
    // default settings and each picture's pixel size: the same nuclei within 3 %.
    const MicronScene scene = LayMicronScene(5, false);
    const double sizes[3] = {0.25, 0.5, 1.0};
    std::vector<NucleiMeasurement> found;
    for (double size : sizes) {
        const PixelBuffer picture = DrawMicronScene(scene, size, 7);
        found.push_back(MeasureNuclei(ViewOf(picture), StainSetup{}, size));
        ASSERT_TRUE(found.back().ok) << found.back().error;
        EXPECT_EQ(found.back().sizeNote, "");
    }
    const double middle = static_cast<double>(found[1].nuclei.size());
    EXPECT_GE(middle, 0.97 * static_cast<double>(scene.nuclei.size()));
    for (size_t k : {size_t{0}, size_t{2}}) {
        SCOPED_TRACE(sizes[k]);
        EXPECT_NEAR(static_cast<double>(found[k].nuclei.size()), middle, 0.03 * middle);
        const Agreement agreement = Agree(found[1], sizes[1], found[k], sizes[k]);
        EXPECT_GE(agreement.matched, 0.97 * middle);
        EXPECT_GE(agreement.sameTier, 0.97 * agreement.matched);
    }

    // The finest picture measured in pixels (the sizes a picture of 0.5 micrometres per pixel needs)
    // does not agree: its nuclei are larger than the background's disk, and most are lost.
    StainSetup inPixels;
    inPixels.nuclei = DefaultNucleusSettings(NucleusUnit::Pixels);
    const NucleiMeasurement fine = MeasureNuclei(ViewOf(DrawMicronScene(scene, 0.25, 7)), inPixels, 0.25);
    ASSERT_TRUE(fine.ok) << fine.error;
    EXPECT_LT(static_cast<double>(fine.nuclei.size()), 0.8 * middle);
}

TEST(NucleiMeasurement, ElongatedNucleiStayWhole)
{
    // Nuclei two to three and a half times as long as wide, apart from each other: one object each.
    const MicronScene scene = LayMicronScene(9, true);
    const PixelBuffer picture = DrawMicronScene(scene, 0.5, 3);
    const NucleiMeasurement m = MeasureNuclei(ViewOf(picture), StainSetup{}, 0.5);
    ASSERT_TRUE(m.ok) << m.error;
    std::vector<TrueNucleus> inPixels = scene.nuclei;
    for (TrueNucleus& n : inPixels) {
        n.x = n.x / 0.5 - 0.5;
        n.y = n.y / 0.5 - 0.5;
    }
    const std::vector<int> match = MatchNuclei(inPixels, m.nuclei);
    const int found = static_cast<int>(std::count_if(match.begin(), match.end(), [](int f) { return f >= 0; }));
    EXPECT_EQ(found, static_cast<int>(scene.nuclei.size()));
    EXPECT_EQ(m.nuclei.size(), scene.nuclei.size()) << "no nucleus cut into pieces";
}

TEST(NucleiMeasurement, EstimatedStainsChangeTiersNeverWhichNucleiExist)
{
    // The drawn nuclei carry DAB only where their hematoxylin is (a nuclear marker): no pixel of
    // DAB alone, from which its direction could be told. The estimate keeps the preset's DAB and
    // says so, and the nuclei found with the estimate are those found with the preset.
    const NucleiScene& scene = Scene();
    StainEstimate estimate;
    std::string error;
    ASSERT_TRUE(EstimateStains(ViewOf(scene.picture), std::nullopt, kSceneWhite, DefaultStainSet(), estimate, error))
        << error;
    EXPECT_LT(AngleDegrees(estimate.set.stains[1].vector, DefaultStainSet().stains[1].vector), 1);
    ASSERT_EQ(estimate.notes.size(), 1u);
    EXPECT_NE(estimate.notes[0].find("DAB alone"), std::string::npos) << estimate.notes[0];

    StainSetup preset;
    preset.white = kSceneWhite;
    const NucleiMeasurement withPreset = MeasureNuclei(ViewOf(scene.picture), preset);
    // A DAB leaning 7 degrees toward the hematoxylin, as an estimate from mixed pixels would give.
    StainSetup leaning = preset;
    const StainVector h = Normalised(leaning.set.stains[0].vector), d = Normalised(leaning.set.stains[1].vector);
    leaning.set.stains[1].vector = Normalised({d[0] + 0.25 * h[0], d[1] + 0.25 * h[1], d[2] + 0.25 * h[2]});
    ASSERT_GT(AngleDegrees(leaning.set.stains[1].vector, d), 5);
    const NucleiMeasurement found = MeasureNuclei(ViewOf(scene.picture), leaning, 0, &preset.set);
    ASSERT_TRUE(found.ok) << found.error;
    ASSERT_EQ(found.nuclei.size(), withPreset.nuclei.size());
    for (size_t k = 0; k < found.nuclei.size(); ++k) {
        EXPECT_EQ(found.nuclei[k].x, withPreset.nuclei[k].x);
        EXPECT_EQ(found.nuclei[k].area, withPreset.nuclei[k].area);
    }
    EXPECT_NE(found.nuclei[0].mean[1], withPreset.nuclei[0].mean[1]) << "measured with the set given";
}

TEST(NucleiMeasurement, StromaOfAnotherDyeGivesNoNucleiAndNamesTheSetItFits)
{
    // Eosin stroma (fibres and the ground between them) with a trace of hematoxylin, measured as
    // H-DAB, and glass alone.
    const StainSet he = *FindStainPreset("H-E");
    const PixelBuffer stroma = RenderStains(
        300, 300, {250, 250, 248}, {he.stains[0].vector, he.stains[1].vector},
        [](int x, int y) {
            const double fibre = 0.5 + 0.5 * std::sin(x * 0.21 + 2 * std::sin(y * 0.05)) * std::cos(y * 0.13);
            return Amounts{0.03, 0.12 + 0.3 * fibre, 0};
        },
        2.0, 4);
    const NucleiMeasurement m = MeasureNuclei(ViewOf(stroma), StainSetup{});
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_TRUE(m.nuclei.empty()) << m.nuclei.size() << " nuclei on stroma";
    ASSERT_EQ(m.warnings.size(), 1u);
    EXPECT_NE(m.warnings[0].find("do not fit H-DAB"), std::string::npos) << m.warnings[0];
    EXPECT_NE(m.warnings[0].find("looks like H-E"), std::string::npos) << m.warnings[0];

    // Measured as H-E the colours fit, and nothing is said.
    StainSetup asHe;
    asHe.set = he;
    EXPECT_TRUE(MeasureNuclei(ViewOf(stroma), asHe).warnings.empty());
    // The drawn H-DAB scene fits its set.
    EXPECT_TRUE(MeasureNuclei(ViewOf(Scene().picture), EstimatedWhiteSetup()).warnings.empty());
}

TEST(NucleiMeasurement, AWhiteThatIsNotTheGlassIsSaid)
{
    // The drawn scene's glass is (240, 238, 235); off-white glass like (250, 232, 206) is far more
    // yellow than the default white of 255.
    const NucleiScene& scene = Scene();
    const struct {
        StainWhite glass;
        StainSetup setup;
        bool said;
    } cases[] = {
        {kSceneWhite, StainSetup{}, false},         // 15 levels off, but grey: DAB moves by 0.01
        {kSceneWhite, EstimatedWhiteSetup(), false}, // the picture's own
    };
    for (const auto& c : cases) {
        const NucleiMeasurement m = MeasureNuclei(ViewOf(scene.picture), c.setup);
        ASSERT_TRUE(m.ok);
        EXPECT_EQ(m.wrongWhite, c.said);
    }
    const PixelBuffer yellow = RenderStains(
        200, 200, {250, 232, 206}, {DefaultStainSet().stains[0].vector, DefaultStainSet().stains[1].vector},
        [](int x, int y) { return Amounts{std::hypot(x - 100, y - 100) < 12 ? 0.45 : 0.0, 0.0, 0}; }, 2.0, 6);
    const NucleiMeasurement wrong = MeasureNuclei(ViewOf(yellow), StainSetup{});
    ASSERT_TRUE(wrong.ok) << wrong.error;
    EXPECT_TRUE(wrong.wrongWhite);
    ASSERT_EQ(wrong.warnings.size(), 1u);
    EXPECT_NE(wrong.warnings[0].find("the glass of the picture is 250,232,206 but the white used is 255,255,255"),
              std::string::npos)
        << wrong.warnings[0];
    StainSetup right;
    right.white = {250, 232, 206};
    EXPECT_TRUE(MeasureNuclei(ViewOf(yellow), right).warnings.empty());
}

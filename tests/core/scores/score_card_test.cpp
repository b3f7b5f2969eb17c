/*
 * Checks MakeScoreCard on nuclei laid out on a lattice. The card carries the global labelling
 * index with its 95 % interval and an adequacy verdict. It also holds a hot-spot disc whose radius
 * is read in micrometres or, with no pixel size, in pixels, and receptor category, intensity and
 * Allred score. An optional included area limits the count. ScoreCardCells gives the table row and
 * ScoreCardLines the report sentences. The last test covers GroupedCount, the comma grouping those
 * sentences use.
 */
#include "core/scores/score_card.h"
#include "core/scores/score_card_text.h"
#include "core/stain/stain_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace tintara;

namespace {

// The report lines contain these characters in UTF-8, so the expected strings are built from the
// same bytes.
const std::string kEnDash = "\xE2\x80\x93", kEmDash = "\xE2\x80\x94", kMicrons = "\xC2\xB5m";

// count nuclei on a lattice 10 px apart, 20 to a row, from (x0, y0); `positive` of them, spread
// evenly, at tier `tier`.
void addBlock(std::vector<ScoredNucleus>& nuclei, long long count, long long positive, double x0, double y0,
              int tier = 1)
{
    for (long long k = 0; k < count; ++k) {
        // Nucleus k is positive when floor((k + 1)·p / n) rises above floor(k·p / n), which yields
        // exactly p positives spread evenly. For 200 with 100 positive, k = 1, 3, 5 and so on are
        // positive.
        const bool isPositive = (k + 1) * positive / count > k * positive / count;
        // Rows of 20 at 10 px spacing: k = 25 lands at (x0 + 50, y0 + 10). A block of 200 spans
        // 190 x 90 px.
        nuclei.push_back({x0 + 10.0 * static_cast<double>(k % 20), y0 + 10.0 * static_cast<double>(k / 20),
                          isPositive ? tier : 0});
    }
}

std::map<std::string, std::string> cellsOf(const ScoreCard& card)
{
    std::map<std::string, std::string> cells;
    const std::vector<std::string> values = ScoreCardCells(card);
    // Values are looked up by column position, so the two lists must be the same length.
    EXPECT_EQ(values.size(), ScoreCardColumns().size());
    for (size_t k = 0; k < ScoreCardColumns().size(); ++k)
        cells[ScoreCardColumns()[k]] = values[k];
    return cells;
}

// The default of 0 means no pixel size, so distances stay in pixels.
ScoreCardSettings settingsOf(Marker marker, double micronsPerPixel = 0)
{
    return {MarkerPresetOf(marker), micronsPerPixel};
}

} // namespace

// 1,204 nuclei: a block of 200 at 50 % far from 1,004 more at 18 %; a disc of 100 µm (200 px at
// 0.5 µm per pixel) around the first block holds it whole and nothing else.
TEST(ScoreCard, Ki67CardInCellsAndWords)
{
    std::vector<ScoredNucleus> nuclei;
    addBlock(nuclei, 200, 100, 0, 0);
    // 100 + 182 = 282 positive of 1,204 gives 23.4 %. The second block lies at (3000, 3000), well
    // outside a 200 px disc around the first.
    addBlock(nuclei, 1004, 182, 3000, 3000);
    ScoreCardSettings settings = settingsOf(Marker::Ki67, 0.5);
    settings.preset.hotSpotRadiusMicrons = 100;
    settings.preset.hotSpotMinCells = 200;
    const ScoreCard card = MakeScoreCard(nuclei, settings);
    const auto cells = cellsOf(card);
    EXPECT_EQ(cells.at("li_global"), "23.4");
    EXPECT_EQ(cells.at("li_global_low"), "21.1");
    EXPECT_EQ(cells.at("li_global_high"), "25.9");
    EXPECT_EQ(cells.at("n_global"), "1204");
    EXPECT_EQ(cells.at("adequacy"), "ok");
    EXPECT_EQ(cells.at("category"), "");
    EXPECT_EQ(cells.at("intensity"), "");

    ASSERT_TRUE(card.hotSpot);
    const HotSpot& spot = card.hotSpot->spot;
    EXPECT_TRUE(spot.reachedMinimum);
    // 100 µm at 0.5 µm per pixel gives a radius of 200 px.
    EXPECT_EQ(spot.radius, 200);
    EXPECT_EQ(cells.at("li_hotspot"), "50.0");
    EXPECT_EQ(cells.at("li_hotspot_low"), "43.1");
    EXPECT_EQ(cells.at("li_hotspot_high"), "56.9");
    EXPECT_EQ(cells.at("n_hotspot"), "200");
    EXPECT_LT(spot.x, 200);
    // Pixel coordinates are written with 2 decimals, micrometre ones with 3, after multiplying by
    // 0.5.
    EXPECT_EQ(cells.at("hotspot_x"), FixedNumber(spot.x, 2));
    EXPECT_EQ(cells.at("hotspot_y"), FixedNumber(spot.y, 2));
    EXPECT_EQ(cells.at("hotspot_x_um"), FixedNumber(spot.x * 0.5, 3));
    EXPECT_EQ(cells.at("hotspot_y_um"), FixedNumber(spot.y * 0.5, 3));

    const std::vector<std::string> lines = ScoreCardLines(card);
    ASSERT_EQ(lines.size(), 2u);
    // The count is written grouped (1,204), and the verdict follows the em dash.
    EXPECT_EQ(lines[0], "Ki-67 index 23.4 % (95 % CI 21.1" + kEnDash + "25.9 %), 1,204 nuclei counted " + kEmDash +
                            " adequate");
    // The centre appears rounded to whole pixels and to one decimal in micrometres.
    EXPECT_EQ(lines[1], "Hot spot 50.0 % (95 % CI 43.1" + kEnDash + "56.9 %), 200 nuclei within 100 " + kMicrons +
                            " of (" + FixedNumber(spot.x, 0) + ", " + FixedNumber(spot.y, 0) + ") px, (" +
                            FixedNumber(spot.x * 0.5, 1) + ", " + FixedNumber(spot.y * 0.5, 1) + ") " + kMicrons +
                            " " + kEmDash + " adequate");

    // Without a pixel size the radius is taken in pixels and the micrometre cells stay empty.
    settings.micronsPerPixel = 0;
    // Without a pixel size, 200 is read as 200 px, the same disc as before, so the spot must match
    // exactly.
    settings.preset.hotSpotRadiusMicrons = 200;
    const ScoreCard pixels = MakeScoreCard(nuclei, settings);
    EXPECT_EQ(pixels.hotSpot->spot, spot);
    EXPECT_EQ(cellsOf(pixels).at("hotspot_x_um"), "");
    EXPECT_NE(ScoreCardLines(pixels)[1].find(" within 200 px of ("), std::string::npos);
}

TEST(ScoreCard, OnlyTheIncludedAreaIsCounted)
{
    std::vector<ScoredNucleus> nuclei;
    addBlock(nuclei, 600, 60, 0, 0);
    // The left block has 60 of 600 positive; the right block, all positive and far denser, lies at
    // x 5000, outside the area.
    addBlock(nuclei, 400, 400, 5000, 0);
    const IncludedArea left = [](double x, double) { return x < 1000; };
    // IncludedArea is a predicate on (x, y) that filters both the global count and the hot-spot
    // search.
    const ScoreCard card = MakeScoreCard(nuclei, settingsOf(Marker::Ki67), left);
    EXPECT_EQ(card.global.count, 600);
    EXPECT_EQ(card.global.positives, 60);
    ASSERT_TRUE(card.hotSpot);
    EXPECT_LT(card.hotSpot->spot.x, 1000) << "the hot spot is searched in the included area";
    EXPECT_LE(card.hotSpot->spot.count, 600);
}

TEST(ScoreCard, ReceptorCardGivesCategoryIntensityAndAllred)
{
    // 1,000 nuclei, 120 positive: 40 at 1+, 60 at 2+, 20 at 3+ (mean tier 1.83: moderate).
    std::vector<ScoredNucleus> nuclei;
    addBlock(nuclei, 880, 0, 0, 0);
    addBlock(nuclei, 40, 40, 0, 1000, 1);
    addBlock(nuclei, 60, 60, 0, 1100, 2);
    // Mean tier (40·1 + 60·2 + 20·3) / 120 = 220 / 120, the moderate band.
    addBlock(nuclei, 20, 20, 0, 1200, 3);
    const ScoreCard er = MakeScoreCard(nuclei, settingsOf(Marker::Er));
    const auto cells = cellsOf(er);
    EXPECT_EQ(cells.at("li_global"), "12.0");
    EXPECT_EQ(cells.at("category"), "positive");
    EXPECT_EQ(cells.at("intensity"), "moderate");
    EXPECT_EQ(cells.at("adequacy"), "ok") << "10.1-14.2 % stays clear of 10 %";
    // The ER preset searches no hot spot, so the hot-spot cells stay empty.
    EXPECT_EQ(cells.at("li_hotspot"), "");
    EXPECT_FALSE(er.hotSpot);
    // Allred adds a proportion part of 3 for 12 % and an intensity part of 2 for moderate.
    EXPECT_EQ(er.stain.allred, 3 + 2);
    EXPECT_EQ(ScoreCardLines(er),
              (std::vector<std::string>{"ER 12.0 % of nuclei positive (95 % CI 10.1" + kEnDash + "14.2 %), 1,000 nuclei "
                                        "counted " + kEmDash + " adequate",
                                        "ER positive, moderate intensity, Allred 5"}));

    // 9 of 1,000 positive, all weak: negative, near the 1 % cut-off (0.5-1.7 %).
    std::vector<ScoredNucleus> low;
    addBlock(low, 991, 0, 0, 0);
    // 9 of 1,000 is 0.9 %. The 0.5–1.7 % interval straddles 1 %, giving a negative category that
    // is near the cut-off.
    addBlock(low, 9, 9, 0, 1000, 1);
    const ScoreCard pr = MakeScoreCard(low, settingsOf(Marker::Pr));
    EXPECT_EQ(pr.category, "negative");
    EXPECT_EQ(pr.intensity, "weak");
    EXPECT_EQ(AdequacyCell(pr.adequacy.adequacy), "near cut-off");
    EXPECT_EQ(ScoreCardLines(pr)[0], "PR 0.9 % of nuclei positive (95 % CI 0.5" + kEnDash + "1.7 %), 1,000 nuclei "
                                     "counted " + kEmDash + " near the 1 % cut-off");
}

TEST(ScoreCard, FewNucleiAndNoneAreSaidSo)
{
    std::vector<ScoredNucleus> nuclei;
    // 20 of 60 is 33.3 %, with an interval of 22.7–45.9 %. Of Ki-67's 5, 20 and 30 cut-offs, only
    // 30 lies inside that interval, so only 30 is named.
    addBlock(nuclei, 60, 20, 0, 0);
    const ScoreCard few = MakeScoreCard(nuclei, settingsOf(Marker::Ki67));
    EXPECT_EQ(AdequacyCell(few.adequacy.adequacy), "few cells");
    ASSERT_TRUE(few.hotSpot);
    EXPECT_FALSE(few.hotSpot->spot.reachedMinimum);
    EXPECT_EQ(few.hotSpot->adequacy.adequacy, Adequacy::FewCells);
    const std::vector<std::string> lines = ScoreCardLines(few);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Ki-67 index 33.3 % (95 % CI 22.7" + kEnDash + "45.9 %), 60 nuclei counted " + kEmDash +
                            " fewer than 500 nuclei, near the 30 % cut-off");
    // With no pixel size, the default 250 radius reads as px. No disc reaches 500 nuclei, so the
    // spot given holds all 60.
    EXPECT_EQ(lines[2], "No disc of radius 250 px holds 500 nuclei; the hot spot given holds the most, 60.");

    // An empty input yields an empty index, a count of 0, few cells, and a single line saying no
    // score.
    const ScoreCard none = MakeScoreCard({}, settingsOf(Marker::Ki67));
    const auto cells = cellsOf(none);
    EXPECT_EQ(cells.at("li_global"), "");
    EXPECT_EQ(cells.at("n_global"), "0");
    EXPECT_EQ(cells.at("adequacy"), "few cells");
    EXPECT_EQ(cells.at("li_hotspot"), "");
    EXPECT_EQ(ScoreCardLines(none), (std::vector<std::string>{"No nuclei were counted: no Ki-67 score."}));
}

TEST(ScoreCard, CountsAreGroupedWithCommas)
{
    const std::pair<long long, const char*> cases[] = {{0, "0"},          {999, "999"},         {1000, "1,000"},
                                                       {1204, "1,204"},   {999999, "999,999"},  {1000000, "1,000,000"},
                                                       {-1234, "-1,234"}, {12345678, "12,345,678"}};
    // A negative number keeps its sign in front of the first group.
    for (const auto& [n, text] : cases)
        EXPECT_EQ(GroupedCount(n), text);
}

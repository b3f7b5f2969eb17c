/*
 * Builds a marker's score card from scored nuclei and lays it out as the cells of the summary
 * table. MakeScoreCard first keeps the nuclei inside the included area and counts them per tier.
 * It passes the counts to ScoreCardOfCounts, which fills the global share, its adequacy and the
 * stain scores, and then, by the preset's kind, the hormone-receptor category and intensity, the
 * HER2 score or the tumour proportion. The hot spot is added afterwards, only for presets that ask
 * for one and only when something was counted. ScoreCardCells reads a finished card into cells in
 * the order ScoreCardColumns gives, leaving a cell empty where the card holds no figure.
 */
#include "core/scores/score_card.h"

#include "core/base/numbers.h"
#include "core/stain/stain_tables.h"

#include <cmath>

namespace tintara {

namespace {

// A pixel size counts as known only when it is positive and finite; zero, negative, NaN and
// infinite values all fall back to pixel units.
bool calibrated(double micronsPerPixel) { return micronsPerPixel > 0 && std::isfinite(micronsPerPixel); }

std::string lengthText(double value)
{
    // Lengths the user gave (250 µm) read back as given.
    return formatReal(value);
}

} // namespace

HotSpotSettings HotSpotSettingsOf(const ScoreCardSettings& settings)
{
    HotSpotSettings h;
    const double radius = settings.preset.hotSpotRadiusMicrons;
    // Converts the preset's radius by dividing by the pixel size: 250 µm at 0.5 µm per pixel gives
    // 500 px. Without a known pixel size the preset's number is used unchanged, as pixels.
    h.radius = calibrated(settings.micronsPerPixel) ? radius / settings.micronsPerPixel : radius;
    h.minCells = settings.preset.hotSpotMinCells;
    return h;
}

ScoreCard ScoreCardOfCounts(const TierCounts& tiers, const ScoreCardSettings& settings)
{
    ScoreCard card;
    card.preset = settings.preset;
    // An unusable pixel size is stored as 0, so later code needs only a > 0 test.
    card.micronsPerPixel = calibrated(settings.micronsPerPixel) ? settings.micronsPerPixel : 0;
    card.tiers = tiers;
    card.global = EstimateShare(tiers.positives(), tiers.total());
    // This first judgement is of the global share; the HER2 branch below may replace it.
    card.adequacy = JudgeAdequacy(card.global, settings.preset.cutoffs, settings.preset.minimumCount);
    card.stain = ScoresOfCounts(tiers);
    if (settings.preset.kind == ScoreCardKind::HormoneReceptor) {
        card.category = CategoryOf(tiers.positives(), tiers.total(), settings.preset.categories);
        card.intensity = IntensityName(card.stain.allredIntensity);
    }
    if (settings.preset.kind == ScoreCardKind::MembraneClasses) {
        // The replacement is skipped when nothing was counted, so the global "few cells" judgement
        // stands.
        card.her2 = ScoreHer2(tiers);
        // The share the score was decided on is the one whose interval matters against 10 %.
        if (card.global.counted())
            card.adequacy =
                JudgeAdequacy(card.her2->deciding, settings.preset.cutoffs, settings.preset.minimumCount);
    }
    if (settings.preset.kind == ScoreCardKind::TumourProportion) {
        // For tumour proportion, the TPS is the global share itself.
        card.tps = card.global;
        card.category = CategoryOf(tiers.positives(), tiers.total(), settings.preset.categories);
    }
    // A Generic preset gets the bare sentence; any other kind names its title, as in "No nuclei
    // were counted: no Ki-67 score."
    if (!card.global.counted())
        card.notes.push_back("No nuclei were counted" + std::string(card.preset.kind == ScoreCardKind::Generic
                                                                        ? "."
                                                                        : ": no " + card.preset.title + " score."));
    return card;
}

ScoreCard MakeScoreCard(const std::vector<ScoredNucleus>& all, const ScoreCardSettings& settings,
                        const IncludedArea& included)
{
    // Both the counts and the hot-spot search work on the included nuclei only.
    const std::vector<ScoredNucleus> nuclei = IncludedNuclei(all, included);
    ScoreCard card = ScoreCardOfCounts(CountTiers(nuclei), settings);
    // Without a hot-spot preset, or with no nuclei counted, the card's hotSpot stays empty.
    if (!settings.preset.hotSpot || !card.global.counted())
        return card;
    const HotSpotSettings spotSettings = HotSpotSettingsOf(settings);
    HotSpotCard hot;
    hot.spot = FindHotSpot(nuclei, spotSettings, included);
    hot.share = EstimateShare(hot.spot.positives, hot.spot.count);
    // The hot spot is judged against its own least cell count, not the preset's minimumCount.
    hot.adequacy = JudgeAdequacy(hot.share, settings.preset.cutoffs, spotSettings.minCells);
    // A note records a disc that was found but falls short of minCells. The unit follows the card:
    // µm when a pixel size is known, else px, because the radius was then taken as pixels.
    if (hot.spot.found && !hot.spot.reachedMinimum) {
        const std::string radius = lengthText(settings.preset.hotSpotRadiusMicrons) +
                                   (card.micronsPerPixel > 0 ? " \xC2\xB5m" : " px");
        card.notes.push_back("No disc of radius " + radius + " holds " + intText(spotSettings.minCells) +
                             " nuclei; the hot spot given holds the most, " + intText(hot.spot.count) + ".");
    }
    // The hot spot is stored even when spot.found is false; the readers check found before using
    // it.
    card.hotSpot = hot;
    return card;
}

std::string IntensityName(int allredIntensity)
{
    switch (allredIntensity) {
    case 1:
        return "weak";
    case 2:
        return "moderate";
    case 3:
        return "strong";
    // Any other value gives "", which leaves the intensity cell empty.
    default:
        return "";
    }
}

const std::vector<std::string>& ScoreCardColumns()
{
    // ScoreCardCells writes these columns by numeric index, so adding or moving a column means
    // changing those indices as well.
    static const std::vector<std::string> columns{
        "li_global",       "li_global_low", "li_global_high", "n_global",     "li_hotspot",   "li_hotspot_low",
        "li_hotspot_high", "n_hotspot",     "hotspot_x",      "hotspot_y",    "hotspot_x_um", "hotspot_y_um",
        "category",        "intensity",     "adequacy",       "her2_score",   "her2_none",    "her2_incomplete_faint",
        "her2_complete_weak_moderate", "her2_complete_intense", "her2_low", "her2_high", "tps"};
    return columns;
}

std::vector<std::string> ScoreCardCells(const ScoreCard& card)
{
    // Every cell starts empty, so any figure that is not written stays "".
    std::vector<std::string> cells(ScoreCardColumns().size());
    const ShareEstimate& g = card.global;
    if (g.counted()) {
        cells[0] = FixedNumber(g.percent, 1);
        cells[1] = FixedNumber(g.low, 1);
        cells[2] = FixedNumber(g.high, 1);
    }
    // The count is written even when it is 0, unlike the share cells above it.
    cells[3] = intText(g.count);
    if (card.hotSpot && card.hotSpot->spot.found) {
        const HotSpotCard& h = *card.hotSpot;
        cells[4] = FixedNumber(h.share.percent, 1);
        cells[5] = FixedNumber(h.share.low, 1);
        cells[6] = FixedNumber(h.share.high, 1);
        cells[7] = intText(h.share.count);
        cells[8] = FixedNumber(h.spot.x, 2);
        cells[9] = FixedNumber(h.spot.y, 2);
        // Micron coordinates are written only with a known pixel size: x = 1204 px at 0.25 µm per
        // pixel gives 301.
        if (card.micronsPerPixel > 0) {
            cells[10] = FixedNumber(h.spot.x * card.micronsPerPixel, 3);
            cells[11] = FixedNumber(h.spot.y * card.micronsPerPixel, 3);
        }
    }
    cells[12] = card.category;
    cells[13] = card.intensity;
    cells[14] = AdequacyCell(card.adequacy.adequacy);
    // The HER2 cells 15 to 21 are filled only for a counted HER2 card. The loop writes the four
    // membrane classes' shares, classes[0] to classes[3], into cells 16 to 19.
    if (card.her2 && g.counted()) {
        cells[15] = card.her2->score;
        for (size_t k = 0; k < 4; ++k)
            cells[16 + k] = FixedNumber(card.her2->classes[k].percent, 1);
        cells[20] = FixedNumber(card.her2->deciding.low, 1);
        cells[21] = FixedNumber(card.her2->deciding.high, 1);
    }
    // The TPS cell needs both a tps value and a nonzero count behind it.
    if (card.tps && card.tps->counted())
        cells[22] = FixedNumber(card.tps->percent, 1);
    return cells;
}

} // namespace tintara

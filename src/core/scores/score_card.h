#pragma once
// The score card of a marker over the nuclei of a picture, a slide or a case: the share of
// positive nuclei with its interval and count and whether that count is adequate; for Ki-67 the
// hot spot; for ER and PR the category, the intensity of the positives and Allred. The card's
// cells for the summary table come from it too, so a program fills its row with one call.
//
// Summary columns: li_global, li_global_low, li_global_high, n_global (the share of positive
// nuclei of every marker, percent with one decimal, and its count), li_hotspot, li_hotspot_low,
// li_hotspot_high, n_hotspot, hotspot_x, hotspot_y (picture pixels, two decimals), hotspot_x_um,
// hotspot_y_um (three decimals, empty without a pixel size), category, intensity, adequacy (of
// the global share), her2_score, her2_none, her2_incomplete_faint, her2_complete_weak_moderate,
// her2_complete_intense (the classes' shares, percent with one decimal), her2_low, her2_high (the
// interval of the share the HER2 score rests on), tps (PD-L1's tumour proportion score, percent with
// one decimal; its category in category). A cell without a figure is empty.
#include "core/scores/her2_score.h"
#include "core/scores/hot_spot.h"
#include "core/scores/marker_presets.h"
#include "core/scores/scored_nuclei.h"
#include "core/scores/share_estimate.h"
#include "core/stain/stain_scores.h"

#include <optional>
#include <string>
#include <vector>

namespace tintara {

struct ScoreCardSettings {
    MarkerPreset preset;        // as chosen, with the cut-offs and hot spot settings in use
    double micronsPerPixel = 0; // 0 when unknown: the hot spot's radius is then taken in pixels
};

struct HotSpotCard {
    HotSpot spot;
    ShareEstimate share;
    AdequacyJudgement adequacy; // against the cut-offs and the hot spot's least count
    std::string field;          // of a case: the picture the hot spot lies in

    bool operator==(const HotSpotCard&) const = default;
};

struct ScoreCard {
    MarkerPreset preset;
    double micronsPerPixel = 0;
    TierCounts tiers;               // the nuclei counted
    ShareEstimate global;           // positive (1+ and up) of all counted
    AdequacyJudgement adequacy;     // of the global share
    StainScores stain;              // H-score and Allred of the counted nuclei
    std::string category;           // hormone receptors: "negative", "low positive", "positive";
                                    // PD-L1: "<1%", "1-49%", ">=50%"
    std::string intensity;          // hormone receptors: "weak", "moderate", "strong"; "" without positives
    std::optional<HotSpotCard> hotSpot; // Ki-67
    std::optional<Her2Score> her2;      // HER2: the tiers counted are the membrane classes
    std::optional<ShareEstimate> tps;   // PD-L1: cells with a stained membrane, of all
    std::vector<std::string> notes;
};

// The hot spot's settings under a card's settings: the radius in pixels.
HotSpotSettings HotSpotSettingsOf(const ScoreCardSettings& settings);

// The card of nuclei; those outside the included area are not counted, and the hot spot's grid
// keeps to it.
ScoreCard MakeScoreCard(const std::vector<ScoredNucleus>& nuclei, const ScoreCardSettings& settings,
                        const IncludedArea& included = {});

// The card's figures that follow from the counts alone (no hot spot), as a case pools them.
ScoreCard ScoreCardOfCounts(const TierCounts& tiers, const ScoreCardSettings& settings);

// "weak", "moderate", "strong" for Allred's intensity score 1..3; "" otherwise.
std::string IntensityName(int allredIntensity);

const std::vector<std::string>& ScoreCardColumns();
std::vector<std::string> ScoreCardCells(const ScoreCard& card);

} // namespace tintara

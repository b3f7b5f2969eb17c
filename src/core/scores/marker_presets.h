#pragma once
// The markers a score card is made for and what each card holds by default: its kind, the
// cut-offs its share is judged against, the count below which too few cells were counted, the
// hot spot's size and the categories of its share. The membrane markers (HER2, PD-L1) are scored
// on each cell's membrane class (cell_membranes.h) and carry the thresholds of those classes.
//
//   ki67     the labelling index over all nuclei and its hot spot; cut-offs 5, 20, 30 %, at
//            least 500 nuclei, a hot spot of 250 µm radius holding at least 500 nuclei
//   er       the share of positive nuclei with the ASCO/CAP categories negative (below 1 %),
//            low positive (1 % to 10 %, both ends included) and positive (above 10 %);
//            cut-offs 1, 10 %
//   pr       as er: negative (below 1 %), low positive (1 % to 10 %) and positive (above
//            10 %); cut-offs 1, 10 %
//   her2     the share of cells in each membrane class and the score 3+, 2+, 1+, "0 (ultralow)"
//            or "0 (null)" (her2_score.h); cut-off 10 %
//   pdl1     the tumour proportion score: cells with any membrane staining, partial or complete,
//            over all cells, with the categories below 1 %, 1 % to 49 % and from 50 %; cut-offs
//            1, 50 %
//   generic  the share of positive nuclei with its interval, nothing else
#include "core/stain/cell_membranes.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintara {

enum class Marker { Generic, Ki67, Er, Pr, Her2, Pdl1 };

// What a card reports beside the share of positive nuclei it always has.
enum class ScoreCardKind {
    Generic,         // the share alone
    Proliferation,   // the share as a labelling index, and its hot spot
    HormoneReceptor, // a category of the share, the intensity of the positives, Allred
    MembraneClasses, // the shares of the membrane classes and the score they give (HER2)
    TumourProportion, // the share of cells with a stained membrane and its category (PD-L1)
};

// Whether the card is read from the cells' membrane classes (the membrane compartment).
bool ScoresMembranes(ScoreCardKind kind);

// A share falls into the first band it lies under: below upTo, or at most upTo when inclusive.
struct CategoryBand {
    double upTo = std::numeric_limits<double>::infinity(); // percent
    bool inclusive = false;
    std::string name;

    bool operator==(const CategoryBand&) const = default;
};

struct MarkerPreset {
    Marker marker = Marker::Generic;
    std::string name;                 // as --marker takes it: "ki67"
    std::string title;                // as a card shows it: "Ki-67"
    ScoreCardKind kind = ScoreCardKind::Generic;
    std::vector<double> cutoffs;      // percent, rising
    long long minimumCount = 0;       // fewer nuclei counted: "few cells"
    bool hotSpot = false;
    double hotSpotRadiusMicrons = 250; // taken as pixels when the picture's pixel size is unknown
    long long hotSpotMinCells = 500;
    std::vector<CategoryBand> categories; // empty: the card gives no category
    MembraneSettings membrane;        // the membrane classes' thresholds, for the membrane markers

    bool operator==(const MarkerPreset&) const = default;
};

// "generic", "ki67", "er", "pr", "her2", "pdl1", in that order.
const std::vector<std::string>& MarkerNames();
std::optional<MarkerPreset> MarkerPresetOfName(std::string_view name);
const MarkerPreset& MarkerPresetOf(Marker marker);

// The category of positives out of count under bands ("" without bands or without a count).
// The share is compared exactly (100 positives against upTo count), never through a rounded
// percentage: 10 of 1,000 is 1 % and low positive, 9 of 1,000 negative.
std::string CategoryOf(long long positives, long long count, const std::vector<CategoryBand>& bands);

// Cut-offs as --cutoffs gives them: "5,20,30", percentages above 0 and below 100, rising. False
// with the reason otherwise; "" or "none" is no cut-off.
bool ParseCutoffs(std::string_view text, std::vector<double>& cutoffs, std::string& error);

} // namespace tintara

#pragma once
// Scoring the scored stain: each object (nucleus or target) falls into a tier by its scored value
// (the compartment's mean amount), and the tiers give the positive share, the H-score, the Allred
// score and the labelling index.
//   tier 0 below t1, 1 from t1, 2 from t2, 3 from t3 (a value equal to a threshold goes up); with
//   a single threshold only 0 and 1.
//   positive % = 100 (n1 + n2 + n3) / N;  H-score = 100 (n1 + 2 n2 + 3 n3) / N  (0..300)
//   Allred = proportion score (0 none; below 1 %: 1; below 10 %: 2; below 1/3: 3; below 2/3: 4;
//   else 5) + intensity score from the mean tier of the positives (above 7/3: 3; above 5/3: 2;
//   else 1; 0 without positives).
//   labelling index: the positive share by count, and by area (positive area over all area).
// With no objects every figure is 0.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tintara {

// Which value of a nucleus is scored. Under Membrane the scored value is the membrane's OD and the
// tier is the membrane's class (cell_membranes.h): 0 none, 1 incomplete faint, 2 complete
// weak-to-moderate, 3 complete intense.
enum class StainCompartment { NucleusMean, NucleusMax, CellMean, CytoplasmMean, Membrane };

// "nucleus", "nucleus_max", "cell", "cytoplasm", "membrane": as setup files and tables write it.
std::string CompartmentName(StainCompartment compartment);
std::optional<StainCompartment> CompartmentOfName(const std::string& name);

struct StainThresholds {
    std::vector<double> values{0.2, 0.4, 0.6}; // three rising thresholds, or one

    bool operator==(const StainThresholds&) const = default;
};

// Three thresholds rising strictly, or one; each a finite number. The reason otherwise.
bool CheckThresholds(const StainThresholds& thresholds, std::string& error);

int TierOf(double value, const StainThresholds& thresholds);

struct StainScores {
    int objects = 0;
    std::array<int, 4> tiers{};    // objects per tier 0..3
    double positivePercent = 0;
    double hScore = 0;
    int allredProportion = 0;
    int allredIntensity = 0;
    int allred = 0;
    double labellingIndexCount = 0; // percent
    double labellingIndexArea = 0;  // percent
};

// tiers and areas per object, in the same order (areas may be empty: no index by area).
StainScores ScoreTiers(const std::vector<int>& tiers, const std::vector<double>& areas);

} // namespace tintara

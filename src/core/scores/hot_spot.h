#pragma once
// The hot spot of a labelling index: of the discs of a given radius that hold at least a given
// count of nuclei, the one with the highest share of positive nuclei. Candidate centres are the
// points of a grid anchored at the picture's origin (so that a slide read in fields of any size
// gives the same candidates), kept where they lie in the included area, and the centre of every
// nucleus counted. A nucleus belongs to a disc when its distance from the centre is at most the
// radius.
//
// Among discs of equal share the one holding more nuclei wins, then the one nearer the top, then
// nearer the left edge, so the result does not depend on the order of the nuclei. When no disc
// reaches the least count, the disc holding the most nuclei is given (the highest share among
// those), marked as short of it.
#include "core/scores/scored_nuclei.h"

#include <utility>
#include <vector>

namespace tintara {

struct HotSpotSettings {
    double radius = 250;       // pixels
    long long minCells = 500;  // the least count of a disc that may be the hot spot
    double gridStep = 0;       // pixels between the grid's centres; 0: a tenth of the radius
};

struct HotSpot {
    bool found = false;          // a disc held at least one nucleus
    bool reachedMinimum = false; // it held at least minCells
    double x = 0;                // centre, picture pixels
    double y = 0;
    double radius = 0;           // pixels
    long long positives = 0;
    long long count = 0;

    bool operator==(const HotSpot&) const = default;
};

// Whether hot spot a is to be preferred to b by what they hold alone: one that reaches its least
// count before one that does not, then (both short) the one holding more, then the higher share,
// then the one holding more. False when they hold the same.
bool BetterHotSpot(const HotSpot& a, const HotSpot& b);

// The candidate centres: the grid's points over the nuclei's extent, then every nucleus's centre.
// The grid is made coarser when it would hold more than about four million points.
std::vector<std::pair<double, double>> HotSpotCandidates(const std::vector<ScoredNucleus>& nuclei,
                                                         const HotSpotSettings& settings, const IncludedArea& included);

// nuclei are the ones counted (already kept to the included area); included limits the grid's
// centres. The nuclei are binned into a grid of cells with running sums along each row of
// cells, so that a disc adds whole rows of cells inside it at once and tests one by one only the
// nuclei of the cells its edge crosses.
HotSpot FindHotSpot(const std::vector<ScoredNucleus>& nuclei, const HotSpotSettings& settings,
                    const IncludedArea& included = {});

// The same by testing every nucleus against every candidate: the reference FindHotSpot is
// checked against, too slow for a slide.
HotSpot FindHotSpotByEveryNucleus(const std::vector<ScoredNucleus>& nuclei, const HotSpotSettings& settings,
                                  const IncludedArea& included = {});

} // namespace tintara

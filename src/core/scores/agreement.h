#pragma once
// How far the program agrees with a pathologist who marked the same nuclei by hand. The points
// are matched one to one with the nuclei (point_matching.h); the matched pairs give the
// confusion of classes and Cohen's kappa; the unmatched give missed nuclei (points without one)
// and extra ones (nuclei without a point); the indices, program's and pathologist's, give their
// difference. Over a study, the differences give Bland and Altman's bias and 95 % limits.
//
// Classes are compared as tiers (Negative, 1+, 2+, 3+, kappa with linear weights 1 - |i - j| / 3)
// when the pathologist marked tiers and the program scores three tiers; otherwise as negative and
// positive (unweighted kappa).
//
// agreement.csv columns after the picture: matched, missed, extra, classes ("tiers" or
// "negative/positive"), kappa (three decimals, empty when undefined), li_program, li_reference,
// li_difference (percent, one decimal), then ref_<a>_program_<b> for a, b in 0..3: the pairs the
// pathologist put in class a and the program in b (0 negative, then the tiers, or 1 positive when
// compared as negative and positive; the cells of tiers not compared are empty).
#include "core/scores/point_matching.h"
#include "core/scores/reference_points.h"
#include "core/scores/scored_nuclei.h"
#include "core/scores/share_estimate.h"

#include <string>
#include <vector>

namespace tintara {

struct Agreement {
    long long matched = 0;
    long long missed = 0;
    long long extra = 0;
    bool tiers = false;
    std::vector<std::vector<long long>> confusion; // [pathologist's class][program's], 2 x 2 or 4 x 4
    double kappa = 0;                              // NaN when undefined (every pair in one class)
    ShareEstimate program;                         // positive share of the nuclei given
    ShareEstimate reference;                       // positive share of the points
    double indexDifference = 0;                    // program minus pathologist, percentage points
    bool greedy = false;                           // the matching was not exact everywhere
    std::vector<std::string> notes;
};

// nuclei are the ones counted over the area the pathologist marked; programTiers is false when
// the program scores one threshold (its tier 1 then means positive, not 1+). maxDistance in pixels.
Agreement CompareWithReference(const std::vector<ScoredNucleus>& nuclei, const std::vector<ReferencePoint>& points,
                               double maxDistance, bool programTiers = true);

// Cohen's kappa of a square table of counts; with linear weights (1 - |i - j| / (k - 1)) when
// asked. NaN when the agreement expected by chance is already whole, or the table is empty.
double CohenKappa(const std::vector<std::vector<long long>>& confusion, bool linearWeights);

struct BlandAltman {
    size_t n = 0;
    double bias = 0; // mean difference, program minus pathologist
    double sd = 0;   // sample standard deviation of the differences; NaN below two
    double low = 0;  // bias - 1.96 sd
    double high = 0; // bias + 1.96 sd
};

// Over the pictures (or cases) of a study: program and reference indices, in the same order.
BlandAltman BlandAltmanOf(const std::vector<double>& program, const std::vector<double>& reference);

const std::vector<std::string>& AgreementColumns();
std::vector<std::string> AgreementCells(const Agreement& agreement);

} // namespace tintara

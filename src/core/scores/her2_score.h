#pragma once
// The HER2 score of counted cells from their membrane classes (tiers 0 none, 1 incomplete faint,
// 2 complete weak-to-moderate, 3 complete intense), each rule asking whether more than 10 % of the
// cells stain at least so:
//   3+             complete intense in more than 10 %
//   2+             complete, weak-to-moderate or intense, in more than 10 %
//   1+             any membrane staining (incomplete faint or more) in more than 10 %
//   0 (ultralow)   some membrane staining, in at most 10 %
//   0 (null)       no membrane staining at all
// A stronger class counts towards the weaker rules: 6 % intense and 6 % moderate are 12 % complete,
// a 2+ (read one class at a time it would fall to 0). "More than 10 %" is decided exactly on the
// counts: 11 of 100 is more, 10 of 100 is not.
#include "core/scores/scored_nuclei.h"
#include "core/scores/share_estimate.h"

#include <array>
#include <string>

namespace tintara {

struct Her2Score {
    std::string score;                  // "3+", "2+", "1+", "0 (ultralow)", "0 (null)"; "" with no cells
    std::array<ShareEstimate, 4> classes; // the share of each class, with its interval
    ShareEstimate deciding;             // the share the score rests on, against 10 %

    bool operator==(const Her2Score&) const = default;
};

Her2Score ScoreHer2(const TierCounts& classes);

} // namespace tintara

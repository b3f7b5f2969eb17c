/*
 * Scores HER2 from four tier counts, testing cumulative counts from the strongest class down.
 */
#include "core/scores/her2_score.h"

namespace tintara {

namespace {

// More than 10 % of count, compared on whole numbers.
bool moreThanATenth(long long cells, long long count) { return 10 * cells > count; }

} // namespace

Her2Score ScoreHer2(const TierCounts& counts)
{
    Her2Score h;
    const long long count = counts.total();
    for (size_t k = 0; k < 4; ++k)
        h.classes[k] = EstimateShare(counts.tiers[k], count);
    // With no cells, score stays "" and deciding keeps its default.
    if (count <= 0)
        return h;
    const long long intense = counts.tiers[3];
    // For tiers 80, 8, 6, 6 of 100: intense is 6 and complete is 12, so the score is 2+, resting
    // on 12/100.
    const long long complete = counts.tiers[2] + intense;
    const long long stained = counts.tiers[1] + complete;
    if (moreThanATenth(intense, count)) {
        h.score = "3+";
        h.deciding = EstimateShare(intense, count);
    } else if (moreThanATenth(complete, count)) {
        h.score = "2+";
        h.deciding = EstimateShare(complete, count);
    } else {
        h.score = moreThanATenth(stained, count) ? "1+" : (stained > 0 ? "0 (ultralow)" : "0 (null)");
        h.deciding = EstimateShare(stained, count);
    }
    return h;
}

} // namespace tintara

/*
 * Computes a share with its Wilson interval and judges whether the count behind it is adequate,
 * against a minimum count and a list of cut-offs. The interval's ends feed JudgeAdequacy, which
 * treats a cut-off as straddled only when it lies strictly between them. AdequacyCell names the
 * resulting judgement for the summary table.
 */
#include "core/scores/share_estimate.h"

#include <algorithm>
#include <cmath>

namespace tintara {

ShareEstimate EstimateShare(long long positives, long long count, double z)
{
    ShareEstimate s;
    s.positives = positives;
    s.count = count;
    // A count of 0 or less returns all-zero figures, which avoids dividing by zero.
    if (count <= 0)
        return s;
    const double n = static_cast<double>(count);
    const double p = static_cast<double>(positives) / n;
    const double z2 = z * z;
    const double denominator = 1 + z2 / n;
    const double centre = (p + z2 / (2 * n)) / denominator;
    // Example: 50 of 100 with z = 1.96 gives p = 0.5, denominator 1.038, centre 0.5 and half
    // 0.096, so the interval is 40.4 % to 59.6 %.
    const double half = z / denominator * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
    s.percent = 100 * p;
    // At 0 or all positives the interval's closed end is exactly 0 or 100 %, not a rounding of it.
    s.low = positives <= 0 ? 0 : 100 * std::max(0.0, centre - half);
    s.high = positives >= count ? 100 : 100 * std::min(1.0, centre + half);
    return s;
}

AdequacyJudgement JudgeAdequacy(const ShareEstimate& share, const std::vector<double>& cutoffs, long long minimum)
{
    AdequacyJudgement j;
    j.minimum = minimum;
    // Cut-offs are examined only for a counted share. A cut-off equal to an end of the interval is
    // not straddled.
    if (share.counted())
        for (double c : cutoffs)
            if (share.low < c && c < share.high)
                j.straddled.push_back(c);
    std::sort(j.straddled.begin(), j.straddled.end());
    // "Few cells" outranks "near cut-off", but the straddled list is still kept. With a minimum of
    // 500, a count of 499 is too few and 500 is enough.
    if (!share.counted() || share.count < minimum)
        j.adequacy = Adequacy::FewCells;
    else if (!j.straddled.empty())
        j.adequacy = Adequacy::NearCutoff;
    return j;
}

std::string AdequacyCell(Adequacy adequacy)
{
    switch (adequacy) {
    case Adequacy::Ok:
        return "ok";
    case Adequacy::FewCells:
        return "few cells";
    case Adequacy::NearCutoff:
        return "near cut-off";
    }
    // This fallback covers a value outside the enumerators.
    return "ok";
}

} // namespace tintara

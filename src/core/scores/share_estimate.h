#pragma once
// A share of counted nuclei with its 95 % interval, and whether the count behind it is adequate.
//
// The interval is Wilson's score interval: unlike the plain p ± 1.96 sqrt(p (1 - p) / n) it keeps
// its coverage near 95 % for shares close to 0 % or 100 % and small counts, and it never leaves
// 0..100 %. A share is judged "few cells" when fewer nuclei were counted than the marker's
// minimum (or none at all), else "near cut-off" when its interval reaches across a cut-off (the
// cut-off lies strictly between its ends), else "ok".
#include <string>
#include <vector>

namespace tintara {

inline constexpr double kZ95 = 1.959963984540054; // the normal quantile of 97.5 %

struct ShareEstimate {
    long long positives = 0;
    long long count = 0;
    double percent = 0; // 0 when nothing was counted
    double low = 0;     // percent
    double high = 0;

    bool counted() const { return count > 0; }
    bool operator==(const ShareEstimate&) const = default;
};

// positives of count with Wilson's interval at z (kZ95: 95 %). With count 0 every figure is 0.
ShareEstimate EstimateShare(long long positives, long long count, double z = kZ95);

enum class Adequacy { Ok, FewCells, NearCutoff };

struct AdequacyJudgement {
    Adequacy adequacy = Adequacy::Ok;
    long long minimum = 0;         // the least count the judgement asked for
    std::vector<double> straddled; // the cut-offs inside the interval, rising (also with few cells)

    bool operator==(const AdequacyJudgement&) const = default;
};

AdequacyJudgement JudgeAdequacy(const ShareEstimate& share, const std::vector<double>& cutoffs, long long minimum);

// "ok", "few cells", "near cut-off": the adequacy cell.
std::string AdequacyCell(Adequacy adequacy);

} // namespace tintara

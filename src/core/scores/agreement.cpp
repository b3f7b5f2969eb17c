/*
 * Compares the program's scored nuclei with a pathologist's reference points and summarises the
 * agreement. CompareWithReference first decides between tier and negative/positive classes, then
 * pairs points with nuclei through MatchPoints. It fills the confusion table from the matched
 * pairs, derives kappa with CohenKappa, and estimates each side's positive share. Notes explain
 * any fallback or doubtful input. BlandAltmanOf summarises index differences over many pictures,
 * and AgreementColumns and AgreementCells give the CSV header and row in the same order.
 */
#include "core/scores/agreement.h"

#include "core/base/numbers.h"
#include "core/stain/stain_tables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tintara {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

Agreement CompareWithReference(const std::vector<ScoredNucleus>& nuclei, const std::vector<ReferencePoint>& points,
                               double maxDistance, bool programTiers)
{
    Agreement a;
    bool anyTier = false, anyPositive = false;
    for (const ReferencePoint& p : points) {
        anyPositive = anyPositive || p.cls == ReferenceClass::Positive;
        anyTier = anyTier || TierOfClass(p.cls) > 0;
    }
    // Tiers are compared only when some point has a tier class, no point is plain Positive, and
    // the program scores tiers; otherwise the comparison falls back to two classes.
    a.tiers = anyTier && !anyPositive && programTiers;
    if (anyTier && anyPositive)
        a.notes.push_back("The reference marks both Positive and tiers: classes are compared as negative and positive.");
    else if (anyTier && !programTiers)
        a.notes.push_back("The reference marks tiers but the program scores one threshold: classes are compared as "
                          "negative and positive.");

    std::vector<PlanePoint> pointPlaces, nucleusPlaces;
    for (const ReferencePoint& p : points)
        pointPlaces.emplace_back(p.x, p.y);
    for (const ScoredNucleus& n : nuclei)
        nucleusPlaces.emplace_back(n.x, n.y);
    const PointMatching m = MatchPoints(pointPlaces, nucleusPlaces, maxDistance);
    a.matched = static_cast<long long>(m.pairs.size());
    a.missed = static_cast<long long>(m.missed.size());
    a.extra = static_cast<long long>(m.extra.size());
    a.greedy = m.greedy;
    if (m.greedy)
        a.notes.push_back("Points and nuclei lie so densely that some were paired nearest first, not optimally.");

    const size_t k = a.tiers ? 4 : 2;
    a.confusion.assign(k, std::vector<long long>(k, 0));
    for (const PointPair& pair : m.pairs) {
        const ReferenceClass c = points[pair.point].cls;
        // The program tier is clamped so that its column index stays within 0..3. In two-class
        // mode, any tier above 0 counts as positive, matching IsPositive on the reference side.
        const int programTier = std::clamp(nuclei[pair.nucleus].tier, 0, 3);
        const size_t r = a.tiers ? static_cast<size_t>(TierOfClass(c)) : (IsPositive(c) ? 1 : 0);
        const size_t p = a.tiers ? static_cast<size_t>(programTier) : (programTier > 0 ? 1 : 0);
        ++a.confusion[r][p];
    }
    a.kappa = CohenKappa(a.confusion, a.tiers);
    if (std::isnan(a.kappa) && a.matched > 0)
        a.notes.push_back("Kappa is undefined: every matched nucleus is of one class.");

    long long referencePositives = 0;
    for (const ReferencePoint& p : points)
        referencePositives += IsPositive(p.cls) ? 1 : 0;
    const TierCounts counts = CountTiers(nuclei);
    a.program = EstimateShare(counts.positives(), counts.total());
    a.reference = EstimateShare(referencePositives, static_cast<long long>(points.size()));
    // The difference is NaN unless both shares could be counted.
    a.indexDifference = a.program.counted() && a.reference.counted() ? a.program.percent - a.reference.percent : kNaN;

    // Most of a pathologist's points lie on nuclei the program found too; when most do not, the
    // points are likely of another picture, or the distance too short.
    if (!points.empty() && 2 * a.matched < static_cast<long long>(points.size()))
        a.notes.push_back("Only " + intText(a.matched) + " of the " + intText(static_cast<long long>(points.size())) +
                          " reference points lie within " + formatReal(maxDistance) +
                          " pixels of a nucleus: is the reference of this picture?");
    return a;
}

// Example: the table [[40,10],[5,45]] has observed agreement 0.85. Its row sums of 50, 50 and
// column sums of 45, 55 give expected agreement (50*45 + 50*55) / 10000 = 0.5, so kappa is 0.35 /
// 0.5 = 0.7.
double CohenKappa(const std::vector<std::vector<long long>>& confusion, bool linearWeights)
{
    const size_t k = confusion.size();
    if (k < 2)
        return kNaN;
    double total = 0;
    std::vector<double> rows(k, 0), columns(k, 0);
    for (size_t i = 0; i < k; ++i)
        for (size_t j = 0; j < k; ++j) {
            const double n = static_cast<double>(confusion[i][j]);
            total += n;
            rows[i] += n;
            columns[j] += n;
        }
    if (total <= 0)
        return kNaN;
    double observed = 0, expected = 0;
    for (size_t i = 0; i < k; ++i)
        for (size_t j = 0; j < k; ++j) {
            const double distance = i > j ? static_cast<double>(i - j) : static_cast<double>(j - i);
            // With k = 4, cells one class apart weigh 1 - 1/3 = 0.667 and the corners weigh 0.
            // Unweighted, only the diagonal counts.
            const double w = linearWeights ? 1 - distance / static_cast<double>(k - 1) : (i == j ? 1 : 0);
            observed += w * static_cast<double>(confusion[i][j]) / total;
            expected += w * rows[i] * columns[j] / (total * total);
        }
    // When every pair falls in one row and one column, expected agreement is 1, and the division
    // below would be 0/0.
    if (expected >= 1)
        return kNaN;
    return (observed - expected) / (1 - expected);
}

BlandAltman BlandAltmanOf(const std::vector<double>& program, const std::vector<double>& reference)
{
    BlandAltman b;
    std::vector<double> d;
    // Pairs are taken up to the shorter vector, and a pair with a non-finite value on either side
    // is skipped, so n can be smaller than both sizes.
    for (size_t k = 0; k < std::min(program.size(), reference.size()); ++k)
        if (std::isfinite(program[k]) && std::isfinite(reference[k]))
            d.push_back(program[k] - reference[k]);
    b.n = d.size();
    if (d.empty()) {
        b.bias = b.sd = b.low = b.high = kNaN;
        return b;
    }
    double sum = 0;
    for (double v : d)
        sum += v;
    b.bias = sum / static_cast<double>(d.size());
    if (d.size() < 2) {
        b.sd = b.low = b.high = kNaN;
        return b;
    }
    double squares = 0;
    for (double v : d)
        squares += (v - b.bias) * (v - b.bias);
    // The standard deviation is the sample one (n - 1). Differences of 2 and 4 give a bias of 3,
    // an sd of 1.414 and limits of 0.23 to 5.77.
    b.sd = std::sqrt(squares / static_cast<double>(d.size() - 1));
    b.low = b.bias - 1.96 * b.sd;
    b.high = b.bias + 1.96 * b.sd;
    return b;
}

const std::vector<std::string>& AgreementColumns()
{
    // The list is built once: 8 summary columns followed by 16 confusion cells, row by row.
    static const std::vector<std::string> columns = [] {
        std::vector<std::string> c{"matched",   "missed",     "extra",        "classes",
                                   "kappa",     "li_program", "li_reference", "li_difference"};
        for (int r = 0; r < 4; ++r)
            for (int p = 0; p < 4; ++p)
                c.push_back("ref_" + intText(r) + "_program_" + intText(p));
        return c;
    }();
    return columns;
}

std::vector<std::string> AgreementCells(const Agreement& a)
{
    std::vector<std::string> cells{intText(a.matched),
                                   intText(a.missed),
                                   intText(a.extra),
                                   a.tiers ? "tiers" : "negative/positive",
                                   FixedNumber(a.kappa, 3),
                                   a.program.counted() ? FixedNumber(a.program.percent, 1) : "",
                                   a.reference.counted() ? FixedNumber(a.reference.percent, 1) : "",
                                   FixedNumber(a.indexDifference, 1)};
    // A 2 x 2 table fills only ref_0/1 by program_0/1; the other cells are left empty.
    for (size_t r = 0; r < 4; ++r)
        for (size_t p = 0; p < 4; ++p)
            cells.push_back(r < a.confusion.size() && p < a.confusion.size() ? intText(a.confusion[r][p]) : "");
    return cells;
}

} // namespace tintara

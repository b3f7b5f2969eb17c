#include "core/stain/stain_estimate.h"

#include "core/base/numbers.h"
#include "core/stain/symmetric_eigen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace tintara {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct StainedTest {
    double minSquared = kMinStainedOD * kMinStainedOD;
    double maxSquared = kMaxStainedOD * kMaxStainedOD;
    // Grey: cos(angle to (1,1,1)) >= cos(8.6 degrees), that is sum >= |OD| sqrt(3) cos(8.6 degrees).
    double greyCosine = std::sqrt(3.0) * std::cos(kGreyAngleDegrees * kPi / 180);

    bool stained(const StainVector& od) const
    {
        const double squared = od[0] * od[0] + od[1] * od[1] + od[2] * od[2];
        if (squared < minSquared || squared > maxSquared)
            return false;
        return od[0] + od[1] + od[2] < std::sqrt(squared) * greyCosine;
    }
};

StainVector odOf(const OpticalDensityTable& table, const uint8_t* p)
{
    return {table.red(p[2]), table.green(p[1]), table.blue(p[0])};
}

// The q-th quantile (0..1) of values as numpy's default (linear) percentile gives it; reorders
// values.
double quantile(std::vector<double>& values, double q)
{
    const double position = q * static_cast<double>(values.size() - 1);
    const size_t low = static_cast<size_t>(std::floor(position));
    std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(low), values.end());
    const double lowValue = values[low];
    if (low + 1 >= values.size())
        return lowValue;
    const double highValue = *std::min_element(values.begin() + static_cast<ptrdiff_t>(low + 1), values.end());
    return lowValue + (highValue - lowValue) * (position - static_cast<double>(low));
}

} // namespace

bool PickStain(const PictureView& picture, const PixelRect& rect, const StainWhite& white, StainVector& vector,
               std::string& error)
{
    if (!CheckWhite(white, error))
        return false;
    const OpticalDensityTable table(white);
    const PictureView part = picture.part(rect);
    const StainedTest test;
    // The optical density falls as the channel value rises, so the median density of a channel is
    // the density of its median value: a histogram of the values is enough.
    std::array<std::array<int64_t, 256>, 3> counts{};
    int64_t n = 0;
    for (int y = 0; y < part.height; ++y) {
        const uint8_t* p = part.row(y);
        for (int x = 0; x < part.width; ++x, p += part.pixelStride) {
            const StainVector od = odOf(table, p);
            if (od[0] * od[0] + od[1] * od[1] + od[2] * od[2] < test.minSquared)
                continue;
            ++n;
            ++counts[0][p[2]];
            ++counts[1][p[1]];
            ++counts[2][p[0]];
        }
    }
    if (n < kMinPickPixels) {
        error = "A stain is picked from at least " + intText(kMinPickPixels) +
                " stained pixels (optical density 0.15 or more); the rectangle holds " + intText(n) + ".";
        return false;
    }
    const int64_t lowPos = (n - 1) / 2, highPos = n / 2;
    StainVector median{};
    for (int c = 0; c < 3; ++c) {
        int low = -1, high = -1;
        int64_t seen = 0;
        for (int v = 0; v < 256 && high < 0; ++v) {
            seen += counts[static_cast<size_t>(c)][static_cast<size_t>(v)];
            if (low < 0 && seen > lowPos)
                low = v;
            if (seen > highPos)
                high = v;
        }
        const auto& channel = table.channel(c);
        median[static_cast<size_t>(c)] =
            (static_cast<double>(channel[static_cast<size_t>(low)]) + static_cast<double>(channel[static_cast<size_t>(high)])) / 2;
    }
    vector = Normalised(median);
    return true;
}

bool EstimateStains(const PictureView& picture, const std::optional<PixelRect>& rect, const StainWhite& white,
                    const StainSet& start, StainEstimate& estimate, std::string& error)
{
    StainMatrix startMatrix;
    if (!MakeStainMatrix(start, startMatrix, error) || !CheckWhite(white, error))
        return false;
    const PictureView part = rect ? picture.part(*rect) : picture;
    const OpticalDensityTable table(white);
    const StainedTest test;

    int64_t stained = 0;
    for (int y = 0; y < part.height; ++y) {
        const uint8_t* p = part.row(y);
        for (int x = 0; x < part.width; ++x, p += part.pixelStride)
            stained += test.stained(odOf(table, p));
    }
    if (stained < kMinEstimatePixels) {
        error = "The stains are estimated from at least " + intText(kMinEstimatePixels) +
                " stained pixels that are not grey; the picture" + std::string(rect ? "'s rectangle" : "") +
                " has " + intText(stained) + ".";
        return false;
    }
    // Every k-th stained pixel, in picture order, so the same picture always gives the same estimate.
    const int64_t step = (stained + kMaxEstimatePixels - 1) / kMaxEstimatePixels;
    std::vector<StainVector> ods;
    ods.reserve(static_cast<size_t>(stained / step + 1));
    int64_t index = 0;
    for (int y = 0; y < part.height; ++y) {
        const uint8_t* p = part.row(y);
        for (int x = 0; x < part.width; ++x, p += part.pixelStride) {
            const StainVector od = odOf(table, p);
            if (test.stained(od) && index++ % step == 0)
                ods.push_back(od);
        }
    }

    // The singular vectors of the uncentred densities are the eigenvectors of their scatter matrix.
    std::array<std::array<double, 3>, 3> scatter{};
    for (const StainVector& od : ods)
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 3; ++j)
                scatter[i][j] += od[i] * od[j];
    const SymmetricEigen eigen = EigenOfSymmetric(scatter);
    StainVector e1 = eigen.vectors[0];
    const StainVector e2 = eigen.vectors[1];
    if (e1[0] + e1[1] + e1[2] < 0)
        e1 = {-e1[0], -e1[1], -e1[2]};

    std::vector<double> angles(ods.size());
    for (size_t i = 0; i < ods.size(); ++i) {
        const StainVector& od = ods[i];
        angles[i] = std::atan2(od[0] * e2[0] + od[1] * e2[1] + od[2] * e2[2], od[0] * e1[0] + od[1] * e1[1] + od[2] * e1[2]);
    }
    auto along = [&](double angle) {
        return Normalised({std::cos(angle) * e1[0] + std::sin(angle) * e2[0], std::cos(angle) * e1[1] + std::sin(angle) * e2[1],
                           std::cos(angle) * e1[2] + std::sin(angle) * e2[2]});
    };
    auto angleOf = [&](const StainVector& v) {
        return std::atan2(v[0] * e2[0] + v[1] * e2[1] + v[2] * e2[2], v[0] * e1[0] + v[1] * e1[1] + v[2] * e1[2]);
    };
    std::vector<double> all = angles;
    const double low = quantile(all, 0.01);
    const double high = quantile(all, 0.99);
    const std::array<StainVector, 2> first{along(low), along(high)};

    // The two stains of the starting set nearest to the two directions found, in all.
    const int count = static_cast<int>(start.stains.size());
    int bestA = 0, bestB = 1;
    double bestSum = -1;
    for (int a = 0; a < count; ++a)
        for (int b = 0; b < count; ++b) {
            if (a == b)
                continue;
            const double sum = AngleDegrees(first[0], start.stains[static_cast<size_t>(a)].vector) +
                               AngleDegrees(first[1], start.stains[static_cast<size_t>(b)].vector);
            if (bestSum < 0 || sum < bestSum) {
                bestSum = sum;
                bestA = a;
                bestB = b;
            }
        }

    // Each stain from the pixels where it dominates: those on its side of the middle between the
    // two starting stains (as seen on the plane). Where one stain is rare, a percentile over all
    // pixels would fall among the other's and lean it that way. An estimate that leans toward the
    // other stain (inside the angle of the starting pair) is taken only where pixels of the stain
    // alone stand at its end: pixels that mix the two (a nucleus marked by DAB keeps its
    // hematoxylin) lean toward the other stain whatever the stain's true direction. Otherwise the
    // starting stain is kept, laid on the plane.
    const double angleA = angleOf(start.stains[static_cast<size_t>(bestA)].vector);
    const double angleB = angleOf(start.stains[static_cast<size_t>(bestB)].vector);
    const double middle = (angleA + angleB) / 2;
    // Away from the other stain, A's angles fall (outward -1) or rise (+1).
    const double outwardA = angleA <= angleB ? -1 : 1;
    std::vector<double> sideA, sideB;
    for (const double a : angles)
        ((a - middle) * outwardA > 0 ? sideA : sideB).push_back(a);
    const double lean = kLeanDegrees * kPi / 180, cluster = kClusterDegrees * kPi / 180;
    std::vector<std::string> kept;
    auto settle = [&](std::vector<double>& side, double startAngle, double outward, int stain) {
        const std::string& name = start.stains[static_cast<size_t>(stain)].name;
        if (static_cast<long long>(side.size()) < kMinSidePixels) {
            kept.push_back("the picture holds too few pixels where " + name + " dominates to estimate it; the " +
                           "starting " + name + " was kept");
            return along(startAngle);
        }
        std::vector<double> values = side;
        const double found = quantile(values, outward < 0 ? 0.01 : 0.99);
        if (-outward * (found - startAngle) <= lean)
            return along(found);
        // The scored stain marks some of what the counterstain stains (a nucleus, a membrane by
        // its nucleus), so its pixels mix with the counterstain's, and a lean toward it is what
        // the mixing gives; the counterstain has cells of its own alone, which stand together at
        // the end of its side.
        long long atEnd = 0;
        for (const double a : side)
            atEnd += std::fabs(a - found) <= cluster ? 1 : 0;
        if (stain != start.scored && static_cast<double>(atEnd) >= kClusterShare * static_cast<double>(side.size()))
            return along(found);
        kept.push_back("the " + name + " estimated leans toward the other stain, as pixels that mix the two do; " +
                       "the picture holds too few pixels of " + name + " alone to tell, so the starting " + name +
                       " was kept");
        return along(startAngle);
    };
    const std::array<StainVector, 2> found{
        settle(sideA, angleA, outwardA, bestA), settle(sideB, angleB, -outwardA, bestB)};

    StainEstimate result;
    result.set = start;
    result.pixelsUsed = static_cast<long long>(ods.size());
    result.notes = kept;
    std::array<std::pair<int, size_t>, 2> order{{{bestA, 0}, {bestB, 1}}};
    std::sort(order.begin(), order.end());
    for (const auto& [stainIndex, foundIndex] : order) {
        Stain& stain = result.set.stains[static_cast<size_t>(stainIndex)];
        StainVector v = found[foundIndex];
        // A starting stain laid on the plane may come out a hair below zero in a channel.
        for (double& c : v)
            c = std::max(c, 0.0);
        v = Normalised(v);
        const double angle = AngleDegrees(v, stain.vector);
        result.replaced.push_back(stainIndex);
        result.angles.push_back(angle);
        if (angle > kEstimateWarningDegrees)
            result.warnings.push_back("The estimated " + stain.name + " lies " + formatReal(std::round(angle * 10) / 10) +
                                      "\xC2\xB0 from the preset's; the picture may hold other stains, or too little of this one.");
        stain.vector = v;
    }
    StainMatrix check;
    if (!MakeStainMatrix(result.set, check, error)) {
        error = "The estimated stains cannot be used: " + error;
        return false;
    }
    estimate = result;
    return true;
}

} // namespace tintara

#include "core/stain/nucleus_channel.h"

#include "core/base/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tintara {

namespace {

// The scored stain's share added to the hematoxylin.
constexpr float kScoredShare = 0.15f;
// The residual's share of a pixel's amounts from which it counts less (and none at the second).
constexpr float kFitFrom = 0.15f;
constexpr float kFitTo = 0.2f;
// Pixels whose amounts add up to less than this are glass, for the fit.
constexpr double kStainedSum = 0.15;

} // namespace

namespace {

// Each value the least (or most) of the values within reach along a row, then down a column: a
// square of side 2 reach + 1, in place; the square is cut at the picture's edge. Both passes take
// whole rows at a time, shifted by one offset of the square after another, which the compiler turns
// into vector instructions.
void squareExtreme(std::vector<float>& values, int width, int height, int reach, bool most)
{
    if (reach <= 0 || width <= 0 || height <= 0)
        return;
    const float outside = most ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    const size_t w = static_cast<size_t>(width), r = static_cast<size_t>(reach);
    std::vector<float> padded(w + 2 * r, outside), row(w);
    for (int y = 0; y < height; ++y) {
        float* v = values.data() + static_cast<size_t>(y) * w;
        std::copy(v, v + w, padded.begin() + static_cast<ptrdiff_t>(r));
        std::copy(v, v + w, row.begin());
        for (size_t k = 0; k <= 2 * r; ++k) {
            const float* shifted = padded.data() + k;
            if (most)
                for (size_t x = 0; x < w; ++x)
                    row[x] = std::max(row[x], shifted[x]);
            else
                for (size_t x = 0; x < w; ++x)
                    row[x] = std::min(row[x], shifted[x]);
        }
        std::copy(row.begin(), row.end(), v);
    }
    // Down the columns: each row the extreme of the rows within reach, from a copy of the rows.
    const std::vector<float> source = values;
    for (int y = 0; y < height; ++y) {
        float* out = values.data() + static_cast<size_t>(y) * w;
        for (int k = std::max(0, y - reach); k <= std::min(height - 1, y + reach); ++k) {
            const float* in = source.data() + static_cast<size_t>(k) * w;
            if (most)
                for (size_t x = 0; x < w; ++x)
                    out[x] = std::max(out[x], in[x]);
            else
                for (size_t x = 0; x < w; ++x)
                    out[x] = std::min(out[x], in[x]);
        }
    }
}

} // namespace

void NucleusChannel(const StainPlanes& planes, const StainMatrix& matrix, int openReach, std::vector<float>& channel)
{
    const int width = planes.width, height = planes.height;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    channel.resize(n);
    const float* h = planes.amount[0].data();
    const int scored = matrix.scored;
    // The scored stain where it forms blobs: opened by a square, so that a membrane or a ring
    // thinner than the square adds nothing.
    std::vector<float> marker;
    if (scored > 0) {
        const float* s = planes.amount[static_cast<size_t>(scored)].data();
        marker.resize(n);
        for (size_t i = 0; i < n; ++i)
            marker[i] = std::max(s[i], 0.0f);
        if (openReach > 0) {
            squareExtreme(marker, width, height, openReach, false);
            squareExtreme(marker, width, height, openReach, true);
        }
    }
    // A set of two stains leaves in its third row what neither explains.
    const float* r = matrix.stainCount == 2 ? planes.amount[2].data() : nullptr;
    const float* other = planes.amount[1].data();
    const float span = kFitTo - kFitFrom;
    for (size_t i = 0; i < n; ++i) {
        float value = h[i] + (marker.empty() ? 0.0f : kScoredShare * marker[i]);
        if (r) {
            const float residual = std::fabs(r[i]);
            const float total = std::fabs(h[i]) + std::fabs(other[i]) + residual;
            if (residual > kFitFrom * total) {
                const float weight = 1.0f - (residual - kFitFrom * total) / (span * total);
                value *= std::max(weight, 0.0f);
            }
        }
        channel[i] = value;
    }
}

StainFit FitOf(const StainPlanes& planes, const StainMatrix& matrix)
{
    StainFit fit;
    if (matrix.stainCount != 2)
        return fit;
    const size_t n = static_cast<size_t>(planes.width) * static_cast<size_t>(planes.height);
    const float* a = planes.amount[0].data();
    const float* b = planes.amount[1].data();
    const float* r = planes.amount[2].data();
    for (size_t i = 0; i < n; ++i) {
        const double residual = std::fabs(r[i]);
        const double total = std::fabs(a[i]) + std::fabs(b[i]) + residual;
        if (total < kStainedSum)
            continue;
        fit.residual += residual;
        fit.total += total;
        ++fit.pixels;
    }
    return fit;
}

StainFit FitOfPicture(const PictureView& picture, const StainWhite& white, const StainMatrix& matrix, int step)
{
    StainFit fit;
    if (matrix.stainCount != 2 || picture.empty())
        return fit;
    step = std::max(step, 1);
    const StainConverter converter(white, matrix);
    for (int y = 0; y < picture.height; y += step) {
        const uint8_t* p = picture.row(y);
        for (int x = 0; x < picture.width; x += step, p += static_cast<ptrdiff_t>(step) * picture.pixelStride) {
            const std::array<float, 3> c = converter.amountsAt(p);
            const double residual = std::fabs(c[2]);
            const double total = std::fabs(c[0]) + std::fabs(c[1]) + residual;
            if (total < kStainedSum)
                continue;
            fit.residual += residual;
            fit.total += total;
            ++fit.pixels;
        }
    }
    return fit;
}

PresetFits OtherPresetFits(const PictureView& picture, const StainWhite& white, const StainSet& set, int step)
{
    PresetFits fits;
    for (const StainSet& preset : StainPresets()) {
        StainMatrix matrix;
        std::string error;
        if (preset.stains.size() != 2 || preset.name == set.name || !MakeStainMatrix(preset, matrix, error))
            continue;
        fits.emplace_back(preset.name, FitOfPicture(picture, white, matrix, step));
    }
    return fits;
}

int FitSampleStep(int width, int height)
{
    const double area = static_cast<double>(std::max(width, 0)) * std::max(height, 0);
    return std::max(1, static_cast<int>(std::sqrt(area / 250000.0)));
}

void AddPresetFits(PresetFits& sum, const PresetFits& more)
{
    if (sum.empty()) {
        sum = more;
        return;
    }
    for (size_t k = 0; k < sum.size() && k < more.size(); ++k)
        sum[k].second.add(more[k].second);
}

std::optional<std::string> StainFitWarning(const StainFit& fit, const StainSet& set, const PresetFits& others)
{
    if (fit.pixels < kMinFitPixels || fit.share() <= kMisfitShare)
        return std::nullopt;
    std::string best;
    double bestShare = kMisfitShare;
    for (const auto& [name, other] : others)
        if (other.pixels > 0 && other.share() < bestShare) {
            bestShare = other.share();
            best = name;
        }
    const std::string name = set.name.empty() ? "the stain set" : set.name;
    std::string text = "the colours do not fit " + name + ": " + intText(std::llround(fit.share() * 100)) +
                       " % of the stained optical density lies outside its stains; ";
    text += best.empty() ? "the picture may hold other stains" : "the picture looks like " + best;
    return text;
}

} // namespace tintara

#include "core/stain/otsu_threshold.h"

#include <cstddef>

namespace tintara {

void ThresholdHistogram::add(float value)
{
    int bin = 0;
    if (value > 0) // NaN and negative values go to the first bin
        bin = value >= static_cast<float>(kBins / kBinsPerUnit) ? kBins - 1 : static_cast<int>(value * kBinsPerUnit);
    ++counts_[static_cast<std::size_t>(bin)];
    ++total_;
}

void ThresholdHistogram::add(const ThresholdHistogram& other)
{
    for (std::size_t i = 0; i < counts_.size(); ++i)
        counts_[i] += other.counts_[i];
    total_ += other.total_;
}

double ThresholdHistogram::otsu() const
{
    if (total_ == 0)
        return 0;
    // Integer sums keep the result independent of the order the fields were added in.
    int64_t sumAll = 0;
    for (int k = 0; k < kBins; ++k)
        sumAll += counts_[static_cast<std::size_t>(k)] * k;
    int64_t below = 0, sumBelow = 0;
    double bestVariance = -1;
    int first = -1, last = -1;
    for (int k = 0; k < kBins - 1; ++k) {
        below += counts_[static_cast<std::size_t>(k)];
        sumBelow += counts_[static_cast<std::size_t>(k)] * k;
        const int64_t above = total_ - below;
        if (below == 0 || above == 0)
            continue;
        const double meanBelow = static_cast<double>(sumBelow) / static_cast<double>(below);
        const double meanAbove = static_cast<double>(sumAll - sumBelow) / static_cast<double>(above);
        const double difference = meanBelow - meanAbove;
        const double variance = static_cast<double>(below) * static_cast<double>(above) * difference * difference;
        if (variance > bestVariance) {
            bestVariance = variance;
            first = last = k;
        } else if (variance == bestVariance && last == k - 1) {
            last = k;
        }
    }
    if (first < 0)
        return 0;
    // Across empty bins between the two classes every split is as good: the split goes to the
    // middle of that gap, not to the edge of the lower class.
    const int best = (first + last) / 2;
    // The split lies after bin best: the foreground starts at the next bin's lower edge.
    return static_cast<double>(best + 1) / kBinsPerUnit;
}

} // namespace tintara

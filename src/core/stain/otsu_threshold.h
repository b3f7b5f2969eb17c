#pragma once
// Otsu's threshold over a histogram of fixed bins (1/1024 of an optical density wide), so that the
// histograms of the fields of a whole slide add up to the histogram of the slide and give the
// threshold the slide would give read whole.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tintara {

class ThresholdHistogram {
public:
    static constexpr int kBinsPerUnit = 1024;
    static constexpr int kBins = 16 * kBinsPerUnit; // values of 16 and more go to the last bin

    ThresholdHistogram() : counts_(kBins, 0) {}
    void add(float value);
    void add(const ThresholdHistogram& other);
    int64_t total() const { return total_; }

    // The threshold that best splits the counted values into two classes (largest variance between
    // them); values at or above it are the foreground. 0 when there is nothing to split.
    double otsu() const;

private:
    std::vector<int64_t> counts_;
    int64_t total_ = 0;
};

} // namespace tintara

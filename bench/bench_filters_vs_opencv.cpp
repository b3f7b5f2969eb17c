// Each picture filter beside OpenCV's comparable operation on the same 2000 x 2000 picture, one
// thread each; after the runs, one line per filter gives the ratio of the two processor times
// (ours over OpenCV's) next to its goal. Processor time rather than wall time, because on a
// shared machine wall time mostly measures the neighbours.
#include "core/picture/brightness_contrast.h"
#include "core/picture/picture_filters.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace tintara;

namespace {

constexpr int kSide = 2000;

// Smooth colour with noise, as a stained slide looks at the pixel level.
const PixelBuffer& source()
{
    static PixelBuffer dib;
    if (dib.IsEmpty()) {
        dib.Create(kSide, kSide);
        std::mt19937 rng(7);
        for (int row = 0; row < kSide; ++row) {
            uint8_t* p = dib.StorageRow(row);
            for (int x = 0; x < kSide; ++x, p += 3) {
                const int noise = static_cast<int>(rng() % 32);
                p[0] = static_cast<uint8_t>((x * 255 / kSide + noise) & 255);
                p[1] = static_cast<uint8_t>((row * 255 / kSide + noise) & 255);
                p[2] = static_cast<uint8_t>(((x + row) * 127 / kSide + noise) & 255);
            }
        }
    }
    return dib;
}

// The same pixels as a three-channel OpenCV matrix (its own copy, rows packed).
cv::Mat sourceMat()
{
    const PixelBuffer& dib = source();
    cv::Mat m(kSide, kSide, CV_8UC3);
    for (int row = 0; row < kSide; ++row)
        std::memcpy(m.ptr(row), dib.StorageRow(row), static_cast<size_t>(3 * kSide));
    return m;
}

void BM_Ours(benchmark::State& state, int type)
{
    PixelBuffer image = source(), work = source();
    PictureFilters engine;
    engine.FilterType(type);
    for (auto _ : state) {
        engine.ProcessImage(image, work);
        benchmark::DoNotOptimize(image.Bits());
    }
}

void BM_OursGrey(benchmark::State& state)
{
    PixelBuffer image = source();
    for (auto _ : state) {
        PictureFilters::GrayScale(image);
        benchmark::DoNotOptimize(image.Bits());
    }
}

void BM_OursBrightnessContrast(benchmark::State& state)
{
    const PixelBuffer& from = source();
    PixelBuffer to = source();
    BrightnessContrastFilter adjuster;
    adjuster.Contrast(1.4);
    adjuster.Brightness(-20);
    for (auto _ : state) {
        adjuster.Adjust(from, to);
        benchmark::DoNotOptimize(to.Bits());
    }
}

template <typename Operation>
void runOpenCV(benchmark::State& state, Operation operation)
{
    cv::setNumThreads(1);
    const cv::Mat from = sourceMat();
    cv::Mat to;
    operation(from, to);
    for (auto _ : state) {
        operation(from, to);
        benchmark::DoNotOptimize(to.data);
    }
}

cv::Mat sharpenKernel(bool more)
{
    // The same weights as the filter's kernels, divided by their sum.
    const float c = more ? 0.f : -1.f, e = -1.f, m = more ? 5.f : 15.f;
    const float sum = 4 * c + 4 * e + m;
    cv::Mat k = (cv::Mat_<float>(3, 3) << c, e, c, e, m, e, c, e, c);
    return k / sum;
}

// Times per iteration by name, collected while the console reporter prints the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const char* pairs[][2] = {{"blur3", "Blur3x3"},         {"blur5", "BlurMore5x5"}, {"sharpen", "Sharpen"},
                                  {"sharpen_more", "SharpenMore"}, {"minimum3", "Minimum3x3"}, {"maximum3", "Maximum3x3"},
                                  {"grey", "GreyScale"},       {"brightness_contrast", "BrightnessContrast"}};
        for (const auto& pair : pairs) {
            const auto ours = seconds_.find(std::string("Tintara/") + pair[1]);
            const auto theirs = seconds_.find(std::string("OpenCV/") + pair[1]);
            if (ours == seconds_.end() || theirs == seconds_.end() || theirs->second <= 0)
                continue;
            char line[160];
            std::snprintf(line, sizeof line, "%s ratio %.2f (goal <= 1.0)", pair[0], ours->second / theirs->second);
            GetOutputStream() << line << '\n';
        }
    }

private:
    std::map<std::string, double> seconds_;
};

} // namespace

BENCHMARK_CAPTURE(BM_Ours, Blur3x3, PictureFilters::kBlur)->Name("Tintara/Blur3x3");
BENCHMARK_CAPTURE(runOpenCV, Blur3x3, [](const cv::Mat& a, cv::Mat& b) { cv::blur(a, b, cv::Size(3, 3)); })
    ->Name("OpenCV/Blur3x3");
BENCHMARK_CAPTURE(BM_Ours, BlurMore5x5, PictureFilters::kBlurMore)->Name("Tintara/BlurMore5x5");
BENCHMARK_CAPTURE(runOpenCV, BlurMore5x5, [](const cv::Mat& a, cv::Mat& b) { cv::blur(a, b, cv::Size(5, 5)); })
    ->Name("OpenCV/BlurMore5x5");
BENCHMARK_CAPTURE(BM_Ours, Sharpen, PictureFilters::kSharpen)->Name("Tintara/Sharpen");
BENCHMARK_CAPTURE(runOpenCV, Sharpen,
                  [](const cv::Mat& a, cv::Mat& b) {
                      static const cv::Mat k = sharpenKernel(false);
                      cv::filter2D(a, b, -1, k);
                  })
    ->Name("OpenCV/Sharpen");
BENCHMARK_CAPTURE(BM_Ours, SharpenMore, PictureFilters::kSharpenMore)->Name("Tintara/SharpenMore");
BENCHMARK_CAPTURE(runOpenCV, SharpenMore,
                  [](const cv::Mat& a, cv::Mat& b) {
                      static const cv::Mat k = sharpenKernel(true);
                      cv::filter2D(a, b, -1, k);
                  })
    ->Name("OpenCV/SharpenMore");
BENCHMARK_CAPTURE(BM_Ours, Minimum3x3, PictureFilters::kMinimum)->Name("Tintara/Minimum3x3");
BENCHMARK_CAPTURE(runOpenCV, Minimum3x3, [](const cv::Mat& a, cv::Mat& b) { cv::erode(a, b, cv::Mat()); })
    ->Name("OpenCV/Minimum3x3");
BENCHMARK_CAPTURE(BM_Ours, Maximum3x3, PictureFilters::kMaximum)->Name("Tintara/Maximum3x3");
BENCHMARK_CAPTURE(runOpenCV, Maximum3x3, [](const cv::Mat& a, cv::Mat& b) { cv::dilate(a, b, cv::Mat()); })
    ->Name("OpenCV/Maximum3x3");
BENCHMARK(BM_OursGrey)->Name("Tintara/GreyScale");
BENCHMARK_CAPTURE(runOpenCV, GreyScale, [](const cv::Mat& a, cv::Mat& b) { cv::cvtColor(a, b, cv::COLOR_BGR2GRAY); })
    ->Name("OpenCV/GreyScale");
BENCHMARK(BM_OursBrightnessContrast)->Name("Tintara/BrightnessContrast");
BENCHMARK_CAPTURE(runOpenCV, BrightnessContrast,
                  [](const cv::Mat& a, cv::Mat& b) {
                      static const cv::Mat table = [] {
                          cv::Mat t(1, 256, CV_8U);
                          for (int v = 0; v < 256; ++v)
                              t.at<uint8_t>(v) = cv::saturate_cast<uint8_t>((v - 128) * 1.4 + 128 - 20);
                          return t;
                      }();
                      cv::LUT(a, table, b);
                  })
    ->Name("OpenCV/BrightnessContrast");

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

#pragma once
// The filter engine: grey scale, copying one channel into all three, convolution and 3 x 3 rank
// filters, and applying a colour table with error diffusion. It works on the bytes of pixel
// buffers and reports progress to the window that owns the run.
#include "core/picture/pixel_buffer.h"
#include "core/picture/colour_table.h"
#include "core/picture/progress.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tintara {

class PictureFilters {
public:
    enum FilterTypes : int32_t {
        kBlur = 1,
        kBlurMore = 2,
        kSharpen = 5,
        kSharpenMore = 6,
        kMinimum = 10,
        kMaximum = 11,
    };
    static constexpr long kErrInvalidType = -2147220198;  // 0x8004051A
    static constexpr long kErrEvenSize = -2147220199;     // 0x80040519
    static const std::string kErrorSource;

    PictureFilters();

    int32_t FilterType() const { return filterType_; }
    // 1..17; rebuilds the kernel and its weight. Throws ImagingError otherwise, keeping the old type.
    void FilterType(int32_t type);
    int32_t FilterArraySize() const { return size_; }
    // Odd, 1..9; zeroes the kernel. Throws ImagingError otherwise.
    void FilterArraySize(int32_t size);
    int32_t FilterWeight() const { return weight_; }
    // Kernel weight at column offset dx and row offset dy, both -r..r.
    int32_t Kernel(int dx, int dy) const;

    // Runs the current convolution (types 1, 2, 5, 6) or rank filter (10, 11); afterwards both
    // buffers hold the result. Other types do nothing.
    void ProcessImage(PixelBuffer& image, PixelBuffer& work, ProgressSink* owner = nullptr);
    // From image into work, for the pixels at least r away from every edge.
    void ConvolveImage(const PixelBuffer& image, PixelBuffer& work, ProgressSink* owner = nullptr) const;
    void RankFilterImage(const PixelBuffer& image, PixelBuffer& work, ProgressSink* owner = nullptr) const;

    static void GrayScale(PixelBuffer& buffer);
    // The same pixel by pixel as the rule is written: the reference GrayScale must match.
    static void GrayScalePlain(PixelBuffer& buffer);
    // Channel 1 red, 2 green, 3 blue into all three bytes of every pixel.
    static void SpreadChannel(PixelBuffer& buffer, int channel);

    // Writes the nearest palette colour of every source pixel into destination, diffusing the
    // error into the source when asked, then copies destination back into source.
    static void ApplyPalette(PixelBuffer& source, PixelBuffer& destination, const ColourTable& palette, bool diffuse,
                             ProgressSink* owner = nullptr);
    // ApplyPalette into a new buffer of the same size, without one: afterwards buffer holds the
    // table colours and its row padding is zero, as that new buffer's is.
    static void ReducePalette(PixelBuffer& buffer, const ColourTable& palette, bool diffuse, ProgressSink* owner = nullptr);
    // The same column by column as the rule is written, the shares added straight into the
    // source: ApplyPalette must give the same bytes.
    static void ApplyPalettePlain(PixelBuffer& source, PixelBuffer& destination, const ColourTable& palette,
                                  bool diffuse, ProgressSink* owner = nullptr);

private:
    void BuildFilterKernel();
    int half() const { return size_ / 2; }
    int32_t& at(int dx, int dy) { return kernel_[static_cast<size_t>((dy + half()) * size_ + dx + half())]; }

    int32_t filterType_ = 0;
    int32_t size_ = 0;
    int32_t weight_ = 0;
    std::vector<int32_t> kernel_; // row by row, dy = -r first
};

} // namespace tintara

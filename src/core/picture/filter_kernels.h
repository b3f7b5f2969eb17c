#pragma once
// The inner loops of the convolution and rank filters, over a range of output columns. Each has
// a plain version that follows the definition pixel by pixel and a fast one that gives the same
// bytes; tests hold the two together.
#include "core/picture/pixel_buffer.h"

#include <cstdint>
#include <vector>

namespace tintara::filters {

struct ConvolutionKernel {
    int r = 0;                   // half size
    std::vector<int32_t> weights; // (2r + 1)^2, row by row with dy = -r first
    int32_t weight = 1;          // the divisor
    int32_t at(int dx, int dy) const { return weights[static_cast<size_t>((dy + r) * (2 * r + 1) + dx + r)]; }
};

// Output columns x0 <= x < x1 and storage rows r .. height - r - 1, from image into work.
void ConvolveColumnsPlain(const PixelBuffer& image, PixelBuffer& work, const ConvolutionKernel& kernel, int x0, int x1);
void ConvolveColumns(const PixelBuffer& image, PixelBuffer& work, const ConvolutionKernel& kernel, int x0, int x1);
// The fast loop for the storage rows y0 <= y < y1 only (kept within r .. height - r - 1).
void ConvolveRows(const PixelBuffer& image, PixelBuffer& work, const ConvolutionKernel& kernel, int x0, int x1, int y0,
                  int y1);

// 3 x 3 minimum (or maximum) of each channel, output columns x0 <= x < x1, storage rows
// 1 .. height - 2.
void RankColumnsPlain(const PixelBuffer& image, PixelBuffer& work, bool maximum, int x0, int x1);
void RankColumns(const PixelBuffer& image, PixelBuffer& work, bool maximum, int x0, int x1);
// The fast loop for the storage rows y0 <= y < y1 only (kept within 1 .. height - 2).
void RankRows(const PixelBuffer& image, PixelBuffer& work, bool maximum, int x0, int x1, int y0, int y1);
// The 3 x 3 rank filter of every inner pixel written into both image and work at once, and every
// other byte of image (edges, padding) copied into work, row by row in one pass: afterwards the
// two hold the same bytes.
void RankIntoBoth(PixelBuffer& image, PixelBuffer& work, bool maximum);

} // namespace tintara::filters

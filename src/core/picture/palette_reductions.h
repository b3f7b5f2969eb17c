#pragma once
// The palette reductions of the detection window: black and white, 16 colours with error
// diffusion, and a 256-entry halftone table. The buffer keeps its 24-bit layout and afterwards
// holds only colours of the table.
#include "core/picture/pixel_buffer.h"
#include "core/picture/colour_table.h"
#include "core/picture/progress.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tintara {

class PaletteReduction {
public:
    // 0 = 1 bit per pixel, 1 = 4 bits, 2 = 8 bits.
    int32_t ColourDepth() const { return colourDepth_; }
    void ColourDepth(int32_t value) { colourDepth_ = value; }
    // 0 = nearest table colour, 2 = the filter engine's ApplyPalette with error diffusion.
    int32_t ReductionMethod() const { return reductionMethod_; }
    void ReductionMethod(int32_t value) { reductionMethod_ = value; }
    // The table of the last reduction, or none.
    const ColourTable* Palette() const { return palette_.get(); }

    // The reduced picture of the last nearest-colour reduction: its colour table and one table
    // index per pixel, rows top to bottom.
    struct ReducedBitmap {
        int bitsPerPixel = 0;
        std::vector<ColorValue> table;
        std::vector<uint8_t> indices;
    };
    const ReducedBitmap* Reduced() const { return reduced_.get(); }

    // Reduces the colours of buffer in place: (0, 0) black and white, (1, 2) 16 colours
    // diffused, (2, 0) the halftone table with lowered red levels. Other combinations only
    // release the previous reduced picture.
    void Convert(PixelBuffer& buffer, ProgressSink* owner = nullptr);

private:
    void reduceToNearest(PixelBuffer& buffer, std::unique_ptr<ReducedBitmap> reduced);

    int32_t colourDepth_ = 0;
    int32_t reductionMethod_ = 0;
    std::unique_ptr<ColourTable> palette_;
    std::unique_ptr<ReducedBitmap> reduced_;
};

} // namespace tintara

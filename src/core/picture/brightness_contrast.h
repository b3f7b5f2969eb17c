#pragma once
// Brightness and contrast from one pixel buffer into another of the same size.
#include <array>
#include <cstdint>

namespace tintara {

class PixelBuffer;

class BrightnessContrastFilter {
public:
    double Contrast() const { return contrast_; }
    void Contrast(double value) { contrast_ = value; }
    int32_t Brightness() const { return brightness_; }
    void Brightness(int32_t value) { brightness_ = value; }

    // Every channel v becomes (v - 128) * Contrast + 128 + Brightness, clamped and rounded.
    // Buffers of different sizes are left alone.
    void Adjust(const PixelBuffer& source, PixelBuffer& destination) const;
    // The same one byte at a time: the reference Adjust must match.
    void AdjustPlain(const PixelBuffer& source, PixelBuffer& destination) const;
    // What Adjust makes of each channel value, for a reader that adjusts only the pixels it reads.
    std::array<uint8_t, 256> ChannelMap() const;

private:
    double contrast_ = 1.0;
    int32_t brightness_ = 0;
};

} // namespace tintara

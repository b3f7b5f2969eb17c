#pragma once
// Brightness and contrast from one pixel buffer into another of the same size.
#include <cstdint>

namespace tintara {

class cDIBSection;

class cBrightnessContrast {
public:
    double Contrast() const { return contrast_; }
    void Contrast(double value) { contrast_ = value; }
    int32_t Brightness() const { return brightness_; }
    void Brightness(int32_t value) { brightness_ = value; }

    // Every channel v becomes (v - 128) * Contrast + 128 + Brightness, clamped and rounded.
    // Buffers of different sizes are left alone.
    void ProcessBrCn(const cDIBSection& source, cDIBSection& destination) const;
    // The same one byte at a time: the reference ProcessBrCn must match.
    void ProcessBrCnPlain(const cDIBSection& source, cDIBSection& destination) const;

private:
    double contrast_ = 1.0;
    int32_t brightness_ = 0;
};

} // namespace tintara

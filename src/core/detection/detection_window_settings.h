#pragma once
// The detection window's remembered settings as they are applied when it opens or loads a setup
// file, and the preparation of the picture the detection examines: contrast and brightness from
// the slider positions, then grey scale and the palette reductions.
#include "core/picture/pixel_buffer.h"
#include "core/picture/progress.h"
#include "core/base/settings_store.h"
#include "core/detection/detection_settings.h"

#include <array>
#include <cstdint>
#include <string>

namespace tintara {

struct AutoDetectSettings {
    bool remembering = false;    // "Remember last setting"
    int contrastSlider = 25;     // 0..50
    int brightnessSlider = 100;  // 0..200
    bool greyScale = false;
    bool reduce16 = false;       // "cdWB": 16 colours with error diffusion
    bool reduceBlackWhite = false; // "cdWB16"
    bool reduceHalftone = false; // "cdWB256"
    int step = 3;
    int radiusMax = 10;
    int radiusMin = 4;
    ColorValue etalon0 = kUnsetColor;
    ColorValue etalon1 = 0;
};

// The settings as the window applies them from the store. remembering stands for the window's
// check box; pass the stored "cdSaveAutoSetting" (readRememberFlag) or force it.
AutoDetectSettings ResolveAutoDetectSettings(const SettingsStore& store, bool remembering);
bool ReadRememberFlag(const SettingsStore& store);

// A step or radius the window's sliders cannot take (step 1..5, radii 2..20), or a Max radius
// below the Min radius (which only a damaged or foreign file gives), stops the applying of the
// settings; this names the first such value, empty when all fit.
std::string AutoDetectSliderError(const AutoDetectSettings& s);

// Contrast factor of a slider position: 25 gives 1, above it 1 + (p - 25) / 25, below it
// 1 / (2 - p / 25). Its label: "[104x1]" (100 times the factor rounded to 2 decimals).
double ContrastFactor(int slider);
std::string ContrastLabel(int slider);
// Brightness offset of a slider position (position - 100) and its label: "-37 [R]".
int BrightnessOffset(int slider);
std::string BrightnessLabel(int slider);

// What a detection run takes from the settings: the colour range, the step, the radii with their
// pixel counts, and whether a palette reduction is in force.
DetectionSettings DetectionSettingsOf(const AutoDetectSettings& s);

// The display buffer from the source buffer: contrast and brightness, then grey scale, then the
// reductions that are set, 16 colours before black and white before halftone.
void PrepareDetectionPicture(const PixelBuffer& source, const AutoDetectSettings& s, PixelBuffer& display,
                             ProgressSink* owner = nullptr);

// The display picture PrepareDetectionPicture makes of source, read a pixel at a time instead of
// made whole, for settings that only adjust contrast and brightness (no grey scale, no reduction,
// which look at more than one pixel or are not worth it): every pixel inside is what the display
// buffer holds there, every one outside -1 as it reads there. Detection reads a ninth of the
// pixels or fewer, and the buffers of a whole picture were most of its memory. The source must
// outlive it.
class AdjustedPixels : public PixelSource {
public:
    static bool Possible(const AutoDetectSettings& s)
    {
        return !s.greyScale && !s.reduce16 && !s.reduceBlackWhite && !s.reduceHalftone;
    }
    AdjustedPixels(const PixelSource& source, const AutoDetectSettings& s);
    int width() const override { return source_.width(); }
    int height() const override { return source_.height(); }
    ColorValue pixel(int x, int y) const override;
    // The source's own rows when nothing is adjusted.
    const std::uint32_t* packedRow(int y) const override { return identity_ ? source_.packedRow(y) : nullptr; }

private:
    const PixelSource& source_;
    std::array<uint8_t, 256> map_;
    bool identity_;
};

// Stores every setting under its key, as the window does while remembering; the Max colour is
// written twice, last, as it always has been.
void StoreAutoDetectSettings(SettingsStore& store, const AutoDetectSettings& s);

} // namespace tintara

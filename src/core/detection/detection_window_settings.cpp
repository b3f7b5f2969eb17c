/*
 * Turns the stored auto-detect keys into window settings, checks them, derives the contrast and
 * brightness adjustment with its labels, and builds the picture detection runs on.
 * ResolveAutoDetectSettings reads the store only when remembering is on, and otherwise yields the
 * defaults. PrepareDetectionPicture applies the adjustment into a whole buffer, then grey-scale
 * and palette reductions. AdjustedPixels applies the same adjustment to one pixel at a time on
 * request. StoreAutoDetectSettings writes the settings back to the store, and DetectionSettingsOf
 * turns them into the inputs of a detection run.
 */
#include "core/detection/detection_window_settings.h"

#include "core/picture/brightness_contrast.h"
#include "core/picture/picture_filters.h"
#include "core/picture/palette_reductions.h"
#include "core/base/numbers.h"

#include <algorithm>
#include <cctype>

namespace tintara {

namespace {

std::string trimmed(const std::string& s)
{
    // Only spaces and tabs are trimmed; an all-blank text becomes empty.
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

bool isTrue(const std::string& text)
{
    std::string t = trimmed(text);
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (t == "true")
        return true;
    // "true" and "false" in any letter case decide directly; any other text is true when its
    // leading number is non-zero, e.g. "1" or "-1".
    return t != "false" && leadingNumber(t) != 0;
}

int storedNumber(const SettingsStore& store, const char* key)
{
    return static_cast<int>(leadingInteger(trimmed(store.dia(key))));
}

} // namespace

// Only a stored value that reads as exactly 1 turns remembering on.
bool ReadRememberFlag(const SettingsStore& store) { return storedNumber(store, "cdSaveAutoSetting") == 1; }

AutoDetectSettings ResolveAutoDetectSettings(const SettingsStore& store, bool remembering)
{
    AutoDetectSettings s;
    s.remembering = remembering;

    const std::string contrast = store.dia("cdContrastObject");
    // A stored slider is used only when it is present and remembering is on, otherwise the
    // AutoDetectSettings default stays; contrast is clamped to 0..50 and brightness to 0..100.
    if (!contrast.empty() && remembering)
        s.contrastSlider = std::clamp(storedNumber(store, "cdContrastObject"), 0, 50);
    const std::string brightness = store.dia("cdBrightnessObject");
    if (!brightness.empty() && remembering)
        s.brightnessSlider = std::clamp(storedNumber(store, "cdBrightnessObject"), 0, 100);

    int step = 0, radiusMax = 0, radiusMin = 0;
    long long colourMin = 0, colourMax = 0;
    // Without remembering, all of these stay 0 and fall to the defaults below.
    if (remembering) {
        s.greyScale = isTrue(store.dia("cdGreyScale"));
        s.reduce16 = isTrue(store.dia("cdWB"));
        s.reduceBlackWhite = isTrue(store.dia("cdWB16"));
        s.reduceHalftone = isTrue(store.dia("cdWB256"));
        step = storedNumber(store, "cdStepObject");
        radiusMax = storedNumber(store, "cdSizeObject");
        radiusMin = storedNumber(store, "cdSizeObject_Min");
        colourMin = leadingInteger(store.dia("cdColorMinObject"));
        colourMax = leadingInteger(store.dia("cdColorMaxObject"));
    }
    // A step of 0 becomes 3 and one above 5 becomes 5, but a negative step passes through for
    // AutoDetectSliderError to catch. A radius of 0 or less becomes 10 for Max and 4 for Min,
    // capped at 20 and 15.
    s.step = step == 0 ? 3 : std::min(step, 5);
    s.radiusMax = radiusMax <= 0 ? 10 : std::min(radiusMax, 20);
    s.radiusMin = radiusMin <= 0 ? 4 : std::min(radiusMin, 15);
    // A stored Min colour of 0 counts as unset, and then etalon 1 is set to 0 whatever was stored.
    s.etalon0 = colourMin == 0 ? kUnsetColor : static_cast<ColorValue>(colourMin);
    s.etalon1 = s.etalon0 == kUnsetColor ? 0 : static_cast<ColorValue>(colourMax);
    return s;
}

std::string AutoDetectSliderError(const AutoDetectSettings& s)
{
    // The checks run in order and only the first failing one is reported; an empty text means all
    // are in range.
    if (s.step < 1 || s.step > 5)
        return "the detection step " + std::to_string(s.step) + " is outside 1 to 5";
    if (s.radiusMax < 2 || s.radiusMax > 20)
        return "the Max radius " + std::to_string(s.radiusMax) + " is outside 2 to 20";
    if (s.radiusMin < 2 || s.radiusMin > 20)
        return "the Min radius " + std::to_string(s.radiusMin) + " is outside 2 to 20";
    if (s.radiusMax < s.radiusMin)
        return "the Max radius " + std::to_string(s.radiusMax) + " is below the Min radius " +
               std::to_string(s.radiusMin);
    return {};
}

double ContrastFactor(int slider)
{
    // Slider 25 is neutral, 50 gives 2.0 and 0 gives 0.5; slider 37 gives 1.48 and 12 gives 1 /
    // 1.52, about 0.658.
    if (slider == 25)
        return 1.0;
    if (slider > 25)
        return 1.0 + (slider - 25) / 25.0;
    return 1.0 / (2.0 - slider / 25.0);
}

std::string ContrastLabel(int slider)
{
    // The factor is rounded to two places and shown as a percent: slider 12 gives 0.66, shown as
    // 66.
    const double percent = 100.0 * (static_cast<double>(roundHalfEven(ContrastFactor(slider) * 100.0)) / 100.0);
    return "[" + formatReal(percent) + "x1]";
}

// Slider 100 is no change; slider 0 gives -100.
int BrightnessOffset(int slider) { return slider - 100; }

std::string BrightnessLabel(int slider) { return std::to_string(BrightnessOffset(slider)) + " [R]"; }

void PrepareDetectionPicture(const PixelBuffer& source, const AutoDetectSettings& s, PixelBuffer& display,
                             ProgressSink* owner)
{
    // display is sized to the source before the filter writes into it.
    display.Create(source.Width(), source.Height());
    BrightnessContrastFilter adjust;
    adjust.Contrast(ContrastFactor(s.contrastSlider));
    adjust.Brightness(BrightnessOffset(s.brightnessSlider));
    adjust.Adjust(source, display);
    // Grey-scale acts on the adjusted picture, before any palette reduction.
    if (s.greyScale)
        PictureFilters::GrayScale(display);
    // Applied in the order the window applies remembered settings.
    const struct { bool on; int depth; int method; } reductions[] = {
        {s.reduce16, 1, 2}, {s.reduceBlackWhite, 0, 0}, {s.reduceHalftone, 2, 0}};
    // Each enabled reduction converts the previous result, so more than one flag stacks.
    for (const auto& r : reductions) {
        if (!r.on)
            continue;
        PaletteReduction save;
        save.ColourDepth(r.depth);
        save.ReductionMethod(r.method);
        save.Convert(display, owner);
    }
}

AdjustedPixels::AdjustedPixels(const PixelSource& source, const AutoDetectSettings& s) : source_(source)
{
    BrightnessContrastFilter adjust;
    adjust.Contrast(ContrastFactor(s.contrastSlider));
    adjust.Brightness(BrightnessOffset(s.brightnessSlider));
    // The filter's per-channel table; when it maps every value to itself, pixel returns the source
    // colour unchanged.
    map_ = adjust.ChannelMap();
    identity_ = true;
    for (size_t v = 0; v < map_.size(); ++v)
        identity_ = identity_ && map_[v] == v;
}

ColorValue AdjustedPixels::pixel(int x, int y) const
{
    // A point outside the picture gives -1.
    if (x < 0 || y < 0 || x >= source_.width() || y >= source_.height())
        return -1;
    const ColorValue c = source_.pixel(x, y);
    if (identity_)
        return c;
    // The channels at shifts 0, 8 and 16 each go through the same table and are joined again with
    // rgbColor.
    const auto channel = [this, c](int shift) { return map_[static_cast<size_t>((c >> shift) & 255)]; };
    return rgbColor(channel(0), channel(8), channel(16));
}

namespace {
const char* trueFalse(bool value) { return value ? "True" : "False"; }
} // namespace

void StoreAutoDetectSettings(SettingsStore& store, const AutoDetectSettings& s)
{
    SettingsBatch batch(store);
    store.setDia("cdColorMinObject", std::to_string(s.etalon0));
    store.setDia("cdColorMaxObject", std::to_string(s.etalon1));
    store.setDia("cdContrastObject", std::to_string(s.contrastSlider));
    store.setDia("cdBrightnessObject", std::to_string(s.brightnessSlider));
    store.setDia("cdGreyScale", trueFalse(s.greyScale));
    store.setDia("cdWB", trueFalse(s.reduce16));
    store.setDia("cdWB16", trueFalse(s.reduceBlackWhite));
    store.setDia("cdWB256", trueFalse(s.reduceHalftone));
    store.setDia("cdStepObject", std::to_string(s.step));
    store.setDia("cdSizeObject", std::to_string(s.radiusMax));
    store.setDia("cdSizeObject_Min", std::to_string(s.radiusMin));
    store.setDia("cdColorMaxObject", std::to_string(s.etalon1));
}

DetectionSettings DetectionSettingsOf(const AutoDetectSettings& s)
{
    DetectionSettings d;
    d.etalon0 = s.etalon0;
    d.etalon1 = s.etalon1;
    d.step = s.step;
    d.radius0 = s.radiusMin;
    d.radius1 = s.radiusMax;
    // Counts come from PixelCount at the run's step: radii 4 and 10 with step 3 give 3 and 27.
    d.count0 = PixelCount(s.radiusMin, s.step);
    d.count1 = PixelCount(s.radiusMax, s.step);
    // Any of the three palette reductions marks the run as reduced; grey-scale alone does not.
    d.reduction = s.reduce16 || s.reduceBlackWhite || s.reduceHalftone;
    return d;
}

} // namespace tintara

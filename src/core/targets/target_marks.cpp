#include "core/targets/target_marks.h"

#include "core/colour/type_looks.h"

namespace tintara {

MarkingColours TargetMarkingColours(int option)
{
    if (option == 1)
        return {0x0080FFFF, 0x0000FF00, 0x0080FFFF};
    return {0, 0x000000FF, 0};
}

ColorValue ResultMarkFill(int typeIndex)
{
    if (const std::optional<ColorValue> set = TypeColourOf(typeIndex))
        return *set;
    return StandardMarkFill(typeIndex);
}

ColorValue StandardMarkFill(int typeIndex)
{
    static constexpr std::array<ColorValue, kTypeIndexCount> fill{
        0x000000FF, 0x00FF0000, 0x0000FF00, 0x00FF00FF, 0x00FFFF00, 0x0000FFFF, 0x00FFFFFF};
    return fill.at(static_cast<size_t>(typeIndex));
}

ColorValue ResultMarkBorder(int typeIndex)
{
    // A colour of the setup's own gets a border of half its brightness, as the standard ones do.
    if (const std::optional<ColorValue> set = TypeColourOf(typeIndex)) {
        const auto half = [&](int shift) { return (((*set >> shift) & 0xFF) + 1) / 2 << shift; };
        return half(0) | half(8) | half(16);
    }
    static constexpr std::array<ColorValue, kTypeIndexCount> border{
        0x00000080, 0x00800000, 0x00008000, 0x00800080, 0x00808000, 0x00008080, 0};
    return border.at(static_cast<size_t>(typeIndex));
}

std::array<LineSegment, 4> CrossHairLines(const TargetSlot& t)
{
    const double cx = t.left + t.size / 2;
    const double cy = t.top + t.size / 2;
    return {{{cx - 1, cy - 9, cx - 1, cy - 16},
             {cx - 1, cy + 9, cx - 1, cy + 16},
             {cx - 9, cy, cx - 16, cy},
             {cx + 8, cy, cx + 15, cy}}};
}

LabelPlace NumberLabelPlace(const TargetSlot& t, double labelHeight)
{
    return {t.left + t.size - 2, t.top - labelHeight + 2};
}

ResultMarks::ResultMarks(AppState& state) : state_(state)
{
    for (int t = 0; t < kTypeIndexCount; ++t)
        clear(t);
}

void ResultMarks::add(int typeIndex, double targetLeft, double targetTop, double targetSize, ColorValue fill)
{
    auto& list = marks_.at(static_cast<size_t>(typeIndex));
    const double offset = targetSize / 2 - kResultMarkSize / 2.0;
    list.push_back({targetLeft + offset, targetTop + offset, fill});
    state_.TypeMarkCount[static_cast<size_t>(typeIndex) + 1].resize(list.size() + 1);
}

void ResultMarks::clear(int typeIndex)
{
    if (typeIndex < 0 || typeIndex >= kTypeIndexCount)
        return;
    marks_[static_cast<size_t>(typeIndex)].clear();
    hidden_[static_cast<size_t>(typeIndex)] = false;
    state_.TypeMarkCount[static_cast<size_t>(typeIndex) + 1].assign(1, 0);
}

void ResultMarks::clearAll()
{
    for (int t = 0; t < kTypeIndexCount; ++t)
        clear(t);
}

void ResultMarks::setShown(int typeIndex, bool shown)
{
    if (typeIndex >= 0 && typeIndex < kTypeIndexCount)
        hidden_[static_cast<size_t>(typeIndex)] = !shown;
}

bool ResultMarks::shown(int typeIndex) const
{
    return typeIndex >= 0 && typeIndex < kTypeIndexCount && !hidden_[static_cast<size_t>(typeIndex)];
}

bool ResultMarks::empty() const
{
    for (const auto& list : marks_)
        if (!list.empty())
            return false;
    return true;
}

ColorValue NumberHaloColour(ColorValue number)
{
    // Perceived lightness (ITU-R BT.601 weights, in thousandths).
    const int light = 299 * redOf(number) + 587 * greenOf(number) + 114 * blueOf(number);
    return light < 128 * 1000 ? rgbColor(255, 255, 255) : rgbColor(0, 0, 0);
}

} // namespace tintara

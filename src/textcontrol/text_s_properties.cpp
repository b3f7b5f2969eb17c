// Saving and loading the control's settings through its container's property bag. Loading sets
// the inner box and the fields directly, so nothing is reported as changed.
#include "textcontrol/inner_text_box.h"
#include "textcontrol/property_values.h"
#include "textcontrol/text_s_control.h"

namespace Versolin {

namespace {

// A bag without an Enabled entry loads the box disabled, although a newly built box is enabled.
constexpr bool kDefaultEnabled = false;
constexpr std::int16_t kDefaultAppearance = 1;
constexpr std::int16_t kDefaultLimit = 0;
// Same as the constructor's text, so WriteProperties leaves an unchanged text out.
const QString kDefaultText = QStringLiteral("Text1");

// Reads one key; a stored value of the wrong kind leaves the default in force and is remembered
// as a failure.
template <typename T, typename Convert>
T readOne(PropertyBag& bag, const char* name, const T& fallback, const QVariant& storedDefault,
          Convert convert, bool& failed)
{
    // The stored default goes to the bag together with the name, and whatever comes back passes
    // through the converter.
    const auto value = convert(bag.ReadProperty(QString::fromLatin1(name), storedDefault));
    if (!value) {
        // The flag only accumulates; the remaining keys are still read.
        failed = true;
        return fallback;
    }
    return *value;
}

void writeUnlessDefault(PropertyBag& bag, const char* name, bool isDefault, const QVariant& value)
{
    // Skipping values equal to their defaults keeps only what differs in the bag; ReadProperties
    // restores the rest from the same defaults.
    if (!isDefault)
        bag.WriteProperty(QString::fromLatin1(name), value);
}

} // namespace

Status TextSControl::ReadProperties(PropertyBag& bag)
{
    bool failed = false;
    // Computed once and used as the Font default; WriteProperties compares with it too, so a font
    // equal to the container's is never stored.
    const QFont ambient = ambientFont();

    const Color backColor = readOne(bag, "BackColor", kSystemWindow, QVariant(kSystemWindow), ToColor, failed);
    // A number that converts but names no colour, such as 0x80000063 with system index 99, still
    // fails here and falls back.
    if (!applyBackColor(backColor)) {
        failed = true;
        applyBackColor(kSystemWindow);
    }
    // The limits only need to fit 16 bits; any such value is kept.
    m_maxChars = readOne(bag, "MaxCar", kDefaultLimit, QVariant(int(kDefaultLimit)), ToInt16, failed);
    m_maxLines = readOne(bag, "MaxRighe", kDefaultLimit, QVariant(int(kDefaultLimit)), ToInt16, failed);
    const std::int16_t appearance =
        readOne(bag, "Appearance", kDefaultAppearance, QVariant(int(kDefaultAppearance)), ToInt16, failed);
    if (!applyAppearance(appearance)) {
        failed = true;
        applyAppearance(kDefaultAppearance);
    }
    const Color foreColor = readOne(bag, "ForeColor", kSystemWindowText, QVariant(kSystemWindowText), ToColor, failed);
    if (!applyForeColor(foreColor)) {
        failed = true;
        applyForeColor(kSystemWindowText);
    }
    // Enabled, Font and Text go to the box directly, bypassing the setters and their change
    // reports.
    m_textBox->setEnabled(readOne(bag, "Enabled", kDefaultEnabled, QVariant(kDefaultEnabled), ToBoolean, failed));
    m_textBox->setFont(readOne(bag, "Font", ambient, QVariant(ambient), ToFont, failed));
    const QString text = readOne(bag, "Text", kDefaultText, QVariant(kDefaultText), ToText, failed);
    showText(text);
    // Every setting still ends with a usable value; kFail only tells the host that at least one
    // stored value was refused.
    return failed ? kFail : kOk;
}

void TextSControl::WriteProperties(PropertyBag& bag)
{
    writeUnlessDefault(bag, "BackColor", m_backColor == kSystemWindow, QVariant(m_backColor));
    writeUnlessDefault(bag, "Appearance", m_appearance == kDefaultAppearance, QVariant(int(m_appearance)));
    writeUnlessDefault(bag, "ForeColor", m_foreColor == kSystemWindowText, QVariant(m_foreColor));
    // Compared with the false default, so an enabled control writes Enabled.
    writeUnlessDefault(bag, "Enabled", Enabled() == kDefaultEnabled, QVariant(Enabled()));
    writeUnlessDefault(bag, "Font", Font() == ambientFont(), QVariant(Font()));
    writeUnlessDefault(bag, "MaxCar", m_maxChars == kDefaultLimit, QVariant(int(m_maxChars)));
    writeUnlessDefault(bag, "MaxRighe", m_maxLines == kDefaultLimit, QVariant(int(m_maxLines)));
    // Text() is the box's plain text, so what the user typed is what gets saved.
    writeUnlessDefault(bag, "Text", Text() == kDefaultText, QVariant(Text()));
}

} // namespace Versolin

/*
 * Converts between a method's score label and the ScoreSetting arrays, and checks and stores the
 * pieces. The label is "~"-separated text holding six signs and then six weights. Fields 0..5 of a
 * label are read as signs and fields 6..11 as weights, and ScoreLabelText writes them back in that
 * order with "~" after each one. Typed weights pass through ValidatedWeight, and ScoreWeight turns
 * a stored text into a bounded number. StoreScoreSetting writes the signs, and the numbers their
 * weights read as, into the settings store.
 */
#include "core/colour/score_setting.h"

#include <algorithm>
#include <cmath>

#include <cctype>

namespace tintara {

namespace {

std::string field(const std::string& text, size_t index)
{
    // Skips index separators. When the text has too few separators the field is empty, and the
    // last field runs to the end of the text. For "a~b~", index 1 gives "b" and index 2 gives "".
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        const size_t tilde = text.find('~', start);
        if (tilde == std::string::npos)
            return std::string();
        start = tilde + 1;
    }
    const size_t end = text.find('~', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

ScoreSetting ScoreSettingOfLabel(const std::string& label)
{
    ScoreSetting s;
    for (size_t i = 0; i < 6; ++i) {
        const std::string sign = field(label, i);
        s.signs[i] = sign.empty() ? "-" : sign;
        const std::string weight = field(label, i + 6);
        s.weights[i] = weight.empty() ? "0" : weight;
    }
    return s;
}

std::string ScoreLabelText(const ScoreSetting& setting)
{
    std::string text;
    for (const std::string& sign : setting.signs)
        text += sign + "~";
    for (const std::string& weight : setting.weights)
        text += weight + "~";
    return text;
}

ColorValue SignColour(const std::string& sign)
{
    if (sign == "+")
        return kPlusSignColour;
    if (sign == "-" || sign.empty())
        return kMinusSignColour;
    // -1 tells the caller to keep the box's current colour.
    return -1;
}

// An empty sign also becomes "+".
std::string ToggledSign(const std::string& sign) { return sign == "+" ? "-" : "+"; }

// Accepts optional blanks, an optional sign, digits with an optional '.' or ',' fraction, and an
// optional exponent. There must be at least one mantissa digit and, if 'e' is present, at least
// one exponent digit. So " -1,5 " passes, while "." and "1e" fail.
bool IsNumericText(const std::string& text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        ++digits;
    }
    if (i < n && (text[i] == '.' || text[i] == ',')) {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponent = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++exponent;
        }
        if (exponent == 0)
            return false;
    }
    while (i < n && isBlank(text[i]))
        ++i;
    return i == n;
}

double ScoreWeight(const std::string& weight)
{
    const double value = leadingNumber(weight);
    // A non-finite result counts as 0. Anything else is clamped, so "250" counts as 99.
    if (!std::isfinite(value))
        return 0;
    return std::clamp(value, -kMaxScoreWeight, kMaxScoreWeight);
}

std::string ValidatedWeight(const std::string& typed)
{
    if (!IsNumericText(typed))
        return "0";
    size_t start = 0;
    while (start < typed.size() && isBlank(typed[start]))
        ++start;
    const std::string trimmed = typed.substr(start);
    // Only the length after the leading blanks is tested. " 123" becomes "12" and "1.5" becomes
    // "1.", but " 7" is returned as typed, blanks included.
    return trimmed.size() > 2 ? trimmed.substr(0, 2) : typed;
}

void StoreScoreSetting(const ScoreSetting& setting, SettingsStore& store)
{
    // The batch object lives until the function returns, so it spans all twelve writes.
    SettingsBatch batch(store);
    for (size_t i = 0; i < 6; ++i) {
        const std::string index = std::to_string(i);
        store.setDia("cdHistoscoreTPlus_" + index, setting.signs[i]);
        // Weights are stored as the number they count as, not as the typed text, while signs are
        // stored unchanged.
        store.setDia("cdHistoscoreTNom_" + index, formatReal(ScoreWeight(setting.weights[i])));
    }
}

} // namespace tintara

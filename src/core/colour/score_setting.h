#pragma once
// The score setting of a sort method: a sign ("+" or "-") and a weight per colour type. The
// Sort methods window keeps one label per method with the six signs and the six weight texts, each
// followed by "~"; the settings store keeps the setting last edited, whatever the method.
#include "core/base/numbers.h"
#include "core/base/settings_store.h"

#include <array>
#include <string>

namespace tintara {

inline constexpr ColorValue kPlusSignColour = 12640511;  // light orange
inline constexpr ColorValue kMinusSignColour = 16777152; // light cyan

struct ScoreSetting {
    std::array<std::string, 6> signs{"-", "+", "-", "-", "-", "-"};
    std::array<std::string, 6> weights{"0", "0", "0", "0", "0", "0"};
};

// BuildScore: the setting held by a method's label. A sign that is "-" or empty reads "-"; an empty
// weight reads "0".
ScoreSetting ScoreSettingOfLabel(const std::string& label);
// The label text of a setting: the six signs, then the six weights as typed, each with "~".
std::string ScoreLabelText(const ScoreSetting& setting);

// The back colour of a sign box; signs other than "+" and "-" keep whatever colour they have
// (returns -1 for them).
ColorValue SignColour(const std::string& sign);
// A double click on a sign box: "+" becomes "-", anything else "+".
std::string ToggledSign(const std::string& sign);

// A typed weight: a text that is not a number becomes "0"; one longer than two characters after
// its leading blanks is cut to its first two.
std::string ValidatedWeight(const std::string& typed);
// The number a weight counts as in the score. The window takes two characters, so no weight it
// gives lies beyond kMaxScoreWeight; a larger one from a damaged or foreign setup file or settings
// store is held to it, where it would otherwise swamp the score.
inline constexpr double kMaxScoreWeight = 99;
double ScoreWeight(const std::string& weight);

// Whether the whole text (blanks around it allowed) is one number.
bool IsNumericText(const std::string& text);

// Writes "cdHistoscoreTPlus_i" (the sign) and "cdHistoscoreTNom_i" (the number the weight reads
// as) for i = 0..5.
void StoreScoreSetting(const ScoreSetting& setting, SettingsStore& store);

} // namespace tintara

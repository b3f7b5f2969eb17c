#pragma once
// The target diameter: one per sort method, 0..30 pixels on the diameter window's slider.
#include <string_view>

namespace tintara {

inline constexpr int kDefaultDiameter = 12;
inline constexpr int kMaxDiameter = 30;

// The diameter the program starts with and applies when a picture is opened: the stored
// "cdDiameterSetting" when "Remember last size" ("cdCheckSettingSave") is 1, else 12.
int StartDiameter(std::string_view storedDiameter, std::string_view rememberSize);

// The template takes the diameter, or 12 when it is 0.
int TemplateDiameter(int diameter);

} // namespace tintara

#pragma once
// The white-balance setup file (section WHITE_BALANCE): the three slider values of the white.
#include <array>
#include <string>

namespace tintara {

inline constexpr const char* kWhiteBalanceSection = "WHITE_BALANCE";

// Writes HSBRGB0..2 (red, green, blue); false, with the reason in error, when it cannot.
bool WriteWhiteBalanceSetup(const std::string& path, const std::array<int, 3>& rgb, std::string* error = nullptr);

// Reads the three values: each cut at its first control character, trimmed; a missing, empty or
// non-numeric value gives 255, and a value outside 0..255 is clamped into it.
std::array<int, 3> ReadWhiteBalanceSetup(const std::string& path);

} // namespace tintara

#pragma once
// The auto-detect setup file (section AUTODETECT): the detection settings copied between the
// settings store and an INI file. Reading never fails on a damaged or foreign file: a missing or
// empty value gives the default of its key.
#include "core/base/settings_store.h"

#include <string>

namespace tintara {

inline constexpr const char* kAutoDetectSection = "AUTODETECT";

// Writes the eleven keys, each with the value of the settings key of the same name (a missing
// one written empty). Returns false, with the reason in error, when the file cannot be written.
bool WriteAutoDetectSetup(const std::string& path, const SettingsStore& store,
                          std::string* error = nullptr, double workingScale = 0);

// The key that records the scale of the working picture the sizes were set on (its pixels per
// pixel of the picture), written when the saving window knows it: with it, tintara-batch finds
// the same objects in a picture or a field of any size.
inline constexpr const char* kWorkingScaleKey = "cdWorkingScale";

// The working scale a setup file records, 0 when it records none or no number from 1/16 to 16.
double ReadWorkingScale(const std::string& path);

// Reads the eleven keys, cuts each value at its first control character and to its longest
// length, replaces an empty one by its default and stores it under the same settings key.
void ReadAutoDetectSetup(const std::string& path, SettingsStore& store);

} // namespace tintara

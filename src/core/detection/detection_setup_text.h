#pragma once
// The auto-detect setup read from a file already read and parsed, for a caller that reads the
// file once and keeps its bytes.
#include "core/base/ini_profile.h"
#include "core/base/settings_store.h"

namespace tintara {

// As ReadWorkingScale and ReadAutoDetectSetup read them from the file.
double ReadWorkingScale(const IniDocument& document);
void ReadAutoDetectSetup(const IniDocument& document, SettingsStore& store);

} // namespace tintara

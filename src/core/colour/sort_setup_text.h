#pragma once
// A sort-method setup read from the bytes of its file, for a caller that reads the file once and
// keeps those bytes (to hash them, to read its other sections) instead of reading it again.
#include "core/colour/sort_setup_file.h"

#include <string>

namespace tintara {

// The setup of a file's text, as ReadSortSetupFile reads it from the file.
SortSetup SortSetupOfText(const std::string& text);

// Whether a file's text was saved under the unsorted view (as SortSetupSavedUnsorted).
bool SortSetupTextSavedUnsorted(const std::string& text);

} // namespace tintara

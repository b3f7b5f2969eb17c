#pragma once
// The sort-method setup file: the readers of every type of one method, its balance border and
// the score setting, in an INI file with the sections TARGET, BORDER and COLOR. The keys carry
// the tag of the method that was current when the file was written; the file carries no other
// method number, so the reader finds the method from the tags.
#include "core/program/reader_items.h"
#include "core/base/numbers.h"
#include "core/base/settings_store.h"
#include "core/colour/type_looks.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tintara {

struct SortSetup {
    int method = 0;
    std::string zoomText;          // the number in the method's zoom label
    std::string diameterText;      // the method's diameter label
    std::string borderText;        // the balance border as stored
    std::array<ColorValue, 6> left{kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor};
    std::array<ColorValue, 6> right{kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor, kUnsetColor};
    std::array<std::string, 6> leftValue{"0", "0", "0", "0", "0", "0"};  // reader values as text
    std::array<std::string, 6> rightValue{"0", "0", "0", "0", "0", "0"};
    std::array<int, 6> typTab{1, 1, 1, 1, 1, 1};                         // kept for method 2 only
    std::array<std::string, 6> signs{"-", "-", "-", "-", "-", "-"};
    std::array<std::string, 6> weights{"0", "0", "0", "0", "0", "0"};
    TypeLooks looks; // the types' own names and mark colours, where the file gives them
    // Values the reader refused, one message each naming its key; the rest of the file is read.
    std::vector<std::string> problems;
};

// Keys of a type's own name and mark colour (i = 0..5 for types 1..6) in the section COLOR.
std::string TypeNameKey(int i);
std::string TypeColourKey(int i);

// Writes the sections into the file (other keys and lines of it stay), replacing it atomically.
// Returns false, with the reason in error, when it cannot be written.
bool WriteSortSetupFile(const std::string& path, const SortSetup& setup, std::string* error = nullptr);

// The method of a setup file's text: the highest n in 20..0 for which "ind" + n occurs (so that
// "ind1" never matches a file of method 11); 0 when no tag occurs at all.
int SortSetupMethodOfText(const std::string& text);

// The target diameter the file was saved with (1 to 30 pixels); none when it carries no usable
// one. Counts depend on the diameter, so a file reproduces its results only with it.
std::optional<int> SortSetupDiameter(const SortSetup& setup);

// Whether the file was saved under the unsorted view's tab: its keys carry the tag of method 0
// only. Such a file has readers of no sort method.
bool SortSetupSavedUnsorted(const std::string& path);

// Reads a setup file; nothing when the file does not exist. Missing, damaged or foreign values
// give the defaults: border "0.0", readers unset, reader values 0, half 1, sign "-", weight "0".
// The border is read to at most 4 characters, colours and signs to 24, weights to 4. A type name
// or mark colour that cannot be used is left unset and named in problems.
std::optional<SortSetup> ReadSortSetupFile(const std::string& path);

// The same of a file's text, for a caller that reads the file once and keeps its bytes (to hash
// them, to read its other sections); and whether such a text was saved under the unsorted view.
SortSetup SortSetupOfText(const std::string& text);
bool SortSetupTextSavedUnsorted(const std::string& text);

// The score setting of a method as its label keeps it: the six signs, then the six weights,
// each followed by "~".
std::string ScoreSettingText(const SortSetup& setup);

// Applies a setup read from a file to what lives outside the windows: the balance border and the
// score setting in the settings store, the reader values (and for method 2 the halves) in the
// reader lists, the types' names and mark colours in the looks in use.
void ApplySortSetup(const SortSetup& setup, LeftReaders& min, RightReaders& max,
                    SettingsStore& store);

} // namespace tintara

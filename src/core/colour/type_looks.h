#pragma once
// The names and mark colours a sort-method setup may give the six colour types. A type without
// a name or colour keeps the plain number and the standard mark colour, so outputs of a setup
// that sets none stay as they always were.
//
// The looks of the setup in use are held for the whole process: the picture's marks, the
// Calculate window, the graph and the annotated picture's legend all read them from here.
#include "core/base/numbers.h"

#include <array>
#include <optional>
#include <string>

namespace tintara {

inline constexpr int kTypeNameMaxLength = 24; // characters, so that a legend line fits its box

struct TypeLooks {
    std::array<std::string, 6> names;                // empty: no name
    std::array<std::optional<ColorValue>, 6> colours; // none: the standard mark colour
    bool operator==(const TypeLooks& other) const { return names == other.names && colours == other.colours; }
};

// A mark colour as written in a setup file: "R,G,B" with each part a whole number 0..255
// (blanks around the parts allowed), or "#RRGGBB". Nothing when the text is neither.
std::optional<ColorValue> ParseTypeColour(const std::string& text);
// The colour as the file keeps it: "R,G,B".
std::string TypeColourText(ColorValue colour);

// Why a type name cannot be used ("" when it can): longer than kTypeNameMaxLength characters,
// control characters, or not valid UTF-8. The name is taken without surrounding blanks.
std::string TypeNameProblem(const std::string& name);
std::string TrimTypeName(const std::string& name);

// The looks in use (none set at start).
TypeLooks CurrentTypeLooks();
void SetTypeLooks(const TypeLooks& looks);

// The name of type index t (0..5); "" for an unnamed type and for the unclassified targets.
std::string TypeNameOf(int typeIndex);
// The mark colour set for type index t, if one is.
std::optional<ColorValue> TypeColourOf(int typeIndex);

} // namespace tintara

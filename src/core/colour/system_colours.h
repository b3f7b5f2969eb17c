#pragma once
// The desktop's system colours, addressed by a negative colour value whose low byte is the
// index 0..24. Core keeps a settable table so that colour splitting never needs a window system;
// the desktop program fills it from the application palette at start-up.
#include "core/base/numbers.h"

#include <array>

namespace tintara {

inline constexpr int kSystemColourCount = 25;
using SystemColourTable = std::array<ColorValue, kSystemColourCount>;

// Classic desktop colours used until the program installs the palette's own.
const SystemColourTable& defaultSystemColours();

// The table in use. ColorToRGB and ColorToSysColor both read this one.
const SystemColourTable& systemColours();
void setSystemColours(const SystemColourTable& table);

// The current colour of a system colour index; black for an index outside the table.
ColorValue systemColour(int index);

} // namespace tintara

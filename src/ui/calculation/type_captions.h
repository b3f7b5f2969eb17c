#pragma once
// The type rows of the Calculate window in the looks of the setup in use: "1." or, for a named
// type, "1. strong brown", and the colour swatch in the type's mark colour.
#include <array>

class QFrame;
class QLabel;

namespace tintara {

void ShowTypeLooks(const std::array<QLabel*, 7>& numbers, const std::array<QFrame*, 7>& swatches);

} // namespace tintara

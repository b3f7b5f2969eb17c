#pragma once
// Colour values as the control's properties carry them, turned into colours to paint with.
#include "textcontrol/versolin_api.h"

#include <QColor>
#include <optional>

namespace Versolin {

// The colour a value stands for: R + 256 G + 65536 B, or a system colour (top bit set, index
// 0..24 in the low byte) taken from the application palette. Nothing for any other value.
std::optional<QColor> ResolveColor(Color value);

} // namespace Versolin

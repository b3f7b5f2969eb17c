#pragma once
// Values read back from a property bag, checked before they reach the control. A value that does
// not fit its property's type gives nothing, and the caller keeps the default.
#include "textcontrol/versolin_api.h"

#include <optional>

namespace Versolin {

std::optional<std::int16_t> ToInt16(const QVariant& value);
std::optional<bool> ToBoolean(const QVariant& value);
// Colour values may come back signed or unsigned (system colours have the top bit set).
std::optional<Color> ToColor(const QVariant& value);
std::optional<QFont> ToFont(const QVariant& value);
std::optional<QString> ToText(const QVariant& value);

} // namespace Versolin

/*
 * Converts untyped property-bag values to the control's property types, each giving nothing when
 * the value is missing, of the wrong kind or out of range. Text and numbers share the integer
 * parser toInteger, which trims text so " 42 " reads as 42 and which refuses bools and nulls.
 */
#include "textcontrol/property_values.h"

#include <limits>

namespace Versolin {

namespace {

bool isText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
}

std::optional<long long> toInteger(const QVariant& value)
{
    // A bool is refused here so ToInt16 and ToColor never turn true into 1; ToBoolean handles
    // bools before it reaches this.
    if (!value.isValid() || value.isNull() || value.typeId() == QMetaType::Bool)
        return std::nullopt;
    bool ok = false;
    const long long n = isText(value) ? value.toString().trimmed().toLongLong(&ok) : value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace

std::optional<std::int16_t> ToInt16(const QVariant& value)
{
    const auto n = toInteger(value);
    // The range is checked before narrowing: 40000 gives nothing instead of wrapping to a negative
    // number.
    if (!n || *n < std::numeric_limits<std::int16_t>::min() || *n > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(*n);
}

std::optional<bool> ToBoolean(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isText(value)) {
        const QString text = value.toString().trimmed();
        // True and False match in any case; other text such as "1" falls through to the integer
        // parse and becomes true.
        if (text.compare("True", Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare("False", Qt::CaseInsensitive) == 0)
            return false;
    }
    const auto n = toInteger(value);
    if (!n)
        return std::nullopt;
    return *n != 0;
}

std::optional<Color> ToColor(const QVariant& value)
{
    const auto n = toInteger(value);
    // The signed and unsigned 32-bit ranges are both accepted; the cast to uint32 keeps the bits,
    // so -2147483643 and 2147483653 both become 0x80000005.
    if (!n || *n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<Color>(static_cast<std::uint32_t>(*n));
}

std::optional<QFont> ToFont(const QVariant& value)
{
    if (value.typeId() == QMetaType::QFont)
        return value.value<QFont>();
    if (isText(value)) {
        QFont font;
        if (font.fromString(value.toString()))
            return font;
    }
    return std::nullopt;
}

std::optional<QString> ToText(const QVariant& value)
{
    // Any value the variant can present as text is accepted, numbers included.
    if (!value.isValid() || !value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

} // namespace Versolin

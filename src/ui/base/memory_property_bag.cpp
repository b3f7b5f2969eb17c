#include "ui/base/memory_property_bag.h"

#include <QStringList>

namespace tintara {

MemoryPropertyBag::MemoryPropertyBag(std::initializer_list<QPair<QString, QVariant>> values)
{
    for (const auto& [name, value] : values)
        WriteProperty(name, value);
}

QVariant MemoryPropertyBag::ReadProperty(const QString& name, const QVariant& defaultValue)
{
    return contains(name) ? value(name) : defaultValue;
}

void MemoryPropertyBag::WriteProperty(const QString& name, const QVariant& value)
{
    for (auto& entry : m_values) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    m_values.append({name, value});
}

bool MemoryPropertyBag::contains(const QString& name) const
{
    for (const auto& entry : m_values) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringList MemoryPropertyBag::names() const
{
    QStringList result;
    for (const auto& entry : m_values)
        result.append(entry.first);
    return result;
}

QVariant MemoryPropertyBag::value(const QString& name) const
{
    for (const auto& entry : m_values) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return {};
}

} // namespace tintara

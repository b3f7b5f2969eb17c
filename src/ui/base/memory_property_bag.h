#pragma once
// A property bag kept in memory, in the order the values were written: the saved settings a
// window gives its controls, and what a control writes when saved.
#include "textcontrol/versolin_api.h"

#include <QList>
#include <QPair>

namespace tintara {

class MemoryPropertyBag : public Versolin::PropertyBag {
public:
    MemoryPropertyBag() = default;
    MemoryPropertyBag(std::initializer_list<QPair<QString, QVariant>> values);
    virtual ~MemoryPropertyBag() = default;

    QVariant ReadProperty(const QString& name, const QVariant& defaultValue) override;
    void WriteProperty(const QString& name, const QVariant& value) override;

    bool contains(const QString& name) const;
    QStringList names() const;
    QVariant value(const QString& name) const;

private:
    QList<QPair<QString, QVariant>> m_values;
};

} // namespace tintara

#include "ui/base/hosted_text_control.h"

#include "ui/base/component_host.h"

#include <QApplication>
#include <QWidget>

namespace tintara {

HostedTextS* HostedTextS::Create(QWidget* parent, QString* message)
{
    Versolin::ClassFactory* factory = ClassObjectOf(QString::fromLatin1(Versolin::kProgId), message);
    if (!factory)
        return nullptr;
    // The site comes first among the parent's children, so it is destroyed before the control
    // and releases it while it can still answer.
    auto* host = new HostedTextS(parent);
    Versolin::TextS* control = nullptr;
    const Versolin::Status status = factory->CreateInstance(parent, host, &control);
    if (status != Versolin::kOk || !control) {
        if (message)
            *message = QStringLiteral("The control %1 could not be created (%2)")
                           .arg(QLatin1String(Versolin::kProgId))
                           .arg(status);
        delete host;
        return nullptr;
    }
    host->m_control = control;
    host->m_widget = control->Widget();
    control->Advise(host);
    connect(qApp, &QApplication::focusChanged, host, &HostedTextS::focusMoved);
    return host;
}

HostedTextS::HostedTextS(QWidget* parent)
    : QObject(parent)
    , m_container(parent)
{
}

HostedTextS::~HostedTextS()
{
    if (m_widget) {
        m_control->Advise(nullptr);
        m_control->Release();
    }
}

Versolin::TextS* HostedTextS::control() const
{
    return m_widget ? m_control : nullptr;
}

QWidget* HostedTextS::widget() const
{
    return m_widget;
}

void HostedTextS::PropertyChanged(const QString& name)
{
    emit propertyChanged(name);
}

QFont HostedTextS::AmbientFont()
{
    return m_container ? m_container->font() : QApplication::font();
}

void HostedTextS::Resize()
{
    emit resized();
}

void HostedTextS::focusMoved(QWidget* from, QWidget* to)
{
    const auto inside = [this](QWidget* w) { return w && m_widget && (w == m_widget || m_widget->isAncestorOf(w)); };
    // Focus going to another application is not a move inside the form.
    if (inside(from) && to && !inside(to)) {
        emit validate();
        emit lostFocus();
    }
}

} // namespace tintara

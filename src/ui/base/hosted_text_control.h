#pragma once
// The container's side of one Versolin text control: it creates the control by the identifier
// "Versolin.TextS", is the site the control reports to, turns the control's events into signals,
// and reports focus leaving the control the way a form reports it for its own controls.
#include "textcontrol/versolin_api.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace tintara {

class HostedTextS final : public QObject, public Versolin::ControlSite, public Versolin::TextSEvents {
    Q_OBJECT
public:
    // Creates the control inside the parent; both belong to the parent from then on. Null, with
    // the reason in the message, when the component cannot be found or created.
    static HostedTextS* Create(QWidget* parent, QString* message = nullptr);
    ~HostedTextS() override;

    // The control's interface, null once its widget has been destroyed.
    Versolin::TextS* control() const;
    QWidget* widget() const;

signals:
    void propertyChanged(const QString& name);
    void resized();
    // Focus moved from the control to another widget of the program.
    void validate();
    void lostFocus();

private:
    explicit HostedTextS(QWidget* parent);
    void PropertyChanged(const QString& name) override;
    QFont AmbientFont() override;
    void Resize() override;
    void focusMoved(QWidget* from, QWidget* to);

    QWidget* m_container;
    Versolin::TextS* m_control = nullptr;
    QPointer<QWidget> m_widget;
};

} // namespace tintara

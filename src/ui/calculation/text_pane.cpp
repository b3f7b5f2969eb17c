/*
 * Hosts the Versolin text control in a pane, and builds a QPlainTextEdit of the same look when the
 * control cannot be created. After construction exactly one of host_ and fallback_ is set. text,
 * setText and editor go to whichever one exists, and both paths raise the same validate and
 * lostFocus signals, so the window can handle them alike.
 */
#include "ui/calculation/text_pane.h"
#include "io/program/program_services.h"

#include "core/base/notices.h"
#include "ui/base/hosted_text_control.h"
#include "ui/base/memory_property_bag.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QResizeEvent>

namespace tintara {

namespace {

// A colour as the control stores it: red in the low byte.
Versolin::Color controlColour(const QColor& c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }

// A single flag shared by every pane, so when all three panes fail only the first one reports.
bool& componentFailureReported()
{
    static bool reported = false;
    return reported;
}

} // namespace

TextPane::TextPane(const TextPaneLook& look, QWidget* parent) : QWidget(parent)
{
    QString message;
    host_ = HostedTextS::Create(this, &message);
    // The look reaches the control through a property bag: background in the control's colour
    // order, enabled, the font, the character limit and empty text.
    if (host_ && host_->control()) {
        MemoryPropertyBag bag{{"BackColor", controlColour(look.back)},
                              {"Enabled", true},
                              {"Font", look.font},
                              {"MaxCar", look.maxCar},
                              {"Text", QString()}};
        host_->control()->ReadProperties(bag);
        connect(host_, &HostedTextS::validate, this, &TextPane::validate);
        connect(host_, &HostedTextS::lostFocus, this, &TextPane::lostFocus);
        return;
    }
    host_ = nullptr;
    if (!componentFailureReported()) {
        componentFailureReported() = true;
        ReportError("frmCalculate", "Form_Load", kErrInvalidProcedureCall, message.toStdString());
    }
    fallback_ = new QPlainTextEdit(this);
    fallback_->setFont(look.font);
    // Tab stops are eight average character widths apart.
    fallback_->setTabStopDistance(8.0 * fallback_->fontMetrics().averageCharWidth());
    QPalette palette = fallback_->palette();
    palette.setColor(QPalette::Base, look.back);
    fallback_->setPalette(palette);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        if (from == fallback_ && to && to != fallback_) {
            emit validate();
            emit lostFocus();
        }
    });
}

QWidget* TextPane::editor() const { return host_ ? host_->widget() : fallback_; }

QString TextPane::text() const
{
    if (host_ && host_->control())
        return host_->control()->Text();
    return fallback_ ? fallback_->toPlainText() : QString();
}

void TextPane::setText(const QString& text)
{
    if (host_ && host_->control())
        host_->control()->SetText(text);
    else if (fallback_)
        fallback_->setPlainText(text);
}

void TextPane::resizeEvent(QResizeEvent* event)
{
    // Whichever editor exists fills the whole pane.
    if (QWidget* w = editor())
        w->setGeometry(0, 0, event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}

} // namespace tintara

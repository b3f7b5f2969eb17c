#include "textcontrol/inner_text_box.h"

#include <QKeyEvent>

namespace Versolin {

namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kNoCharacter = -1;

// The character a key types, or kNoCharacter for keys that type none (arrows, Delete, shortcuts).
int characterOf(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event.key() == Qt::Key_Backspace)
        return kBackspace;
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        return (event.modifiers() & commands) ? kNoCharacter : kEnter;
    const QString text = event.text();
    if (text.isEmpty() || (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return kNoCharacter;
    const QChar first = text.at(0);
    return first.isPrint() ? first.unicode() : kNoCharacter;
}

} // namespace

InnerTextBox::InnerTextBox(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control, as in any single form field.
    setTabChangesFocus(true);
    useTextBoxTabStops();
}

void InnerTextBox::useTextBoxTabStops()
{
    // A text box sets its tab stops every eight average characters of its font; the wider default
    // of the toolkit would wrap the tab-separated rows of six columns that the box is given.
    setTabStopDistance(8.0 * fontMetrics().averageCharWidth());
}

void InnerTextBox::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        useTextBoxTabStops();
}

void InnerTextBox::keyPressEvent(QKeyEvent* event)
{
    const int character = characterOf(*event);
    if (character == kNoCharacter || character == kBackspace || !m_filter) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (!m_filter(character)) {
        event->accept();
        return;
    }
    if (character == kEnter && (event->modifiers() & Qt::ShiftModifier)) {
        // Shift+Enter would break the line inside the paragraph; the filter counted a new one.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->text(), event->isAutoRepeat(), event->count());
        QPlainTextEdit::keyPressEvent(&plain);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace Versolin

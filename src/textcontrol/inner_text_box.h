#pragma once
// The text box inside the control: multi-line, wrapping at its width, no scroll bars, and every
// typed character offered to a filter before the box inserts it.
#include <QPlainTextEdit>
#include <functional>

namespace Versolin {

class InnerTextBox final : public QPlainTextEdit {
public:
    // Gets the character code of a typed key (13 for Enter, 8 for Backspace) and answers whether
    // the box may insert it.
    using KeyFilter = std::function<bool(int characterCode)>;

    explicit InnerTextBox(QWidget* parent);
    void setKeyFilter(KeyFilter filter) { m_filter = std::move(filter); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void useTextBoxTabStops();

    KeyFilter m_filter;
};

} // namespace Versolin

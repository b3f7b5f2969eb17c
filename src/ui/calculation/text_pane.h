#pragma once
// One of the Calculate window's three text boxes: a Versolin text control created by its
// identifier with the properties the window gives it. Where the component cannot be created the
// reason is reported once and a plain text box of the same look stands in, so the window still
// shows its results.
#include <QWidget>

class QPlainTextEdit;

namespace tintara {

class HostedTextS;

struct TextPaneLook {
    int maxCar = 150;
    QColor back = Qt::white;
    QFont font;
};

class TextPane : public QWidget {
    Q_OBJECT
public:
    TextPane(const TextPaneLook& look, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // The Versolin control, null when the stand-in is used.
    HostedTextS* host() const { return host_; }
    QWidget* editor() const;

signals:
    void validate();
    void lostFocus();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    HostedTextS* host_ = nullptr;
    QPlainTextEdit* fallback_ = nullptr;
};

} // namespace tintara

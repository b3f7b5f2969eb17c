#pragma once
// The splash and About window. As a splash it closes itself after 40 ticks of its 40 ms timer;
// with keepOpen set it is the About box and stays until OK or the close box.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace tintara {

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);

    bool keepOpen = false;

    // One tick of timer_; the timer calls it, tests may call it themselves.
    void tick();
    QTimer* timer() const { return timer_; }
    QPushButton* okButton() const { return okButton_; }
    QLabel* versionLabel() const { return versionLabel_; }
    QLabel* noticeLabel() const { return noticeLabel_; }
    QLabel* flag(int i) const { return i == 0 ? flag1 : flag2; }
    int ticks() const { return ticks_; }

    // Shows the splash (OK hidden) or the About box (OK shown) modally.
    int exec() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void formLoad();

    QLabel* logo = nullptr;
    QLabel* versionLabel_ = nullptr;
    QFrame* descriptionFrame = nullptr;
    QLabel* descriptionLabel = nullptr;
    QLabel* noticeLabel_ = nullptr;
    QLabel* flag1 = nullptr;
    QLabel* flag2 = nullptr;
    QList<QFrame*> shapes_;
    QPushButton* okButton_ = nullptr;
    QTimer* timer_ = nullptr;
    int ticks_ = 0;
    bool loaded_ = false;
};

} // namespace tintara

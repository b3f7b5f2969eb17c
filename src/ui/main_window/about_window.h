#pragma once
// The splash and About window. As a splash it closes itself after 40 ticks of its 40 ms timer;
// with NotClose set it is the About box and stays until OK or the close box.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace tintara {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    bool NotClose = false;

    // One tick of Timer1; the timer calls it, tests may call it themselves.
    void tick();
    QTimer* timer() const { return Timer1; }
    QPushButton* okButton() const { return cmdOK; }
    QLabel* versionLabel() const { return Label1; }
    QLabel* noticeLabel() const { return Label2; }
    QLabel* flag(int i) const { return i == 0 ? Image2 : Image3; }
    int ticks() const { return ticks_; }

    // Shows the splash (OK hidden) or the About box (OK shown) modally.
    int exec() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void formLoad();

    QLabel* Picture2 = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* fraAbout = nullptr;
    QLabel* lblAbout = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QList<QFrame*> shapes_;
    QPushButton* cmdOK = nullptr;
    QTimer* Timer1 = nullptr;
    int ticks_ = 0;
    bool loaded_ = false;
};

} // namespace tintara

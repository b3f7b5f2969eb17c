#pragma once
// The grey picker of the detection window: seventeen grey cells and a slider. Shown modally; a
// choice leaves TypAkce 1 and the colour in SelColor, the exit buttons TypAkce 0.
#include "core/base/numbers.h"

#include <QDialog>
#include <array>

class QLabel;
class QSlider;
class QToolButton;

namespace tintara {

class frmAutoPalett : public QDialog {
    Q_OBJECT
public:
    explicit frmAutoPalett(QWidget* parent = nullptr);

    ColorValue SelColor = 0;
    int TypAkce = 0;

    // Places the window and shows SelColor; showing the window does it as well.
    void prepare();

    void cellClick(int cell);
    void cellDoubleClick(int cell);
    void sliderMoved(int value);
    void cmdOK_Click();
    void cmdExit_Click();
    // The cell the frame stands on, -1 when hidden.
    int framedCell() const { return framed_; }

    std::array<QLabel*, 17> lblEtal{};
    QSlider* hsbDiameter = nullptr;
    QLabel* lblColor = nullptr;
    QToolButton* cmdOK = nullptr;
    QToolButton* cmdExit = nullptr;
    QToolButton* cmdMin = nullptr;
    QToolButton* cmdQuit = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void frameCell(int cell);
    void setSliderQuietly(int value);

    int framed_ = -1;
    bool prepared_ = false;
};

} // namespace tintara

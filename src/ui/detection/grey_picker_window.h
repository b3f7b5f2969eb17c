#pragma once
// The grey picker of the detection window: seventeen grey cells and a slider. Shown modally; a
// choice leaves accepted 1 and the colour in chosenColour, the exit buttons accepted 0.
#include "core/base/numbers.h"

#include <QDialog>
#include <array>

class QLabel;
class QSlider;
class QToolButton;

namespace tintara {

class GreyPickerWindow : public QDialog {
    Q_OBJECT
public:
    explicit GreyPickerWindow(QWidget* parent = nullptr);

    ColorValue chosenColour = 0;
    int accepted = 0;

    // Places the window and shows chosenColour; showing the window does it as well.
    void prepare();

    void cellClick(int cell);
    void cellDoubleClick(int cell);
    void sliderMoved(int value);
    void onOk();
    void onExit();
    // The cell the frame stands on, -1 when hidden.
    int framedCell() const { return framed_; }

    std::array<QLabel*, 17> greyCells{};
    QSlider* greySlider = nullptr;
    QLabel* colourNumberLabel = nullptr;
    QToolButton* okButton = nullptr;
    QToolButton* exitButton = nullptr;
    QToolButton* minimiseButton = nullptr;
    QToolButton* closeButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void frameCell(int cell);
    void setSliderQuietly(int value);
    void showColour(ColorValue colour);

    int framed_ = -1;
    ColorValue shownColour_ = 0; // the colour on view, the one OK takes
    bool prepared_ = false;
};

} // namespace tintara

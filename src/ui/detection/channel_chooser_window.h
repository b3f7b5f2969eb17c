#pragma once
// The channel chooser of the detection window: none, red, green or blue; OK shows the detection
// window's picture unadjusted with that channel in all three channels. Stays open until closed.
#include "ui/base/tool_window.h"

#include <QPointer>
#include <array>

class QLabel;
class QRadioButton;
class QToolButton;

namespace tintara {

class frmAutoDetect;

class frmAutoShColor : public ToolWindow {
    Q_OBJECT
public:
    explicit frmAutoShColor(frmAutoDetect* myForm, QWidget* parent = nullptr);

    QPointer<frmAutoDetect> MyForm;
    int TypAkceSelect = 0;

    void selectOption(int i);
    void cmdOK_Click();
    void cmdExit_Click();

    std::array<QRadioButton*, 4> opbTypColor{};
    std::array<QLabel*, 4> lblR{};
    QToolButton* cmdOK = nullptr;
    QToolButton* cmdExit = nullptr;

protected:
    void placeWindow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool selecting_ = false;
};

} // namespace tintara

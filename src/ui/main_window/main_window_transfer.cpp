#include "ui/main_window/main_window.h"
#include "ui/base/picture_box.h"
#include "core/program/app_state.h"
#include "io/program/program_services.h"

namespace tintara {

int MainWindow::AddDetectedTarget(int x, int y)
{
    editor_->AddTarget(x, y);
    pictureBox_->update();
    editor_->SampleTargetColour(analysisState().TargetSlots, true);
    strip_.setEnabled(1, true);
    strip_.setEnabled(3, true);
    applyStrip();
    return analysisState().TargetSlots;
}

void MainWindow::EndTargetTransfer()
{
    setCommandValue(2, 1);
    strip_.setMode(2);
    editor_->mode = 2;
}

} // namespace tintara

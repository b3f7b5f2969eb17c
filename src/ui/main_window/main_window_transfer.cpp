#include "ui/main_window/main_window.h"
#include "ui/base/picture_box.h"
#include "core/program/app_state.h"
#include "io/program/program_services.h"

namespace tintara {

int frmLumiview::AddDetectedTarget(int x, int y)
{
    editor_->AddCalculate(x, y);
    picMain_->update();
    editor_->GetPrumerRGB_WriteSquare(analysisState().TargetSlots, true);
    strip_.setEnabled(1, true);
    strip_.setEnabled(3, true);
    applyStrip();
    return analysisState().TargetSlots;
}

void frmLumiview::EndTargetTransfer()
{
    setCommandValue(2, 1);
    strip_.setMode(2);
    editor_->mode = 2;
}

} // namespace tintara

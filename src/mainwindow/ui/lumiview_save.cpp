#include "mainwindow/io/picture_saver.h"
#include "mainwindow/ui/frmLumiview.h"
#include "mainwindow/ui/picture_box.h"
#include "shell/ui/modKillProc.h"

namespace tintara {

void frmLumiview::SaveWorkFile(int kind)
{
    if (displayedPicture().isNull())
        return;
    PictureSaver::Hooks saveHooks;
    saveHooks.minimiseZoomWindow = [] { ShowWindowByKey("frmZoom", kSwMinimize); };
    PictureSaver saver(saveHooks);
    saver.SaveWorkFile(kind, displayedPicture(), editor_->table(), editor_->marks());
    picMain_->update();
}

} // namespace tintara

#include "io/result_picture/picture_saver.h"
#include "ui/main_window/main_window.h"
#include "ui/base/picture_box.h"
#include "ui/base/window_registry.h"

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

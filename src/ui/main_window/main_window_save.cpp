#include "io/result_picture/picture_saver.h"
#include "ui/main_window/main_window.h"
#include "ui/base/picture_box.h"
#include "ui/base/window_registry.h"

namespace tintara {

void MainWindow::SaveWorkFile(int kind)
{
    if (hooks.showPictureAsItIs)
        hooks.showPictureAsItIs();
    if (pictureBox_->image().isNull())
        return;
    PictureSaver::Hooks saveHooks;
    saveHooks.minimiseZoomWindow = [] { ShowWindowByKey("frmZoom", kSwMinimize); };
    // A slide field is no file of its own: its result is proposed where results went last.
    saveHooks.picturePath = [this] { return pictureName_.empty() ? workingFile : std::string(); };
    saveHooks.stainLegend = hooks.stainLegend;
    PictureSaver saver(saveHooks);
    // The results are drawn where the targets stand: on the picture at full size. A plain picture
    // is saved as shown.
    const bool asShown = kind == kSavePlain || (viewScaleX() == 1.0 && viewScaleY() == 1.0);
    saver.SaveWorkFile(kind, asShown ? displayedPicture() : analysedPicture(), editor_->table(), editor_->marks());
    pictureBox_->update();
}

} // namespace tintara

#include "ui/base/stain_session.h"

namespace tintara {

bool StainSession::setSetup(const StainSetup& setup, std::string& error)
{
    if (!CheckStainSetup(setup, error))
        return false;
    if (!(setup == setup_)) {
        setup_ = setup;
        emit setupChanged();
    }
    return true;
}

StainSession& stainSession()
{
    static StainSession session;
    return session;
}

PictureView ViewOfImage(const QImage& image)
{
    PictureView view;
    if (image.isNull() || (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32))
        return view;
    view.topRow = image.constBits();
    view.rowStride = image.bytesPerLine();
    view.pixelStride = 4;
    view.width = image.width();
    view.height = image.height();
    return view;
}

} // namespace tintara

#include "ui/stain/stain_view.h"

#include "core/stain/stain_picture.h"
#include "ui/base/picture_box.h"
#include "ui/base/stain_session.h"
#include "ui/main_window/main_window.h"

#include <cstring>

namespace tintara {

StainView::StainView(MainWindow& main, QObject* parent) : QObject(parent), main_(&main) {}

bool StainView::shown() const
{
    return main_ && row_ >= 0 && !main_->pictureBox()->image().isNull() && main_->pictureBox()->image().cacheKey() == drawnKey_;
}

bool StainView::show(int row, std::string& error)
{
    if (!main_ || !main_->pictureLoaded() || main_->pictureBox()->image().isNull()) {
        error = "Open a picture first.";
        return false;
    }
    restore();
    const QImage before = main_->pictureBox()->image();
    const QImage source = before.convertToFormat(QImage::Format_RGB32);
    // The white belongs to the slide, so it is taken from the picture at full size whatever the zoom.
    StainSetup setup = stainSession().setup();
    setup.white = WhiteFor(ViewOfImage(main_->analysedPicture()), setup);
    setup.estimateWhite = false;
    std::vector<uint32_t> argb;
    if (!DrawStainOnly(ViewOfImage(source), setup, row, argb, error))
        return false;
    QImage drawn(source.width(), source.height(), QImage::Format_RGB32);
    for (int y = 0; y < drawn.height(); ++y)
        std::memcpy(drawn.scanLine(y), argb.data() + static_cast<size_t>(y) * static_cast<size_t>(drawn.width()),
                    static_cast<size_t>(drawn.width()) * sizeof(uint32_t));
    saved_ = before;
    row_ = row;
    main_->pictureBox()->setImage(drawn);
    drawnKey_ = main_->pictureBox()->image().cacheKey();
    emit changed();
    return true;
}

void StainView::restore()
{
    if (shown())
        main_->pictureBox()->setImage(saved_);
    saved_ = QImage();
    row_ = -1;
    drawnKey_ = 0;
    emit changed();
}

} // namespace tintara

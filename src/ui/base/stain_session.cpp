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

void StainSession::setNuclei(std::shared_ptr<const NucleiMeasurement> nuclei, qint64 pictureKey)
{
    nuclei_ = std::move(nuclei);
    nucleiPicture_ = nuclei_ ? pictureKey : 0;
    emit nucleiChanged();
}

void StainSession::setTargetTiers(std::vector<int> targetSlots, std::vector<int> tiers)
{
    if (targetSlots == tierSlots_ && tiers == tiers_)
        return;
    tierSlots_ = std::move(targetSlots);
    tiers_ = std::move(tiers);
    emit targetTiersChanged();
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

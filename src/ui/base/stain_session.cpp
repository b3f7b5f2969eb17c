#include "ui/base/stain_session.h"

namespace tintara {

bool StainSession::setSetup(const StainSetup& setup, std::string& error)
{
    if (!CheckStainSetup(setup, error))
        return false;
    if (!(setup == setup_)) {
        setup_ = setup;
        const bool nucleiMeasured = measureNucleiAgain();
        emit setupChanged();
        if (nucleiMeasured)
            emit nucleiChanged();
    }
    return true;
}

bool StainSession::measureNucleiAgain()
{
    if (!nuclei_ || !picture)
        return false;
    const QImage shown = picture();
    if (shown.isNull() || shown.cacheKey() != nucleiPicture_)
        return false;
    // The nuclei found stay found: measured again with the setup now in use, as the auto-detect
    // window's Find would, so their tiers follow the new thresholds without a Find.
    const QImage pixels = shown.convertToFormat(QImage::Format_RGB32);
    auto measured = std::make_shared<NucleiMeasurement>(MeasureNuclei(ViewOfImage(pixels), setup_));
    // The corrections name nuclei by their place in the list: they stay while the same nuclei are found.
    if (measured->ok && nuclei_->nuclei.size() == measured->nuclei.size()) {
        nuclei_ = std::move(measured);
    } else if (measured->ok) {
        nuclei_ = std::move(measured);
        edits_.clear();
    } else {
        nuclei_.reset();
        nucleiPicture_ = 0;
        edits_.clear();
    }
    applyEdits();
    return true;
}

void StainSession::setNuclei(std::shared_ptr<const NucleiMeasurement> nuclei, qint64 pictureKey)
{
    nuclei_ = std::move(nuclei);
    nucleiPicture_ = nuclei_ ? pictureKey : 0;
    edits_.clear();
    applyEdits();
    emit nucleiChanged();
}

void StainSession::setNucleusEdits(NucleusEdits edits)
{
    edits_ = std::move(edits);
    applyEdits();
    emit nucleiChanged();
}

void StainSession::applyEdits()
{
    if (!nuclei_ || edits_.empty())
        edited_.reset();
    else
        edited_ = std::make_shared<const NucleiMeasurement>(ApplyNucleusEdits(*nuclei_, edits_));
}

StainSession& stainSession()
{
    static StainSession session;
    return session;
}


} // namespace tintara

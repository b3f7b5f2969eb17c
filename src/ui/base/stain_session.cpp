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


} // namespace tintara

#pragma once
// The stain setup the program measures with, shared by the Stains window, the picture's stain
// view, the auto-detect window's hematoxylin method and the Calculate window's Stain tab: one
// window sets it, the others hear that it changed. It also reaches the picture the targets stand
// on, for the windows that cannot see the main window.
#include "core/stain/nucleus_edits.h"
#include "core/stain/stain_measurement.h"
#include "io/picture/image_pixels.h"
#include "io/program/program_services.h"

#include <QImage>
#include <QObject>
#include <functional>
#include <memory>

namespace tintara {

class StainSession : public QObject {
    Q_OBJECT
public:
    const StainSetup& setup() const { return setup_; }
    // Takes a setup the core accepts (CheckStainSetup); false with the reason otherwise, and the
    // setup in use stays as it was. Nuclei found on the picture on view are measured again with
    // the new setup (nucleiChanged follows setupChanged).
    bool setSetup(const StainSetup& setup, std::string& error);

    // The analysed picture at full size (a null image when none is open); set by the main window's side.
    std::function<QImage()> picture;
    // Its pixel size, as its file records it (micrometres per pixel; 0 when it records none): the
    // nucleus sizes in micrometres follow it.
    double micronsPerPixel = 0;

    // The nuclei the auto-detect window last found on the hematoxylin channel, and the picture
    // (its cache key) they were found on; null when none were. nuclei() gives them with the user's
    // corrections applied (what every score counts), foundNuclei() as found. New nuclei found
    // drop the corrections.
    void setNuclei(std::shared_ptr<const NucleiMeasurement> nuclei, qint64 pictureKey);
    std::shared_ptr<const NucleiMeasurement> nuclei() const { return edited_ ? edited_ : nuclei_; }
    std::shared_ptr<const NucleiMeasurement> foundNuclei() const { return nuclei_; }
    // The corrections made while reviewing the nuclei; nucleiChanged follows a change.
    const NucleusEdits& nucleusEdits() const { return edits_; }
    void setNucleusEdits(NucleusEdits edits);
    qint64 nucleiPicture() const { return nucleiPicture_; }

    // The tiers of the targets last scored (target slots and their tiers, in one order), which the
    // picture's marks are coloured by, and the legend lines of their scores for the annotated
    // picture: the program's session keeps them, and drops them with the targets they describe.
    const std::vector<int>& tierSlots() const { return programSession().targetStains().targetSlots; }
    const std::vector<int>& tiers() const { return programSession().targetStains().tiers; }
    const std::vector<std::string>& legendLines() const { return programSession().targetStains().legendLines; }

signals:
    void setupChanged();
    void nucleiChanged();

private:
    // Measures the nuclei found on the picture on view again; false when there were none.
    bool measureNucleiAgain();

    StainSetup setup_;
    void applyEdits();

    std::shared_ptr<const NucleiMeasurement> nuclei_;
    std::shared_ptr<const NucleiMeasurement> edited_;
    NucleusEdits edits_;
    qint64 nucleiPicture_ = 0;
};

StainSession& stainSession();

} // namespace tintara

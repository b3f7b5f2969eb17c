#pragma once
// The stain setup the program measures with, shared by the Stains window, the picture's stain
// view, the auto-detect window's hematoxylin method and the Calculate window's Stain tab: one
// window sets it, the others hear that it changed. It also reaches the picture the targets stand
// on, for the windows that cannot see the main window.
#include "core/stain/stain_measurement.h"

#include <QImage>
#include <QObject>
#include <functional>

namespace tintara {

class StainSession : public QObject {
    Q_OBJECT
public:
    const StainSetup& setup() const { return setup_; }
    // Takes a setup the core accepts (CheckStainSetup); false with the reason otherwise, and the
    // setup in use stays as it was.
    bool setSetup(const StainSetup& setup, std::string& error);

    // The analysed picture at full size (a null image when none is open); set by the main window's side.
    std::function<QImage()> picture;

signals:
    void setupChanged();

private:
    StainSetup setup_;
};

StainSession& stainSession();

// A view of a 32-bit image's pixels (blue, green, red, alpha), without a copy; empty for a null image.
PictureView ViewOfImage(const QImage& image);

} // namespace tintara

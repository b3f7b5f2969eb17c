#pragma once
// The auto-detect window's hematoxylin method: nuclei found on the hematoxylin channel of the
// picture by colour deconvolution (with the Stains window's stain set and white), their outlines
// drawn over the detection picture, and Transfer making the first of them targets. Its settings
// are the nucleus segmentation's; they travel with the stain setup, so Save in the Stains window
// keeps them too.
#include "core/stain/stain_measurement.h"

#include <QGroupBox>
#include <QImage>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tintara {

class MainWindow;

class HematoxylinPanel : public QGroupBox {
    Q_OBJECT
public:
    // canvas: the detection picture the outlines are drawn over, which shows `region` scaled to
    // its own size.
    HematoxylinPanel(MainWindow* main, QWidget* canvas, QWidget* parent = nullptr);
    ~HematoxylinPanel() override;

    // The part of the main picture (full-size pixels) the detection window examines; the whole
    // picture when unset or empty.
    std::function<QRect()> region;

    // The settings the fields describe; false with the reason.
    bool readSettings(NucleusSettings& settings, std::string& error) const;
    void showSettings(const NucleusSettings& settings);
    // Finds and measures the nuclei of the region; their outlines appear over the canvas.
    bool findNuclei();
    // The first nuclei become targets of the main picture (as many as it takes); returns how many.
    int transferNuclei();
    const NucleiMeasurement* measurement() const { return measurement_.get(); }
    const QImage& outlines() const { return outlines_; }

    // Background radius, smoothing, threshold ("otsu" or an OD), marker distance, least and largest
    // area, least mean hematoxylin, cell growth.
    std::array<QLineEdit*, 8> settingEdit{};
    std::array<QLabel*, 8> settingLabel{}; // the fields' names with their unit (micrometres or pixels)
    QToolButton* settingsButton = nullptr;
    QWidget* settingsBox = nullptr;
    QPushButton* findButton = nullptr;
    QPushButton* transferButton = nullptr;
    QLabel* resultLabel = nullptr;

private:
    class Overlay;
    void tell(const QString& text, bool refused);
    // Shows the nuclei found (their outlines and what they score) and keeps them for Transfer.
    void showFound(std::shared_ptr<const NucleiMeasurement> measurement);
    // The picture's nuclei were measured again (another stain setup): they are the ones shown.
    void adoptSessionNuclei();

    QPointer<MainWindow> main_;
    std::shared_ptr<const NucleiMeasurement> measurement_;
    QImage outlines_; // region-sized, the nuclei's edges opaque, the rest clear
    Overlay* overlay_ = nullptr;
};

} // namespace tintara

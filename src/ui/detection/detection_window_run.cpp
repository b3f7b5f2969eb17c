// The detection runs of the detection window and the transfer of their results.
#include "core/detection/detection_window_rules.h"
#include "core/detection/transfer_results.h"
#include "core/analysis/analysis_session.h"
#include "ui/detection/detection_window_host.h"
#include "ui/detection/detection_canvas.h"
#include "ui/main_window/main_window.h"
#include "core/program/app_state.h"
#include "core/base/window_keys.h"
#include "core/base/notices.h"
#include "io/program/program_services.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>

namespace tintara {

void DetectionWindow::Host::processEvents()
{
    if (window_.pumpEvents)
        window_.pumpEvents();
    else
        QCoreApplication::processEvents();
}

bool DetectionWindow::Host::mainWindowMinimised() const { return window_.main_ && window_.main_->isMinimized(); }

void DetectionWindow::Host::setBusyPointer(bool busy)
{
    if (busy)
        window_.setCursor(Qt::WaitCursor);
    else
        window_.unsetCursor();
}

void DetectionWindow::Host::refreshPicture() { window_.canvas->clearDots(); }

void DetectionWindow::Host::enableStopButton() { window_.commandButtons[1]->setEnabled(true); }

void DetectionWindow::Host::drawDot(int x, int y, ColorValue colour) { window_.drawFoundDot(x, y, colour); }

void DetectionWindow::drawFoundDot(int x, int y, ColorValue colour) { canvas->addDot(x, y, colour); }

void DetectionWindow::Host::placeMarker(int number, int x, int y) { window_.placeFoundMarker(number, x, y); }

void DetectionWindow::placeFoundMarker(int number, int x, int y) { canvas->addMarker(number, x, y); }

void DetectionWindow::Host::removeMarkers() { window_.canvas->clearMarkers(); }

void DetectionWindow::Host::showNotice(const std::string& prompt) { ShowNotice(prompt, kMsgInformation, 4000); }

void DetectionWindow::Host::setProgressValue(double value) { window_.showProgress(value); }

void DetectionWindow::showProgress(double value) { progressBar->setValue(static_cast<int>(value)); }

void DetectionWindow::Host::setProgressText(const std::string& text)
{
    window_.panels_[1]->setText(QString::fromStdString(text));
}

void DetectionWindow::setCommandEnabling(DetectionMoment moment)
{
    const CommandEnabling e = CommandEnablingAt(moment);
    for (int i : e.enabled)
        commandButtons[static_cast<size_t>(i)]->setEnabled(true);
    for (int i : e.disabled)
        commandButtons[static_cast<size_t>(i)]->setEnabled(false);
    if (e.slidersChanged) {
        contrastBar->setEnabled(e.slidersEnabled);
        brightnessBar->setEnabled(e.slidersEnabled);
    }
}

void DetectionWindow::detectionEnded()
{
    setCommandEnabling(DetectionMoment::AfterRun);
    if (!Results().empty())
        return;
    commandButtons[12]->setEnabled(false);
    if (!stopAsked_)
        ShowNotice(kNothingDetected, kMsgInformation, 4000);
}

void DetectionWindow::StartDetection()
{
    if (detector_->Busy())
        return;
    DetectionSettings& s = detector_->settings;
    s.etalon0 = etalon_[0];
    s.etalon1 = etalon_[1];
    s.step = stepSlider->value();
    s.radius0 = static_cast<int>(leadingInteger(radiusBoxes[0]->text().toStdString()));
    s.radius1 = static_cast<int>(leadingInteger(radiusBoxes[1]->text().toStdString()));
    s.count0 = pixelCounts[0];
    s.count1 = pixelCounts[1];
    s.reduction = reduce16_ || reduceBW_ || reduceHalftone_;
    s.debugging = debugBox->isChecked();
    running_ = true;
    stopAsked_ = false;
    detector_->StartDetection();
    running_ = false;
    if (closeAfterRun_)
        close();
}

void DetectionWindow::ClearDetection() { detector_->ClearDetection(); }

void DetectionWindow::TransferResults()
{
    if (!main_)
        return;
    TransferMapping mapping;
    mapping.areaKind = areaKind;
    // Targets stand on the picture at full size, whatever zoom shows it.
    mapping.mainWidth = main_->analysedPicture().width();
    mapping.mainHeight = main_->analysedPicture().height();
    mapping.autoWidth = main_->detectionPictureSize().width();
    mapping.autoHeight = main_->detectionPictureSize().height();
    mapping.areaLeft = areaLeft;
    mapping.areaTop = areaTop;
    // The session adds them as one change of the targets, undone as one, up to the last slot;
    // the main window hears of it.
    std::vector<AnalysisSession::Point> points;
    tintara::TransferResults(Results(), mapping, [&points](int x, int y) {
        points.push_back({static_cast<double>(x), static_cast<double>(y)});
        return 0;
    });
    programSession().addTargets(points);
    if (session_.state().SortMethod != 0)
        programSession().requestUnsort(false);
}

} // namespace tintara

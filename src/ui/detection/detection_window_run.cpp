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

void frmAutoDetect::Host::processEvents()
{
    if (window_.pumpEvents)
        window_.pumpEvents();
    else
        QCoreApplication::processEvents();
}

bool frmAutoDetect::Host::mainWindowMinimised() const { return window_.main_ && window_.main_->isMinimized(); }

void frmAutoDetect::Host::setBusyPointer(bool busy)
{
    if (busy)
        window_.setCursor(Qt::WaitCursor);
    else
        window_.unsetCursor();
}

void frmAutoDetect::Host::refreshPicture() { window_.picTest->clearDots(); }

void frmAutoDetect::Host::enableStopButton() { window_.chkCommand[1]->setEnabled(true); }

void frmAutoDetect::Host::drawDot(int x, int y, ColorValue colour) { window_.picTest->addDot(x, y, colour); }

void frmAutoDetect::Host::placeMarker(int number, int x, int y) { window_.picTest->addMarker(number, x, y); }

void frmAutoDetect::Host::removeMarkers() { window_.picTest->clearMarkers(); }

void frmAutoDetect::Host::showNotice(const std::string& prompt) { ShowNotice(prompt, kMsgInformation, 4000); }

void frmAutoDetect::Host::setProgressValue(double value) { window_.ProgressBar->setValue(static_cast<int>(value)); }

void frmAutoDetect::Host::setProgressText(const std::string& text)
{
    window_.panels_[1]->setText(QString::fromStdString(text));
}

void frmAutoDetect::setCommandEnabling(DetectionMoment moment)
{
    const CommandEnabling e = CommandEnablingAt(moment);
    for (int i : e.enabled)
        chkCommand[static_cast<size_t>(i)]->setEnabled(true);
    for (int i : e.disabled)
        chkCommand[static_cast<size_t>(i)]->setEnabled(false);
    if (e.slidersChanged) {
        hscContrast->setEnabled(e.slidersEnabled);
        hscBrightness->setEnabled(e.slidersEnabled);
    }
}

void frmAutoDetect::detectionEnded()
{
    setCommandEnabling(DetectionMoment::AfterRun);
    if (!Results().empty())
        return;
    chkCommand[12]->setEnabled(false);
    if (!stopAsked_)
        ShowNotice(kNothingDetected, kMsgInformation, 4000);
}

void frmAutoDetect::StartDetection()
{
    if (detector_->Busy())
        return;
    DetectionSettings& s = detector_->settings;
    s.etalon0 = etalon_[0];
    s.etalon1 = etalon_[1];
    s.step = VScroll2->value();
    s.radius0 = static_cast<int>(leadingInteger(lblSize[0]->text().toStdString()));
    s.radius1 = static_cast<int>(leadingInteger(lblSize[1]->text().toStdString()));
    s.count0 = static_cast<int>(leadingInteger(lblSizeMain[0]->text().toStdString()));
    s.count1 = static_cast<int>(leadingInteger(lblSizeMain[1]->text().toStdString()));
    s.reduction = reduce16_ || reduceBW_ || reduceHalftone_;
    s.debugging = Check1->isChecked();
    running_ = true;
    stopAsked_ = false;
    detector_->StartDetection();
    running_ = false;
    if (closeAfterRun_)
        close();
}

void frmAutoDetect::ClearDetection() { detector_->ClearDetection(); }

void frmAutoDetect::TransferResults()
{
    if (!main_)
        return;
    TransferMapping mapping;
    mapping.typType = TypType;
    // Targets stand on the picture at full size, whatever zoom shows it.
    mapping.mainWidth = main_->analysedPicture().width();
    mapping.mainHeight = main_->analysedPicture().height();
    mapping.autoWidth = main_->picAutoSize().width();
    mapping.autoHeight = main_->picAutoSize().height();
    mapping.koefWidth = KoefWidth;
    mapping.koefHeight = KoefHeight;
    QPointer<frmLumiview> main = main_;
    // Every target transferred is one change of the targets, undone as one.
    TargetEditor::Step step(main_->targets());
    tintara::TransferResults(Results(), mapping, [main](int x, int y) {
        return main ? main->AddDetectedTarget(x, y) : kMaxTargets;
    });
    if (!main)
        return;
    main->EndTargetTransfer();
    if (session_.state().SortMethod != 0)
        programSession().requestUnsort(false);
}

} // namespace tintara

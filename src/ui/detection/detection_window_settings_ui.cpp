// Applying, reloading, adjusting and storing the detection window's settings, and its setup files.
#include "core/picture/progress.h"
#include "io/picture/pixel_buffer_image.h"
#include "io/picture/picture_file.h"
#include "core/analysis/analysis_session.h"
#include "core/colour/sort_methods.h"
#include "ui/detection/detection_window_host.h"
#include "ui/detection/detection_canvas.h"
#include "ui/detection/channel_chooser_window.h"
#include "ui/main_window/main_window.h"
#include "core/program/app_state.h"
#include "core/base/settings_store.h"
#include "core/base/window_keys.h"
#include "core/base/notices.h"
#include "core/program/setup_file_rules.h"
#include "ui/dialogs/setup_file_dialog.h"
#include "ui/base/modal_runner.h"
#include "io/program/program_services.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <stdexcept>

namespace tintara {

namespace {

// The error a control reports for a value it cannot take.
constexpr long kErrInvalidPropertyValue = 380;

// The caption of the tab of the method last chosen: its setups live in that method's folder.
std::string chosenMethodCaption(const AnalysisSession& session)
{
    return sortMethodInfo(session.chosenMethod()).caption;
}

// Checks "Remember last setting" for the length of a scope and puts it back afterwards.
class RememberForAMoment {
public:
    explicit RememberForAMoment(QCheckBox* box) : box_(box), was_(box->isChecked()) { box_->setChecked(true); }
    ~RememberForAMoment() { box_->setChecked(was_); }
    RememberForAMoment(const RememberForAMoment&) = delete;
    RememberForAMoment& operator=(const RememberForAMoment&) = delete;

private:
    QCheckBox* box_;
    bool was_;
};

} // namespace

bool DetectionWindow::remembering() const { return rememberBox->isChecked(); }

void DetectionWindow::storeIfRemembering(const char* key, const std::string& value)
{
    if (remembering())
        settings().setDia(key, value);
}

void DetectionWindow::onRememberToggled() { settings().setDia("cdSaveAutoSetting", rememberBox->isChecked() ? "1" : "0"); }

AutoDetectSettings DetectionWindow::currentSettings() const
{
    AutoDetectSettings s;
    s.remembering = remembering();
    s.contrastSlider = contrastBar->value();
    s.brightnessSlider = brightnessBar->value();
    s.greyScale = grey_;
    s.reduce16 = reduce16_;
    s.reduceBlackWhite = reduceBW_;
    s.reduceHalftone = reduceHalftone_;
    s.step = stepSlider->value();
    s.radiusMin = static_cast<int>(leadingInteger(radiusBoxes[0]->text().toStdString()));
    s.radiusMax = static_cast<int>(leadingInteger(radiusBoxes[1]->text().toStdString()));
    s.etalon0 = etalon_[0];
    s.etalon1 = etalon_[1];
    return s;
}

void DetectionWindow::ApplyStoredSettings()
{
    try {
        rememberBox->setChecked(ReadRememberFlag(settings()));
        ReloadPicture(remembering());
        const AutoDetectSettings s = ResolveAutoDetectSettings(settings(), remembering());
        grey_ = s.greyScale;
        setReductionFlags(s.reduce16, s.reduceBlackWhite, s.reduceHalftone);
        if (grey_ || reduce16_ || reduceBW_ || reduceHalftone_) {
            // The same preparation the command-line detection makes from these settings.
            PrepareDetectionPicture(source_, currentSettings(), display_, host_.get());
            showDisplay();
            setProgress(0, IdleProgressText());
        }
        setCommandEnabling(DetectionMoment::AfterClear);

        auto fits = [](const QSlider* slider, int value, const char* what) {
            if (value < slider->minimum() || value > slider->maximum())
                throw std::out_of_range(std::string("Invalid property value: ") + what + " " + std::to_string(value));
        };
        fits(stepSlider, s.step, "step");
        stepSlider->setValue(s.step);
        stepLabel->setText(QString::number(s.step));
        radiusBoxes[1]->setText(QString::number(s.radiusMax));
        radiusBoxes[0]->setText(QString::number(s.radiusMin));
        fits(diameterSliders[1], s.radiusMax, "Max radius");
        diameterSliders[1]->setValue(s.radiusMax);
        fits(diameterSliders[0], s.radiusMin, "Min radius");
        diameterSliders[0]->setValue(s.radiusMin);
        if (s.radiusMax < s.radiusMin)
            throw std::out_of_range("Invalid property value: Max radius " + std::to_string(s.radiusMax) +
                                    " below Min radius " + std::to_string(s.radiusMin));
        etalon_[0] = s.etalon0;
        etalon_[1] = s.etalon1;
        showEtalon(0);
        showEtalon(1);
        ComputePixelCounts(s.step, 1);
    } catch (const std::exception& e) {
        ReportError(kAutoDetectName, "SetAllCommand", kErrInvalidPropertyValue, e.what());
        unloadChannelChooser();
    }
}

void DetectionWindow::ReloadPicture(bool restoreSliders)
{
    if (detector_->Busy())
        return;
    detector_->SetBusy(true);
    setReductionFlags(false, false, false);
    setCursor(Qt::WaitCursor);
    const PictureReadResult r = ReadPictureFile(QString::fromStdString(sourceFile));
    // Every pixel of the display is copied from the source at once: not zero-filled first.
    if (!r.ok() || !BufferFromImage(r.image, source_) || !display_.CreateUnfilled(source_.Width(), source_.Height())) {
        detector_->SetBusy(false);
        unsetCursor();
        ReportError(kAutoDetectName, "ReloadPicture", r.ok() ? kErrOutOfMemory : r.errorNumber ? r.errorNumber : kErrFileNotFound,
                    r.ok() ? "Not enough memory for the picture." : r.error.toStdString());
        return;
    }
    display_.CopyFrom(source_);
    pictureWidth = source_.Width();
    pictureHeight = source_.Height();

    const AutoDetectSettings stored = ResolveAutoDetectSettings(settings(), restoreSliders);
    restoring_ = true;
    contrastBar->setValue(stored.contrastSlider);
    brightnessBar->setValue(stored.brightnessSlider);
    restoring_ = false;
    contrastMarked_ = true;
    brightnessMarked_ = true;
    ApplyAdjustments();

    detector_->SetBusy(false);
    showDisplay();
    LayOutPicture();
    ClearDetection();
    detector_->EmptyGroupList();
    unsetCursor();
}

void DetectionWindow::ApplyAdjustments()
{
    setCursor(Qt::WaitCursor);
    if (contrastMarked_) {
        contrastAmountLabel->setText(QString::fromStdString(ContrastLabel(contrastBar->value())));
        storeIfRemembering("cdContrastObject", std::to_string(contrastBar->value()));
    }
    if (brightnessMarked_) {
        brightnessAmountLabel->setText(QString::fromStdString(BrightnessLabel(brightnessBar->value())));
        storeIfRemembering("cdBrightnessObject", std::to_string(brightnessBar->value()));
    }
    AutoDetectSettings s = currentSettings();
    if (detector_->Busy()) {
        // A reduction does not run while another operation holds the window.
        s.reduce16 = s.reduceBlackWhite = s.reduceHalftone = false;
    }
    PrepareDetectionPicture(source_, s, display_, host_.get());
    setProgress(0, IdleProgressText());
    showDisplay();
    unsetCursor();
}

void DetectionWindow::contrastChanged()
{
    if (restoring_)
        return;
    contrastMarked_ = true;
    brightnessMarked_ = false;
    ApplyAdjustments();
}

void DetectionWindow::brightnessChanged()
{
    if (restoring_)
        return;
    brightnessMarked_ = true;
    contrastMarked_ = false;
    ApplyAdjustments();
}

void DetectionWindow::SaveAllSettings()
{
    if (remembering())
        StoreAutoDetectSettings(settings(), currentSettings());
}

void DetectionWindow::onSave()
{
    try {
        {
            RememberForAMoment remember(rememberBox);
            SaveAllSettings();
        }
        const std::string folder = AutoDetectSetupFolder(session_.state().paths.ProgramPath, chosenMethodCaption(session_));
        if (!EnsureFolder(folder))
            throw std::runtime_error("The folder " + folder + " cannot be created.");
        SetupFileDialog dialog(this);
        dialog.dialogMode = kSaveAutoDetect;
        dialog.setupPath = folder;
        dialog.prepare();
        runModal(dialog);
        activateWindow();
    } catch (const std::exception& e) {
        ReportError(kAutoDetectName, "cmdSave_Click", kErrPathNotFound, e.what());
    }
}

void DetectionWindow::onLoad()
{
    try {
        const std::string folder = AutoDetectSetupFolder(session_.state().paths.ProgramPath, chosenMethodCaption(session_));
        if (!EnsureFolder(folder))
            throw std::runtime_error("The folder " + folder + " cannot be created.");
        bool cancelled = true;
        {
            SetupFileDialog dialog(this);
            dialog.dialogMode = kOpenAutoDetect;
            dialog.setupPath = folder;
            dialog.prepare();
            runModal(dialog);
            cancelled = dialog.cancelledByUser;
        }
        if (cancelled)
            return;
        {
            RememberForAMoment remember(rememberBox);
            ApplyStoredSettings();
        }
        activateWindow();
    } catch (const std::exception& e) {
        ReportError(kAutoDetectName, "cmdLoad_Click", kErrPathNotFound, e.what());
    }
}

void DetectionWindow::onExit()
{
    if (!running_ && progressBar->value() == 0) {
        unloadChannelChooser();
        close();
        return;
    }
    setMainCaption(main_ ? main_->mainCaption().toStdString() : WindowCaption("objLumiview"));
    detector_->RequestStop();
    stopAsked_ = true;
    setProgress(0, IdleProgressText());
    ShowNotice(kProcessStopped, kMsgInformation, 4000);
}

} // namespace tintara

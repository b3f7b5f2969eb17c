// The detection window's command buttons, its picture box events and the etalon and size
// controls.
#include "core/targets/target_average_colour.h"
#include "core/colour/colour_math.h"
#include "core/picture/palette_reductions.h"
#include "core/picture/progress.h"
#include "io/picture/pixel_buffer_image.h"
#include "io/picture/picture_file.h"
#include "ui/detection/detection_window_host.h"
#include "ui/detection/detection_canvas.h"
#include "ui/detection/grey_picker_window.h"
#include "ui/detection/channel_chooser_window.h"
#include "ui/main_window/main_window.h"
#include "core/base/settings_store.h"
#include "core/base/window_keys.h"
#include "core/base/notices.h"
#include "ui/base/modal_runner.h"
#include "io/program/program_services.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

namespace tintara {

namespace {

QString colourCss(ColorValue c) { return QString("rgb(%1,%2,%3)").arg(redOf(c)).arg(greenOf(c)).arg(blueOf(c)); }

// The diameter the main window samples its targets with.
int samplingDiameter(const MainWindow* main) { return main ? main->diameter() : 12; }

} // namespace

void DetectionWindow::onCommandClicked(int index)
{
    if (commandBusy_)
        return;
    // During a run only the stop button is heard; anything else would pull the lists and the
    // picture from under the run.
    if (running_ && index != 1) {
        commandButtons[static_cast<size_t>(index)]->setChecked(false);
        return;
    }
    commandBusy_ = true;
    releaseOtherCommands(index);
    commandButtons[static_cast<size_t>(index)]->setChecked(true);
    canvas->setCursor(Qt::ArrowCursor);
    mouseMode_ = index;
    canvas->hideEtalonMarker();
    commandBusy_ = false;

    try {
        switch (index) {
        case 0:
            ReducePalette(0, 0);
            setReductionFlags(false, true, false);
            grey_ = false;
            SaveAllSettings();
            break;
        case 1:
            detector_->RequestStop();
            stopAsked_ = true;
            commandButtons[11]->setEnabled(true);
            break;
        case 2:
        case 9: {
            int& clicks = clickCount_[index == 2 ? 0 : 1];
            ++clicks;
            if (clicks % 2 == 0) {
                commandButtons[static_cast<size_t>(index)]->setChecked(false);
                canvas->setCursor(Qt::ArrowCursor);
            } else {
                canvas->setCursor(index == 2 ? Qt::CrossCursor : Qt::PointingHandCursor);
            }
            break;
        }
        case 3:
            PictureFilters::GrayScale(display_);
            showDisplay();
            setReductionFlags(false, false, false);
            grey_ = true;
            SaveAllSettings();
            break;
        case 4:
            ChooseGreyReference();
            break;
        case 5:
            grey_ = false;
            ReloadPicture(false);
            break;
        case 6:
            ReducePalette(1, 2);
            setReductionFlags(true, false, false);
            grey_ = false;
            SaveAllSettings();
            break;
        case 7:
            runFilter(PictureFilters::kSharpen);
            break;
        case 8:
            runFilter(PictureFilters::kSharpenMore);
            break;
        case 10:
            commandButtons[10]->setEnabled(false);
            detector_->EmptyGroupList();
            ClearDetection();
            break;
        case 11:
            detector_->EmptyGroupList();
            ClearDetection();
            commandButtons[1]->setEnabled(true);
            commandButtons[11]->setChecked(false);
            StartDetection();
            setMainCaption(main_ ? main_->mainCaption().toStdString() : WindowCaption("objLumiview"));
            break;
        case 12:
            if (!detector_->GroupListEmpty() &&
                notices().askYesNo(TransferQuestion(static_cast<int>(Results().size())), "Information"))
                TransferResults();
            break;
        case 13:
            ReducePalette(2, 0);
            setReductionFlags(false, false, true);
            grey_ = false;
            SaveAllSettings();
            break;
        case 14:
            runFilter(PictureFilters::kMinimum);
            break;
        case 15:
            runFilter(PictureFilters::kMaximum);
            break;
        case 16:
            runFilter(PictureFilters::kBlur);
            break;
        case 17:
            runFilter(PictureFilters::kBlurMore);
            break;
        case 18:
            openChannelChooser();
            canvas->update();
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        ReportError(kAutoDetectName, "chkCommand_Click", kErrInvalidProcedureCall, e.what());
    }
    if (index != 2 && index != 9 && commandButtons[static_cast<size_t>(index)])
        commandButtons[static_cast<size_t>(index)]->setChecked(false);
    canvas->hideLine();
}

void DetectionWindow::releaseOtherCommands(int index)
{
    for (int i = 0; i < kDetectionCommands; ++i)
        if (i != index)
            commandButtons[static_cast<size_t>(i)]->setChecked(false);
}

void DetectionWindow::setReductionFlags(bool r16, bool bw, bool halftone)
{
    reduce16_ = r16;
    reduceBW_ = bw;
    reduceHalftone_ = halftone;
}

void DetectionWindow::showDisplay() { canvas->setPicture(ImageFromBuffer(display_)); }

void DetectionWindow::runFilter(int filterType)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    engine_.FilterType(filterType);
    engine_.ProcessImage(source_, display_, host_.get());
    if (grey_)
        PictureFilters::GrayScale(display_);
    ApplyAdjustments();
    showDisplay();
    QApplication::restoreOverrideCursor();
}

void DetectionWindow::ReducePalette(int depth, int method)
{
    if (detector_->Busy())
        return;
    detector_->SetBusy(true);
    PaletteReduction save;
    save.ColourDepth(depth);
    save.ReductionMethod(method);
    save.Convert(display_, host_.get());
    showDisplay();
    setProgress(0, IdleProgressText());
    detector_->SetBusy(false);
}

void DetectionWindow::ComputePixelCounts(int step, int selected)
{
    const auto captions =
        CountCaptions(pixelCounts[0], pixelCounts[1]);
    minCountCaption->setText(QString::fromStdString(captions.first));
    maxCountCaption->setText(QString::fromStdString(captions.second));
    selectCount(selected);
    for (int i = 0; i < 2; ++i) {
        const int radius = static_cast<int>(leadingInteger(radiusBoxes[static_cast<size_t>(i)]->text().toStdString()));
        pixelCounts[static_cast<size_t>(i)] = PixelCount(radius, step);
        pixelCountLabels[static_cast<size_t>(i)]->setText(QString::number(pixelCounts[static_cast<size_t>(i)]));
        storeIfRemembering(i == 0 ? "cdSizeObject_Min" : "cdSizeObject", std::to_string(radius));
        QSlider* s = diameterSliders[static_cast<size_t>(i)];
        if (radius >= s->minimum() && radius <= s->maximum()) {
            // Moving the slider must not select its count for measuring.
            const QSignalBlocker quiet(s);
            s->setValue(radius);
        }
    }
}

void DetectionWindow::selectCount(int i)
{
    selectedCount_ = i;
    for (int k = 0; k < 2; ++k)
        pixelCountLabels[static_cast<size_t>(k)]->setStyleSheet(k == i ? "border: 1px solid magenta;" : "");
}

void DetectionWindow::onRadiusEdited(int i)
{
    QLineEdit* box = radiusBoxes[static_cast<size_t>(i)];
    const RadiusCheck check = ValidateRadiusText(box->text().toStdString());
    if (check.clamped) {
        box->setText(QString::number(check.value));
        ShowNotice(kRadiusNotice, kMsgInformation, 4000);
    }
    ComputePixelCounts(stepSlider->value(), i);
}

void DetectionWindow::setEtalon(int i, ColorValue colour)
{
    etalon_[static_cast<size_t>(i)] = colour;
    showEtalon(i);
    storeIfRemembering(i == 0 ? "cdColorMinObject" : "cdColorMaxObject", std::to_string(colour));
}

void DetectionWindow::showEtalon(int i)
{
    const ColorValue colour = etalon_[static_cast<size_t>(i)];
    const QString text = colourCss(ContrastTextColor(colour));
    const QString back = colourCss(colour);
    colourNumberLabel[static_cast<size_t>(i)]->setText(QString::number(colour));
    for (QLabel* label : {colourNumberLabel[static_cast<size_t>(i)], etalonCaptions[static_cast<size_t>(i)]})
        label->setStyleSheet(QString("color: %1; background-color: %2;").arg(text, back));
    etalonSwatches[static_cast<size_t>(i)]->setStyleSheet(
        QString("background-color: %1; border: %2;")
            .arg(back, i == selectedEtalon_ ? "2px solid red" : "1px solid black"));
}

void DetectionWindow::selectEtalon(int i)
{
    selectedEtalon_ = i;
    showEtalon(0);
    showEtalon(1);
}

void DetectionWindow::ChooseGreyReference()
{
    const int i = selectedEtalon_;
    GreyPickerWindow picker(this);
    picker.chosenColour = etalon_[static_cast<size_t>(i)];
    picker.prepare();
    runModal(picker);
    if (picker.accepted == 1)
        setEtalon(i, picker.chosenColour);
    const auto captions = EtalonCaptions(etalon_[0], etalon_[1]);
    etalonCaptions[0]->setText(QString::fromStdString(captions.first));
    etalonCaptions[1]->setText(QString::fromStdString(captions.second));
    storeIfRemembering("cdColorMinObject", std::to_string(etalon_[0]));
    storeIfRemembering("cdColorMaxObject", std::to_string(etalon_[1]));
    activateWindow();
}

void DetectionWindow::ShowOneChannel(int channel)
{
    const PictureReadResult r = ReadPictureFile(QString::fromStdString(sourceFile));
    if (!r.ok()) {
        ReportError(kAutoDetectName, "BuildShiftColor", r.errorNumber ? r.errorNumber : kErrFileNotFound,
                    r.error.toStdString());
        return;
    }
    // Every pixel of the display is copied from the source at once: not zero-filled first.
    if (!BufferFromImage(r.image, source_) || !display_.CreateUnfilled(source_.Width(), source_.Height()))
        return;
    display_.CopyFrom(source_);
    if (channel >= 1 && channel <= 3)
        PictureFilters::SpreadChannel(display_, channel);
    showDisplay();
}

ChannelChooserWindow* DetectionWindow::channelChooser() const { return shColor_.data(); }

void DetectionWindow::openChannelChooser()
{
    unloadChannelChooser();
    shColor_ = new ChannelChooserWindow(this);
    shColor_->load();
}

void DetectionWindow::unloadChannelChooser()
{
    if (shColor_)
        shColor_->close();
    shColor_ = nullptr;
}

void DetectionWindow::onPictureMousePress(int, double, double)
{
    if (mouseMode_ == 2)
        canvas->startLine(mouseX_, mouseY_);
}

void DetectionWindow::onPictureMouseMove(int buttons, double x, double y)
{
    panels_[3]->setText(QString::fromStdString(MousePositionText(x, y)));
    mouseX_ = x;
    mouseY_ = y;
    if (mouseMode_ == 2 && buttons != 0) {
        const QPointF start = canvas->lineStartPoint();
        canvas->moveLineEnd(x, y);
        setSelectedRadius(MeasuredRadius(x - start.x(), y - start.y()));
    }
}

void DetectionWindow::setSelectedRadius(int radius)
{
    radiusBoxes[static_cast<size_t>(selectedCount_)]->setText(QString::number(radius));
    ComputePixelCounts(stepSlider->value(), selectedCount_);
}

void DetectionWindow::onPictureMouseRelease(int button, double x, double y)
{
    if (mouseMode_ == 9 && button == 1) {
        canvas->showEtalonMarker(static_cast<int>(x), static_cast<int>(y));
        const int diameter = samplingDiameter(main_);
        const ColorValue colour = AverageTargetColour(display_, static_cast<int>(y), static_cast<int>(x), diameter);
        setEtalon(selectedEtalon_, colour);
        // The average is taken below and right of the point, not around the marker: say so.
        const QString averaged =
            QString::fromStdString(EtalonPickText(static_cast<int>(x), static_cast<int>(y), diameter));
        panels_[1]->setText(averaged);
        etalonSwatches[static_cast<size_t>(selectedEtalon_)]->setToolTip(averaged);
    } else if (mouseMode_ != 2) {
        canvas->hideLine();
    }
}

void DetectionWindow::onPictureKeyPress(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        detector_->RequestEsc();
        stopAsked_ = true;
        close();
        break;
    case Qt::Key_Left:
        horizontalScroll->setValue(ScrolledBy(horizontalScroll->value(), -10, horizontalScroll->maximum()));
        break;
    case Qt::Key_Up:
        verticalScroll->setValue(ScrolledBy(verticalScroll->value(), -10, verticalScroll->maximum()));
        break;
    case Qt::Key_Right:
        if (horizontalScroll->isEnabled())
            horizontalScroll->setValue(ScrolledBy(horizontalScroll->value(), 10, horizontalScroll->maximum()));
        break;
    case Qt::Key_Down:
        if (verticalScroll->isEnabled())
            verticalScroll->setValue(ScrolledBy(verticalScroll->value(), 10, verticalScroll->maximum()));
        break;
    default:
        break;
    }
}

bool DetectionWindow::eventFilter(QObject* watched, QEvent* event)
{
    const bool click = event->type() == QEvent::MouseButtonPress;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    if (click || doubleClick) {
        for (int i = 0; i < 2; ++i) {
            const size_t k = static_cast<size_t>(i);
            if (watched == pixelCountLabels[k]) {
                ComputePixelCounts(stepSlider->value(), i);
                return true;
            }
            if (watched == etalonSwatches[k] || watched == colourNumberLabel[k] || watched == etalonCaptions[k]) {
                selectEtalon(i);
                if (doubleClick)
                    ChooseGreyReference();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tintara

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
int samplingDiameter(const frmLumiview* main) { return main ? main->diameter() : 12; }

} // namespace

void frmAutoDetect::chkCommandClick(int index)
{
    if (commandBusy_)
        return;
    // During a run only the stop button is heard; anything else would pull the lists and the
    // picture from under the run.
    if (running_ && index != 1) {
        chkCommand[static_cast<size_t>(index)]->setChecked(false);
        return;
    }
    commandBusy_ = true;
    releaseOtherCommands(index);
    chkCommand[static_cast<size_t>(index)]->setChecked(true);
    picTest->setCursor(Qt::ArrowCursor);
    mouseMode_ = index;
    picTest->hideEtalonMarker();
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
            chkCommand[11]->setEnabled(true);
            break;
        case 2:
        case 9: {
            int& clicks = clickCount_[index == 2 ? 0 : 1];
            ++clicks;
            if (clicks % 2 == 0) {
                chkCommand[static_cast<size_t>(index)]->setChecked(false);
                picTest->setCursor(Qt::ArrowCursor);
            } else {
                picTest->setCursor(index == 2 ? Qt::CrossCursor : Qt::PointingHandCursor);
            }
            break;
        }
        case 3:
            cColourReduceDIB::GrayScale(display_);
            showDisplay();
            setReductionFlags(false, false, false);
            grey_ = true;
            SaveAllSettings();
            break;
        case 4:
            ChooseGreyEtalon();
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
            runFilter(cColourReduceDIB::kSharpen);
            break;
        case 8:
            runFilter(cColourReduceDIB::kSharpenMore);
            break;
        case 10:
            chkCommand[10]->setEnabled(false);
            detector_->EmptyGroupList();
            ClearDetection();
            break;
        case 11:
            detector_->EmptyGroupList();
            ClearDetection();
            chkCommand[1]->setEnabled(true);
            chkCommand[11]->setChecked(false);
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
            runFilter(cColourReduceDIB::kMinimum);
            break;
        case 15:
            runFilter(cColourReduceDIB::kMaximum);
            break;
        case 16:
            runFilter(cColourReduceDIB::kBlur);
            break;
        case 17:
            runFilter(cColourReduceDIB::kBlurMore);
            break;
        case 18:
            openChannelChooser();
            picTest->update();
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        ReportError(kAutoDetectName, "chkCommand_Click", kErrInvalidProcedureCall, e.what());
    }
    if (index != 2 && index != 9 && chkCommand[static_cast<size_t>(index)])
        chkCommand[static_cast<size_t>(index)]->setChecked(false);
    picTest->hideLine();
}

void frmAutoDetect::releaseOtherCommands(int index)
{
    for (int i = 0; i < kDetectionCommands; ++i)
        if (i != index)
            chkCommand[static_cast<size_t>(i)]->setChecked(false);
}

void frmAutoDetect::setReductionFlags(bool r16, bool bw, bool halftone)
{
    reduce16_ = r16;
    reduceBW_ = bw;
    reduceHalftone_ = halftone;
}

void frmAutoDetect::showDisplay() { picTest->setPicture(ImageFromDIB(display_)); }

void frmAutoDetect::runFilter(int filterType)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    engine_.FilterType(filterType);
    engine_.ProcessImage(source_, display_, host_.get());
    if (grey_)
        cColourReduceDIB::GrayScale(display_);
    ApplyAdjustments();
    showDisplay();
    QApplication::restoreOverrideCursor();
}

void frmAutoDetect::ReducePalette(int depth, int method)
{
    if (detector_->Busy())
        return;
    detector_->SetBusy(true);
    cDIBSectionSave save;
    save.ColourDepth(depth);
    save.ReductionMethod(method);
    save.Convert(display_, host_.get());
    showDisplay();
    setProgress(0, IdleProgressText());
    detector_->SetBusy(false);
}

void frmAutoDetect::ComputePixelCounts(int step, int selected)
{
    const auto captions =
        CountCaptions(static_cast<int>(leadingInteger(lblSizeMain[0]->text().toStdString())),
                      static_cast<int>(leadingInteger(lblSizeMain[1]->text().toStdString())));
    Label7->setText(QString::fromStdString(captions.first));
    Label8->setText(QString::fromStdString(captions.second));
    selectCount(selected);
    for (int i = 0; i < 2; ++i) {
        const int radius = static_cast<int>(leadingInteger(lblSize[static_cast<size_t>(i)]->text().toStdString()));
        lblSizeMain[static_cast<size_t>(i)]->setText(QString::number(PixelCount(radius, step)));
        storeIfRemembering(i == 0 ? "cdSizeObject_Min" : "cdSizeObject", std::to_string(radius));
        QSlider* s = VScroll3[static_cast<size_t>(i)];
        if (radius >= s->minimum() && radius <= s->maximum()) {
            // Moving the slider must not select its count for measuring.
            const QSignalBlocker quiet(s);
            s->setValue(radius);
        }
    }
}

void frmAutoDetect::selectCount(int i)
{
    selectedCount_ = i;
    for (int k = 0; k < 2; ++k)
        lblSizeMain[static_cast<size_t>(k)]->setStyleSheet(k == i ? "border: 1px solid magenta;" : "");
}

void frmAutoDetect::lblSizeValidate(int i)
{
    QLineEdit* box = lblSize[static_cast<size_t>(i)];
    const RadiusCheck check = ValidateRadiusText(box->text().toStdString());
    if (check.clamped) {
        box->setText(QString::number(check.value));
        ShowNotice(kRadiusNotice, kMsgInformation, 4000);
    }
    ComputePixelCounts(VScroll2->value(), i);
}

void frmAutoDetect::setEtalon(int i, ColorValue colour)
{
    etalon_[static_cast<size_t>(i)] = colour;
    showEtalon(i);
    storeIfRemembering(i == 0 ? "cdColorMinObject" : "cdColorMaxObject", std::to_string(colour));
}

void frmAutoDetect::showEtalon(int i)
{
    const ColorValue colour = etalon_[static_cast<size_t>(i)];
    const QString text = colourCss(ContrastTextColor(colour));
    const QString back = colourCss(colour);
    lblColor[static_cast<size_t>(i)]->setText(QString::number(colour));
    for (QLabel* label : {lblColor[static_cast<size_t>(i)], lblMin[static_cast<size_t>(i)]})
        label->setStyleSheet(QString("color: %1; background-color: %2;").arg(text, back));
    ShapeEt[static_cast<size_t>(i)]->setStyleSheet(
        QString("background-color: %1; border: %2;")
            .arg(back, i == selectedEtalon_ ? "2px solid red" : "1px solid black"));
}

void frmAutoDetect::selectEtalon(int i)
{
    selectedEtalon_ = i;
    showEtalon(0);
    showEtalon(1);
}

void frmAutoDetect::ChooseGreyEtalon()
{
    const int i = selectedEtalon_;
    frmAutoPalett picker(this);
    picker.SelColor = etalon_[static_cast<size_t>(i)];
    picker.prepare();
    runModal(picker);
    if (picker.TypAkce == 1)
        setEtalon(i, picker.SelColor);
    const auto captions = EtalonCaptions(etalon_[0], etalon_[1]);
    lblMin[0]->setText(QString::fromStdString(captions.first));
    lblMin[1]->setText(QString::fromStdString(captions.second));
    storeIfRemembering("cdColorMinObject", std::to_string(etalon_[0]));
    storeIfRemembering("cdColorMaxObject", std::to_string(etalon_[1]));
    activateWindow();
}

void frmAutoDetect::BuildShiftColor(int channel)
{
    const PictureReadResult r = ReadPictureFile(QString::fromStdString(SoursFileName));
    if (!r.ok()) {
        ReportError(kAutoDetectName, "BuildShiftColor", r.errorNumber ? r.errorNumber : kErrFileNotFound,
                    r.error.toStdString());
        return;
    }
    // Every pixel of the display is copied from the source at once: not zero-filled first.
    if (!DIBFromImage(r.image, source_) || !display_.CreateUnfilled(source_.Width(), source_.Height()))
        return;
    display_.LoadPictureBlt(source_);
    if (channel >= 1 && channel <= 3)
        cColourReduceDIB::pbMyFilter(display_, channel);
    showDisplay();
}

frmAutoShColor* frmAutoDetect::channelChooser() const { return shColor_.data(); }

void frmAutoDetect::openChannelChooser()
{
    unloadChannelChooser();
    shColor_ = new frmAutoShColor(this);
    shColor_->load();
}

void frmAutoDetect::unloadChannelChooser()
{
    if (shColor_)
        shColor_->close();
    shColor_ = nullptr;
}

void frmAutoDetect::picMouseDown(int, double, double)
{
    if (mouseMode_ == 2)
        picTest->startLine(mouseX_, mouseY_);
}

void frmAutoDetect::picMouseMove(int buttons, double x, double y)
{
    panels_[3]->setText(QString::fromStdString(MousePositionText(x, y)));
    mouseX_ = x;
    mouseY_ = y;
    if (mouseMode_ == 2 && buttons != 0) {
        const QPointF start = picTest->lineStartPoint();
        picTest->moveLineEnd(x, y);
        setSelectedRadius(MeasuredRadius(x - start.x(), y - start.y()));
    }
}

void frmAutoDetect::setSelectedRadius(int radius)
{
    lblSize[static_cast<size_t>(selectedCount_)]->setText(QString::number(radius));
    ComputePixelCounts(VScroll2->value(), selectedCount_);
}

void frmAutoDetect::picMouseUp(int button, double x, double y)
{
    if (mouseMode_ == 9 && button == 1) {
        picTest->showEtalonMarker(static_cast<int>(x), static_cast<int>(y));
        const int diameter = samplingDiameter(main_);
        const ColorValue colour = DetectRGBColor(display_, static_cast<int>(y), static_cast<int>(x), diameter);
        setEtalon(selectedEtalon_, colour);
        // The average is taken below and right of the point, not around the marker: say so.
        const QString averaged =
            QString::fromStdString(EtalonPickText(static_cast<int>(x), static_cast<int>(y), diameter));
        panels_[1]->setText(averaged);
        ShapeEt[static_cast<size_t>(selectedEtalon_)]->setToolTip(averaged);
    } else if (mouseMode_ != 2) {
        picTest->hideLine();
    }
}

void frmAutoDetect::picKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        detector_->RequestEsc();
        stopAsked_ = true;
        close();
        break;
    case Qt::Key_Left:
        HScroll1->setValue(ScrolledBy(HScroll1->value(), -10, HScroll1->maximum()));
        break;
    case Qt::Key_Up:
        VScroll1->setValue(ScrolledBy(VScroll1->value(), -10, VScroll1->maximum()));
        break;
    case Qt::Key_Right:
        if (HScroll1->isEnabled())
            HScroll1->setValue(ScrolledBy(HScroll1->value(), 10, HScroll1->maximum()));
        break;
    case Qt::Key_Down:
        if (VScroll1->isEnabled())
            VScroll1->setValue(ScrolledBy(VScroll1->value(), 10, VScroll1->maximum()));
        break;
    default:
        break;
    }
}

bool frmAutoDetect::eventFilter(QObject* watched, QEvent* event)
{
    const bool click = event->type() == QEvent::MouseButtonPress;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    if (click || doubleClick) {
        for (int i = 0; i < 2; ++i) {
            const size_t k = static_cast<size_t>(i);
            if (watched == lblSizeMain[k]) {
                ComputePixelCounts(VScroll2->value(), i);
                return true;
            }
            if (watched == ShapeEt[k] || watched == lblColor[k] || watched == lblMin[k]) {
                selectEtalon(i);
                if (doubleClick)
                    ChooseGreyEtalon();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tintara

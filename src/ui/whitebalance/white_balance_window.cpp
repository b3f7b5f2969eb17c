#include "ui/whitebalance/white_balance_window.h"
#include "core/analysis/analysis_session.h"
#include "ui/base/session_signals.h"
#include "io/program/program_services.h"

#include "ui/colour/colour_windows.h"
#include "ui/colour/sort_methods_window.h"
#include "io/picture/picture_file.h"
#include "core/main_window/zoom.h"
#include "ui/main_window/main_window.h"
#include "ui/base/picture_box.h"
#include "core/program/app_state.h"
#include "core/base/settings_store.h"
#include "ui/base/twips.h"
#include "core/base/notices.h"
#include "core/program/setup_file_rules.h"
#include "ui/base/busy_cursor.h"
#include "ui/dialogs/setup_file_dialog.h"
#include "ui/base/modal_runner.h"
#include "core/whitebalance/white_balance_setup_file.h"
#include "io/picture/image_pixels.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace tintara {

namespace {

QString colourStyle(ColorValue colour)
{
    return QString("background-color: rgb(%1, %2, %3); border: 1px solid rgb(128, 128, 128);")
        .arg(redOf(colour))
        .arg(greenOf(colour))
        .arg(blueOf(colour));
}

QLabel* colourBox(QWidget* parent, const char* name, ColorValue colour, int width, int height)
{
    auto* box = new QLabel(parent);
    box->setObjectName(name);
    box->setFixedSize(width, height);
    box->setStyleSheet(colourStyle(colour));
    return box;
}

QLabel* caption(QWidget* parent, const QString& text, const QString& name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QSize previewPixels(const QImage& picture)
{
    const TwipsSize size = PreviewSizeTwips(picture.width(), picture.height());
    return {TwipsToPixelsX(size.width), TwipsToPixelsY(size.height)};
}

} // namespace

frmWhiteBalance::frmWhiteBalance(AnalysisSession& session, frmLumiview* main, QWidget* parent)
    : ToolWindow("frmWhiteBalance", "White balance", parent), session_(session), main_(main),
      panel_(session.state())
{
    pumpEvents = [] { QCoreApplication::processEvents(); };
    lblMira[1] = titleLabel();
    buildSelectFrame();
    buildPictureFrame();
    buildPreviewFrame();
    buildButtons();

    auto* top = new QHBoxLayout;
    top->addWidget(fraSelect);
    top->addWidget(fraPicture, 1);
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(fraPreview);
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {cmdLoad, cmdSave, cmdUndo, chkCommand1, cmdOK, Command2, cmdExit})
        row->addWidget(b);
    layout->addLayout(row);
    for (QWidget* surface : {static_cast<QWidget*>(fraSelect), static_cast<QWidget*>(fraPicture),
                             static_cast<QWidget*>(fraPreview), static_cast<QWidget*>(picSelect),
                             static_cast<QWidget*>(imgSmall), static_cast<QWidget*>(Picture2)})
        makeDraggable(surface);
    connect(cmdQuit(), &QToolButton::clicked, this, [this] { booFormMax = false; });

    SetupFileRoutes& routes = setupFileRoutes();
    routes.writeWhiteBalance = [this](const std::string& path) {
        std::string error;
        const std::array<int, 3> rgb = {hsbRGB[0]->value(), hsbRGB[1]->value(), hsbRGB[2]->value()};
        if (!WriteWhiteBalanceSetup(path, rgb, &error))
            ReportError("frmWhiteBalance", "cmdSave_Click", kErrPermissionDenied, error);
    };
    routes.readWhiteBalance = [this](const std::string& path) { applySetupValues(ReadWhiteBalanceSetup(path)); };

    Timer1 = new QTimer(this);
    Timer1->setInterval(1500);
    connect(Timer1, &QTimer::timeout, this, &frmWhiteBalance::timerTick);

    // Opening: the reduced copy of the main picture, unchanged at first.
    BusyCursor busy;
    // A picture is open when the recent list names one, or when it is a slide field, which that
    // list never names.
    const bool pictureOpen = main_ && (!settings().dia("cdOpenAsFile1Setting").empty() || !main_->pictureName().empty());
    if (pictureOpen && !main_->originalPicture().isNull())
        small_ = main_->originalPicture().scaled(previewPixels(main_->originalPicture()), Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation);
    PrepareSourceBox();
    SetPreviewLayout();
    panel_.m_booChangehsbRGB = false;
    RefreshPic(kUnsetColor);
    setProgress(0);
    setPicSelect(kUnsetColor);
    Timer1->start();
}

frmWhiteBalance::~frmWhiteBalance() { formUnload(); }

void frmWhiteBalance::buildSelectFrame()
{
    fraSelect = new QGroupBox("Select colour", body());
    fraSelect->setObjectName("fraSelect");
    picSelect = colourBox(fraSelect, "picSelect", kUnsetColor, 48, 36);
    lblR[1] = caption(fraSelect, "RGB", "lblR1");
    lblIntens = caption(fraSelect, "255,255,255", "lblIntens");
    lblIntens->setStyleSheet("color: red;");
    lblMira[2] = caption(fraSelect, "WB", "lblMira2");
    picWhite = colourBox(fraSelect, "picWhite", kUnsetColor, 48, 36);
    lblEtalon = colourBox(fraSelect, "lblEtalon", kUnsetColor, 8, 8);
    lblEtalon->hide();

    auto* grid = new QGridLayout(fraSelect);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    auto* chosen = new QHBoxLayout;
    chosen->addWidget(picSelect);
    auto* intens = new QVBoxLayout;
    intens->addWidget(lblR[1]);
    intens->addWidget(lblIntens);
    chosen->addLayout(intens);
    chosen->addStretch(1);
    chosen->addWidget(lblMira[2]);
    chosen->addWidget(picWhite);
    grid->addLayout(chosen, 0, 0, 1, 4);

    lblR[5] = caption(fraSelect, "RGB", "lblR5");
    grid->addWidget(lblR[5], 1, 3, Qt::AlignRight);
    lblR[0] = colourBox(fraSelect, "lblR0", rgbColor(255, 0, 0), 6, 14);
    lblG = colourBox(fraSelect, "lblG1", rgbColor(0, 255, 0), 6, 14);
    lblB = colourBox(fraSelect, "lblB2", rgbColor(0, 0, 255), 6, 14);
    const std::array<QLabel*, 3> bars = {lblR[0], lblG, lblB};
    const std::array<int, 3> captionIndex = {3, 2, 4};
    const std::array<const char*, 3> captions = {"R", "G", "B"};
    for (size_t i = 0; i < 3; ++i) {
        const int c = captionIndex[i];
        lblR[static_cast<size_t>(c)] = caption(fraSelect, captions[i], QString("lblR%1").arg(c));
        hsbRGB[i] = new QScrollBar(Qt::Horizontal, fraSelect);
        hsbRGB[i]->setObjectName(QString("hsbRGB%1").arg(i));
        hsbRGB[i]->setRange(0, 255);
        hsbRGB[i]->setPageStep(10);
        hsbRGB[i]->setValue(255);
        hsbRGB[i]->setMinimumWidth(140);
        lblRGB[i] = caption(fraSelect, "255", QString("lblRGB%1").arg(i));
        lblRGB[i]->setMinimumWidth(24);
        lblRGB[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int row = static_cast<int>(i) + 2;
        grid->addWidget(bars[i], row, 0);
        grid->addWidget(lblR[static_cast<size_t>(c)], row, 1);
        grid->addWidget(hsbRGB[i], row, 2);
        grid->addWidget(lblRGB[i], row, 3);
        const int index = static_cast<int>(i);
        connect(hsbRGB[i], &QScrollBar::valueChanged, this, [this, index](int v) { sliderChanged(index, v); });
    }
    grid->setRowStretch(5, 1);
}

void frmWhiteBalance::buildPictureFrame()
{
    fraPicture = new QGroupBox(QString::fromStdString(PreviewFrameCaption(4)), body());
    fraPicture->setObjectName("fraPicture");
    imgSmall = new QLabel(fraPicture);
    imgSmall->setObjectName("imgSmall0");
    imgSmall->setScaledContents(true);
    lblMira[0] = caption(fraPicture, "Result", "lblMira0");
    Picture2 = new QLabel(fraPicture);
    Picture2->setObjectName("Picture2");
    auto* grid = new QGridLayout(fraPicture);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->addWidget(imgSmall, 1, 0, Qt::AlignTop);
    grid->addWidget(lblMira[0], 0, 1);
    grid->addWidget(Picture2, 1, 1, Qt::AlignTop);
}

void frmWhiteBalance::buildPreviewFrame()
{
    fraPreview = new QGroupBox("Previewing", body());
    fraPreview->setObjectName("fraPreview");
    ProgressBar = new QProgressBar(fraPreview);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    ProgressBar->setFixedHeight(14);
    lblPreview = caption(fraPreview, "0%", "lblPreview");
    lblPreview->setMinimumWidth(36);
    auto* row = new QHBoxLayout(fraPreview);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(ProgressBar, 1);
    row->addWidget(lblPreview);
}

void frmWhiteBalance::buildButtons()
{
    auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(text, body());
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    cmdLoad = button("Load setup WB", "cmdLoad");
    cmdSave = button("Save setup WB", "cmdSave");
    cmdUndo = button("Undo WB", "cmdCancel");
    chkCommand1 = button("Clear All Points  ", "chkCommand1");
    chkCommand1->setCheckable(true);
    chkCommand1->setEnabled(false);
    cmdOK = button("Select WB", "cmdOK");
    Command2 = button("Refresh picture", "Command2");
    Command2->hide();
    cmdExit = button("Exit", "cmdExit");
    connect(cmdLoad, &QPushButton::clicked, this, &frmWhiteBalance::cmdLoad_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmWhiteBalance::cmdSave_Click);
    connect(cmdUndo, &QPushButton::clicked, this, &frmWhiteBalance::cmdUndo_Click);
    connect(chkCommand1, &QPushButton::clicked, this, &frmWhiteBalance::chkCommand1_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmWhiteBalance::cmdOK_Click);
    connect(Command2, &QPushButton::clicked, this, &frmWhiteBalance::Command2_Click);
    connect(cmdExit, &QPushButton::clicked, this, [this] { unload(); });
}

void frmWhiteBalance::placeWindow()
{
    adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    move(area.width() - frameGeometry().width() - TwipsToPixelsX(800),
         (area.height() - frameGeometry().height()) / 2);
}

void frmWhiteBalance::formUnload()
{
    if (unloadedSteps_)
        return;
    unloadedSteps_ = true;
    Timer1->stop();
    SetupFileRoutes& routes = setupFileRoutes();
    routes.writeWhiteBalance = nullptr;
    routes.readWhiteBalance = nullptr;
    if (main_) {
        main_->targets().hideWhiteCircle();
        main_->setCommandValue(2, 1);
    }
}

void frmWhiteBalance::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        unload();
        return;
    }
    ToolWindow::keyPressEvent(event);
}

void frmWhiteBalance::sliderChanged(int index, int value)
{
    if (panel_.sliderMoved(index, value)) {
        lblRGB[static_cast<size_t>(index)]->setText(QString::number(value));
        settings().setDia(WhiteBalanceSettingKey(index), intText(value));
    }
}

void frmWhiteBalance::showShifts(const WhiteShifts& shifts)
{
    if (shifts.setsSliders) {
        const std::array<int, 3> values = panel_.sliderValues();
        for (size_t i = 0; i < 3; ++i) {
            hsbRGB[i]->setValue(values[i]);
            lblRGB[i]->setText(QString::number(values[i]));
        }
        panel_.slidersShown();
    }
    picWhiteColour_ = shifts.correctedWhite();
    picWhite->setStyleSheet(colourStyle(picWhiteColour_));
    lblIntens->setText(QString::fromStdString(shifts.intensText()));
}

void frmWhiteBalance::setPicSelect(ColorValue colour)
{
    picSelectColour_ = colour;
    picSelect->setStyleSheet(colourStyle(colour));
}

void frmWhiteBalance::setProgress(int percent)
{
    ProgressBar->setValue(percent);
    lblPreview->setText(QString::fromStdString(ProgressLabel(percent)));
}

void frmWhiteBalance::showPreview(const QImage& image)
{
    preview_ = image;
    Picture2->setPixmap(QPixmap::fromImage(image));
}

void frmWhiteBalance::PrepareSourceBox()
{
    picImg_ = small_.isNull() ? QImage() : small_.convertToFormat(QImage::Format_RGB32);
}

void frmWhiteBalance::SetPreviewLayout()
{
    fraPicture->setTitle(QString::fromStdString(PreviewFrameCaption(session_.state().ZoomLevel)));
    const QSize size = previewPixels(small_);
    imgSmall->setFixedSize(size);
    Picture2->setFixedSize(size);
    imgSmall->setPixmap(QPixmap::fromImage(small_));
    if (!small_.isNull() && small_.size() != size) {
        small_ = small_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        PrepareSourceBox();
    }
}

bool frmWhiteBalance::CorrectPicture(const QImage& source, ColorValue white,
                                     const std::function<void(const QImage&)>& show, QImage& corrected)
{
    const WhiteShifts shifts = panel_.chooseWhite(white);
    showShifts(shifts);
    chkCommand1->setEnabled(true);
    BusyCursor busy;
    corrected = source.convertToFormat(QImage::Format_RGB32);
    const ImagePixels pixels(source);
    ImageSurface surface(corrected);
    int shown = -1;
    CorrectHooks hooks;
    hooks.pumpEvents = pumpEvents;
    hooks.stopRequested = [this] { return panel_.stopRequested(); };
    hooks.progress = [&](int percent) {
        setProgress(percent);
        // Showing every column of a large picture would copy it each time.
        if (percent != shown) {
            shown = percent;
            show(corrected);
        }
    };
    if (!::tintara::CorrectPicture(pixels, surface, shifts, hooks))
        return false;
    show(corrected);
    lblPreview->setText(QString::fromStdString(ProgressLabel(100)));
    return true;
}

void frmWhiteBalance::RefreshPic(ColorValue white)
{
    setEnabled(false);
    QImage corrected;
    if (!CorrectPicture(picImg_, white, [this](const QImage& image) { showPreview(image); }, corrected))
        showPreview(picImg_);
    setEnabled(true);
    PrepareSourceBox();
}

bool frmWhiteBalance::acceptsPick() const { return isEnabled() && !panel_.applying(); }

void frmWhiteBalance::pickWhite(ColorValue colour)
{
    // A colour picked while a correction runs would paint over the one in progress.
    if (!acceptsPick())
        return;
    setPicSelect(colour);
    panel_.m_booChangehsbRGB = false;
    RefreshPic(colour);
    setProgress(0);
    cmdUndo->setEnabled(true);
}

void frmWhiteBalance::timerTick()
{
    if (panel_.timerTick())
        Command2_Click();
}

void frmWhiteBalance::Command2_Click()
{
    PrepareSourceBox();
    SetPreviewLayout();
    setPicSelect(panel_.sliderColour());
    RefreshPic(picSelectColour_);
    setProgress(0);
}

void frmWhiteBalance::applySetupValues(const std::array<int, 3>& rgb)
{
    for (size_t i = 0; i < 3; ++i)
        hsbRGB[i]->setValue(clampChannel(rgb[i]));
    Command2_Click();
}

void frmWhiteBalance::cmdOK_Click()
{
    try {
        if (main_)
            main_->targets().hideWhiteCircle();
        if (!panel_.canApply()) {
            ShowNotice(kSelectColourNotice, kMsgInformation, 4000, kSelectColourNoticeOffset);
            return;
        }
        if (!ApplyToMainPicture())
            return;
        session_.pictureReplaced();
        session_.setZoomLevel(kDefaultZoomLevel);
        settings().setDia("cdZoomSetting", intText(kDefaultZoomLevel));
        if (session_.state().SortMethod != 0 && main_) {
            sessionSignals().chooseZoom(QString::fromStdString(ZoomText(kDefaultZoomLevel)));
            main_->targets().links().reselectSortTab();
        }
        unload();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        ReportError("frmWhiteBalance", "cmdOK_Click", kErrInvalidProcedureCall, e.what());
    }
}

bool frmWhiteBalance::ApplyToMainPicture()
{
    if (!main_)
        return false;
    BusyCursor busy;
    panel_.setColourSet(false);
    panel_.setApplying(true);
    for (QScrollBar* slider : hsbRGB)
        slider->setEnabled(false);
    main_->setEnabled(false);
    QPointer<frmLumiview> main = main_;
    QImage corrected;
    const bool done = CorrectPicture(main_->originalPicture(), picSelectColour_,
                                     [main](const QImage& image) {
                                         if (main)
                                             main->picMain()->setImage(image);
                                     },
                                     corrected);
    for (QScrollBar* slider : hsbRGB)
        slider->setEnabled(true);
    panel_.setApplying(false);
    if (!main_)
        return false;
    main_->setEnabled(true);
    setProgress(0);

    std::string error;
    if (!done) {
        // Nothing of the stopped correction stays on the main picture.
        if (!main_->ReloadPicture(main_->TmpFileName, true, false, &error))
            ReportError("frmWhiteBalance", "cmdOK_Click", kErrFileNotFound, error);
        return false;
    }
    const std::string working = session_.state().paths.TempPath + "/tmp.bmp";
    QString writeError;
    // A working file of the program's own folder: replaced whole, not forced to the disk.
    if (!WritePictureFile(corrected, QString::fromStdString(working), PictureFormat::Bmp, &writeError, false)) {
        ReportError("frmWhiteBalance", "cmdOK_Click", kErrPermissionDenied, writeError.toStdString());
        main_->ReloadPicture(main_->TmpFileName, true, false);
        return false;
    }
    main_->TmpFileName = working;
    if (!main_->ReloadPicture(working, true, true, &error)) {
        ReportError("frmWhiteBalance", "cmdOK_Click", kErrFileNotFound, error);
        return false;
    }
    return true;
}

void frmWhiteBalance::cmdUndo_Click()
{
    try {
        const std::string opened = settings().dia("cdOpenAsFile1Setting");
        panel_.setColourSet(true);
        PrepareSourceBox();
        if (main_) {
            std::string error;
            if (!main_->TmpFileName.empty()) {
                if (!main_->ReloadPicture(main_->TmpFileName, false, true, &error))
                    ReportError("frmWhiteBalance", "cmdCancel_Click", kErrFileNotFound, error);
            } else if (main_->ReloadPicture(opened, false, true, &error)) {
                main_->TmpFileName = opened;
            } else {
                ReportError("frmWhiteBalance", "cmdCancel_Click", kErrFileNotFound, error);
            }
        }
        setPicSelect(kUnsetColor);
        RefreshPic(kUnsetColor);
        setProgress(0);
    } catch (const std::exception& e) {
        ReportError("frmWhiteBalance", "cmdCancel_Click", kErrInvalidProcedureCall, e.what());
    }
}

void frmWhiteBalance::chkCommand1_Click()
{
    chkCommand1->setChecked(false);
    panel_.requestStop();
}

void frmWhiteBalance::runSetupDialog(int mode, const char* procedure)
{
    try {
        const std::string folder = SetupStartFolder(session_.state().paths.ProgramPath, mode, "", false);
        if (!EnsureFolder(folder)) {
            ReportError("frmWhiteBalance", procedure, kErrPathNotFound, "Path not found: " + folder);
            return;
        }
        frmDlgSave dialog(this);
        dialog.TypeF = mode;
        dialog.PathSetup = folder;
        runModal(dialog);
        activateWindow();
        setFocus();
    } catch (const std::exception& e) {
        ReportError("frmWhiteBalance", procedure, kErrInvalidProcedureCall, e.what());
    }
}

void frmWhiteBalance::cmdSave_Click() { runSetupDialog(kSaveWhiteBalance, "cmdSave_Click"); }

void frmWhiteBalance::cmdLoad_Click() { runSetupDialog(kOpenWhiteBalance, "cmdLoad_Click"); }

} // namespace tintara

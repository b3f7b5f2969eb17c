#include "ui/whitebalance/white_balance_window.h"
#include "core/analysis/analysis_session.h"
#include "ui/base/session_signals.h"
#include "io/program/program_services.h"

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

WhiteBalanceWindow::WhiteBalanceWindow(AnalysisSession& session, MainWindow* main, QWidget* parent)
    : ToolWindow("frmWhiteBalance", "White balance", parent), session_(session), main_(main),
      panel_(session.state())
{
    pumpEvents = [] { QCoreApplication::processEvents(); };
    frameCaptions[1] = titleLabel();
    buildSelectFrame();
    buildPictureFrame();
    buildPreviewFrame();
    buildButtons();

    auto* top = new QHBoxLayout;
    top->addWidget(selectFrame);
    top->addWidget(pictureFrame, 1);
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(previewFrame);
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {loadButton, saveButton, undoButton, clearPointsButton, okButton, refreshPictureButton, exitButton})
        row->addWidget(b);
    layout->addLayout(row);
    for (QWidget* surface : {static_cast<QWidget*>(selectFrame), static_cast<QWidget*>(pictureFrame),
                             static_cast<QWidget*>(previewFrame), static_cast<QWidget*>(pickedColourBox),
                             static_cast<QWidget*>(smallPicture), static_cast<QWidget*>(previewPicture)})
        makeDraggable(surface);
    connect(closeButton(), &QToolButton::clicked, this, [this] { expanded = false; });

    // White balance setup files hold this window's sliders.
    connect(&sessionSignals(), &SessionSignals::setupFileSavingSignal, this, [this](int mode, const QString& file) {
        if (mode != kSaveWhiteBalance || unloadedSteps_)
            return;
        std::string error;
        const std::array<int, 3> rgb = {channelSliders[0]->value(), channelSliders[1]->value(), channelSliders[2]->value()};
        if (!WriteWhiteBalanceSetup(file.toStdString(), rgb, &error))
            ReportError("frmWhiteBalance", "cmdSave_Click", kErrPermissionDenied, error);
    });
    connect(&sessionSignals(), &SessionSignals::setupFileOpeningSignal, this, [this](int mode, const QString& file) {
        if (mode == kOpenWhiteBalance && !unloadedSteps_)
            applySetupValues(ReadWhiteBalanceSetup(file.toStdString()));
    });

    timer_ = new QTimer(this);
    timer_->setInterval(1500);
    connect(timer_, &QTimer::timeout, this, &WhiteBalanceWindow::timerTick);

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
    panel_.userMovesSliders = false;
    RefreshPreview(kUnsetColor);
    setProgress(0);
    setPickedColour(kUnsetColor);
    timer_->start();

    // A colour picked on the main picture comes through the session while the window takes one.
    connect(&sessionSignals(), &SessionSignals::whitePickedSignal, this, &WhiteBalanceWindow::pickWhite);
    tellPickWanted();
}

WhiteBalanceWindow::~WhiteBalanceWindow() { formUnload(); }

void WhiteBalanceWindow::buildSelectFrame()
{
    selectFrame = new QGroupBox("Select colour", body());
    selectFrame->setObjectName("fraSelect");
    pickedColourBox = colourBox(selectFrame, "picSelect", kUnsetColor, 48, 36);
    rgbCaptions[1] = caption(selectFrame, "RGB", "lblR1");
    intensityLabel = caption(selectFrame, "255,255,255", "lblIntens");
    intensityLabel->setStyleSheet("color: red;");
    frameCaptions[2] = caption(selectFrame, "WB", "lblMira2");
    whiteColourBox = colourBox(selectFrame, "picWhite", kUnsetColor, 48, 36);
    whiteMarkSwatch = colourBox(selectFrame, "lblEtalon", kUnsetColor, 8, 8);
    whiteMarkSwatch->hide();

    auto* grid = new QGridLayout(selectFrame);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    auto* chosen = new QHBoxLayout;
    chosen->addWidget(pickedColourBox);
    auto* intens = new QVBoxLayout;
    intens->addWidget(rgbCaptions[1]);
    intens->addWidget(intensityLabel);
    chosen->addLayout(intens);
    chosen->addStretch(1);
    chosen->addWidget(frameCaptions[2]);
    chosen->addWidget(whiteColourBox);
    grid->addLayout(chosen, 0, 0, 1, 4);

    rgbCaptions[5] = caption(selectFrame, "RGB", "lblR5");
    grid->addWidget(rgbCaptions[5], 1, 3, Qt::AlignRight);
    rgbCaptions[0] = colourBox(selectFrame, "lblR0", rgbColor(255, 0, 0), 6, 14);
    greenSwatch = colourBox(selectFrame, "lblG1", rgbColor(0, 255, 0), 6, 14);
    blueSwatch = colourBox(selectFrame, "lblB2", rgbColor(0, 0, 255), 6, 14);
    const std::array<QLabel*, 3> bars = {rgbCaptions[0], greenSwatch, blueSwatch};
    const std::array<int, 3> captionIndex = {3, 2, 4};
    const std::array<const char*, 3> captions = {"R", "G", "B"};
    for (size_t i = 0; i < 3; ++i) {
        const int c = captionIndex[i];
        rgbCaptions[static_cast<size_t>(c)] = caption(selectFrame, captions[i], QString("lblR%1").arg(c));
        channelSliders[i] = new QScrollBar(Qt::Horizontal, selectFrame);
        channelSliders[i]->setObjectName(QString("hsbRGB%1").arg(i));
        channelSliders[i]->setRange(0, 255);
        channelSliders[i]->setPageStep(10);
        channelSliders[i]->setValue(255);
        channelSliders[i]->setMinimumWidth(140);
        channelValueLabels[i] = caption(selectFrame, "255", QString("lblRGB%1").arg(i));
        channelValueLabels[i]->setMinimumWidth(24);
        channelValueLabels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int row = static_cast<int>(i) + 2;
        grid->addWidget(bars[i], row, 0);
        grid->addWidget(rgbCaptions[static_cast<size_t>(c)], row, 1);
        grid->addWidget(channelSliders[i], row, 2);
        grid->addWidget(channelValueLabels[i], row, 3);
        const int index = static_cast<int>(i);
        connect(channelSliders[i], &QScrollBar::valueChanged, this, [this, index](int v) { sliderChanged(index, v); });
    }
    grid->setRowStretch(5, 1);
}

void WhiteBalanceWindow::buildPictureFrame()
{
    pictureFrame = new QGroupBox(QString::fromStdString(PreviewFrameCaption(4)), body());
    pictureFrame->setObjectName("fraPicture");
    smallPicture = new QLabel(pictureFrame);
    smallPicture->setObjectName("imgSmall0");
    smallPicture->setScaledContents(true);
    frameCaptions[0] = caption(pictureFrame, "Result", "lblMira0");
    previewPicture = new QLabel(pictureFrame);
    previewPicture->setObjectName("Picture2");
    auto* grid = new QGridLayout(pictureFrame);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->addWidget(smallPicture, 1, 0, Qt::AlignTop);
    grid->addWidget(frameCaptions[0], 0, 1);
    grid->addWidget(previewPicture, 1, 1, Qt::AlignTop);
}

void WhiteBalanceWindow::buildPreviewFrame()
{
    previewFrame = new QGroupBox("Previewing", body());
    previewFrame->setObjectName("fraPreview");
    progressBar = new QProgressBar(previewFrame);
    progressBar->setObjectName("ProgressBar");
    progressBar->setRange(0, 100);
    progressBar->setTextVisible(false);
    progressBar->setFixedHeight(14);
    previewLabel = caption(previewFrame, "0%", "lblPreview");
    previewLabel->setMinimumWidth(36);
    auto* row = new QHBoxLayout(previewFrame);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(progressBar, 1);
    row->addWidget(previewLabel);
}

void WhiteBalanceWindow::buildButtons()
{
    auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(text, body());
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    loadButton = button("Load setup WB", "cmdLoad");
    saveButton = button("Save setup WB", "cmdSave");
    undoButton = button("Undo WB", "cmdCancel");
    clearPointsButton = button("Clear All Points  ", "chkCommand1");
    clearPointsButton->setCheckable(true);
    clearPointsButton->setEnabled(false);
    okButton = button("Select WB", "cmdOK");
    refreshPictureButton = button("Refresh picture", "Command2");
    refreshPictureButton->hide();
    exitButton = button("Exit", "cmdExit");
    connect(loadButton, &QPushButton::clicked, this, &WhiteBalanceWindow::onLoad);
    connect(saveButton, &QPushButton::clicked, this, &WhiteBalanceWindow::onSave);
    connect(undoButton, &QPushButton::clicked, this, &WhiteBalanceWindow::onUndo);
    connect(clearPointsButton, &QPushButton::clicked, this, &WhiteBalanceWindow::onClearPoints);
    connect(okButton, &QPushButton::clicked, this, &WhiteBalanceWindow::onOk);
    connect(refreshPictureButton, &QPushButton::clicked, this, &WhiteBalanceWindow::onRefreshPicture);
    connect(exitButton, &QPushButton::clicked, this, [this] { unload(); });
}

void WhiteBalanceWindow::placeWindow()
{
    adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    move(area.width() - frameGeometry().width() - TwipsToPixelsX(800),
         (area.height() - frameGeometry().height()) / 2);
}

void WhiteBalanceWindow::formUnload()
{
    if (unloadedSteps_)
        return;
    unloadedSteps_ = true;
    session_.setWhitePickWanted(false);
    timer_->stop();
    if (main_) {
        main_->targets().hideWhiteCircle();
        main_->setCommandValue(2, 1);
    }
}

void WhiteBalanceWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        unload();
        return;
    }
    ToolWindow::keyPressEvent(event);
}

void WhiteBalanceWindow::sliderChanged(int index, int value)
{
    if (panel_.sliderMoved(index, value)) {
        channelValueLabels[static_cast<size_t>(index)]->setText(QString::number(value));
        settings().setDia(WhiteBalanceSettingKey(index), intText(value));
    }
}

void WhiteBalanceWindow::showShifts(const WhiteShifts& shifts)
{
    if (shifts.setsSliders) {
        const std::array<int, 3> values = panel_.sliderValues();
        for (size_t i = 0; i < 3; ++i) {
            channelSliders[i]->setValue(values[i]);
            channelValueLabels[i]->setText(QString::number(values[i]));
        }
        panel_.slidersShown();
    }
    whiteColour_ = shifts.correctedWhite();
    whiteColourBox->setStyleSheet(colourStyle(whiteColour_));
    intensityLabel->setText(QString::fromStdString(shifts.intensText()));
}

void WhiteBalanceWindow::setPickedColour(ColorValue colour)
{
    pickedColour_ = colour;
    pickedColourBox->setStyleSheet(colourStyle(colour));
}

void WhiteBalanceWindow::setProgress(int percent)
{
    progressBar->setValue(percent);
    previewLabel->setText(QString::fromStdString(ProgressLabel(percent)));
}

void WhiteBalanceWindow::showPreview(const QImage& image)
{
    preview_ = image;
    previewPicture->setPixmap(QPixmap::fromImage(image));
}

void WhiteBalanceWindow::PrepareSourceBox()
{
    previewSource_ = small_.isNull() ? QImage() : small_.convertToFormat(QImage::Format_RGB32);
}

void WhiteBalanceWindow::SetPreviewLayout()
{
    pictureFrame->setTitle(QString::fromStdString(PreviewFrameCaption(session_.state().ZoomLevel)));
    const QSize size = previewPixels(small_);
    smallPicture->setFixedSize(size);
    previewPicture->setFixedSize(size);
    smallPicture->setPixmap(QPixmap::fromImage(small_));
    if (!small_.isNull() && small_.size() != size) {
        small_ = small_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        PrepareSourceBox();
    }
}

bool WhiteBalanceWindow::CorrectPicture(const QImage& source, ColorValue white,
                                     const std::function<void(const QImage&)>& show, QImage& corrected)
{
    const WhiteShifts shifts = panel_.chooseWhite(white);
    showShifts(shifts);
    clearPointsButton->setEnabled(true);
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
    previewLabel->setText(QString::fromStdString(ProgressLabel(100)));
    return true;
}

void WhiteBalanceWindow::RefreshPreview(ColorValue white)
{
    setEnabled(false);
    tellPickWanted();
    QImage corrected;
    if (!CorrectPicture(previewSource_, white, [this](const QImage& image) { showPreview(image); }, corrected))
        showPreview(previewSource_);
    setEnabled(true);
    tellPickWanted();
    PrepareSourceBox();
}

bool WhiteBalanceWindow::acceptsPick() const { return isEnabled() && !panel_.applying(); }

void WhiteBalanceWindow::tellPickWanted() { session_.setWhitePickWanted(!unloadedSteps_ && acceptsPick()); }

void WhiteBalanceWindow::pickWhite(ColorValue colour)
{
    // A colour picked while a correction runs would paint over the one in progress.
    if (!acceptsPick())
        return;
    setPickedColour(colour);
    panel_.userMovesSliders = false;
    RefreshPreview(colour);
    setProgress(0);
    undoButton->setEnabled(true);
}

void WhiteBalanceWindow::timerTick()
{
    if (panel_.timerTick())
        onRefreshPicture();
}

void WhiteBalanceWindow::onRefreshPicture()
{
    PrepareSourceBox();
    SetPreviewLayout();
    setPickedColour(panel_.sliderColour());
    RefreshPreview(pickedColour_);
    setProgress(0);
}

void WhiteBalanceWindow::applySetupValues(const std::array<int, 3>& rgb)
{
    for (size_t i = 0; i < 3; ++i)
        channelSliders[i]->setValue(clampChannel(rgb[i]));
    onRefreshPicture();
}

void WhiteBalanceWindow::onOk()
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
            session_.requestSortAgain();
        }
        unload();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        ReportError("frmWhiteBalance", "cmdOK_Click", kErrInvalidProcedureCall, e.what());
    }
}

bool WhiteBalanceWindow::ApplyToMainPicture()
{
    if (!main_)
        return false;
    BusyCursor busy;
    panel_.setColourSet(false);
    panel_.setApplying(true);
    tellPickWanted();
    for (QScrollBar* slider : channelSliders)
        slider->setEnabled(false);
    main_->setEnabled(false);
    QPointer<MainWindow> main = main_;
    QImage corrected;
    const bool done = CorrectPicture(main_->originalPicture(), pickedColour_,
                                     [main](const QImage& image) {
                                         if (main)
                                             main->pictureBox()->setImage(image);
                                     },
                                     corrected);
    for (QScrollBar* slider : channelSliders)
        slider->setEnabled(true);
    panel_.setApplying(false);
    tellPickWanted();
    if (!main_)
        return false;
    main_->setEnabled(true);
    setProgress(0);

    std::string error;
    if (!done) {
        // Nothing of the stopped correction stays on the main picture.
        if (!main_->ReloadPicture(main_->workingFile, true, false, &error))
            ReportError("frmWhiteBalance", "cmdOK_Click", kErrFileNotFound, error);
        return false;
    }
    const std::string working = session_.state().paths.TempPath + "/tmp.bmp";
    QString writeError;
    // A working file of the program's own folder: replaced whole, not forced to the disk.
    if (!WritePictureFile(corrected, QString::fromStdString(working), PictureFormat::Bmp, &writeError, false)) {
        ReportError("frmWhiteBalance", "cmdOK_Click", kErrPermissionDenied, writeError.toStdString());
        main_->ReloadPicture(main_->workingFile, true, false);
        return false;
    }
    main_->workingFile = working;
    if (!main_->ReloadPicture(working, true, true, &error)) {
        ReportError("frmWhiteBalance", "cmdOK_Click", kErrFileNotFound, error);
        return false;
    }
    return true;
}

void WhiteBalanceWindow::onUndo()
{
    try {
        const std::string opened = settings().dia("cdOpenAsFile1Setting");
        panel_.setColourSet(true);
        PrepareSourceBox();
        if (main_) {
            std::string error;
            if (!main_->workingFile.empty()) {
                if (!main_->ReloadPicture(main_->workingFile, false, true, &error))
                    ReportError("frmWhiteBalance", "cmdCancel_Click", kErrFileNotFound, error);
            } else if (main_->ReloadPicture(opened, false, true, &error)) {
                main_->workingFile = opened;
            } else {
                ReportError("frmWhiteBalance", "cmdCancel_Click", kErrFileNotFound, error);
            }
        }
        setPickedColour(kUnsetColor);
        RefreshPreview(kUnsetColor);
        setProgress(0);
    } catch (const std::exception& e) {
        ReportError("frmWhiteBalance", "cmdCancel_Click", kErrInvalidProcedureCall, e.what());
    }
}

void WhiteBalanceWindow::onClearPoints()
{
    clearPointsButton->setChecked(false);
    panel_.requestStop();
}

void WhiteBalanceWindow::runSetupDialog(int mode, const char* procedure)
{
    try {
        const std::string folder = SetupStartFolder(session_.state().paths.ProgramPath, mode, "", false);
        if (!EnsureFolder(folder)) {
            ReportError("frmWhiteBalance", procedure, kErrPathNotFound, "Path not found: " + folder);
            return;
        }
        SetupFileDialog dialog(this);
        dialog.dialogMode = mode;
        dialog.setupPath = folder;
        runModal(dialog);
        activateWindow();
        setFocus();
    } catch (const std::exception& e) {
        ReportError("frmWhiteBalance", procedure, kErrInvalidProcedureCall, e.what());
    }
}

void WhiteBalanceWindow::onSave() { runSetupDialog(kSaveWhiteBalance, "cmdSave_Click"); }

void WhiteBalanceWindow::onLoad() { runSetupDialog(kOpenWhiteBalance, "cmdLoad_Click"); }

} // namespace tintara

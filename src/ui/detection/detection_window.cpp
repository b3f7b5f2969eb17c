#include "ui/detection/detection_window.h"
#include "ui/detection/hematoxylin_panel.h"
#include "io/program/program_services.h"

#include "core/picture/progress.h"
#include "ui/detection/detection_canvas.h"
#include "ui/detection/detection_window_host.h"
#include "ui/detection/channel_chooser_window.h"
#include "ui/main_window/main_window.h"
#include "core/program/app_state.h"
#include "core/base/window_keys.h"
#include "ui/base/free_space.h"
#include "ui/base/window_registry.h"
#include "ui/base/twips.h"
#include "core/base/notices.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tintara {

namespace {

constexpr int kPanelWidth = 202;
constexpr int kMinWidthTwips = 10215;
constexpr int kMinHeightTwips = 2650;

struct CommandInfo {
    const char* toolTip;
    const char* text; // what the button shows
};
constexpr std::array<CommandInfo, kDetectionCommands> kCommands = {{
    {"Black And White Palette 16 Colour", "16"},
    {"Stop Process", "Stop Process"},
    {"Setting Foret's Diameter Nuclear", "\u2300"},
    {"Gray Scale Filter", "Grey"},
    {"Select Etalon Colour ", "\u25a4"},
    {"Refresh Image", "\u21bb"},
    {"Black And White Palette", "BW"},
    {"Sharpen Filter", "S"},
    {"Sharpen More Filter", "S+"},
    {"Select Etalon Colour ", "\u271a"},
    {"Clear All Points  ", "Clear All Points"},
    {"Auto Detect Locations", "Auto Detect Locations"},
    {"Transfer Points On Main Picture ", "Transfer Points"},
    {"Black And White Palette 256 Colour", "256"},
    {"Maximum Rank Filter", "Max"},
    {"Minimum Rank Filter", "Min"},
    {"Blur Filter", "B"},
    {"Blur More Filter", "B+"},
    {"RGB Shift Colours", "RGB"},
}};

QLabel* smallLabel(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(name);
    return label;
}

QSlider* slider(Qt::Orientation orientation, int lo, int hi, int start, QWidget* parent, const char* name)
{
    auto* s = new QSlider(orientation, parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(start);
    return s;
}

QGroupBox* frame(const QString& caption, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    box->setFlat(false);
    return box;
}

// How many detection windows are loaded: each new one is placed by it.
int openDetectionWindows = 0;

} // namespace

int DetectionWindow::loadedCount() { return openDetectionWindows; }

DetectionWindow::DetectionWindow(const AnalysisSession& session, MainWindow* main, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), main_(main), host_(std::make_unique<Host>(*this))
{
    setObjectName(kAutoDetectName);
    setWindowTitle(QString::fromStdString(WindowCaption(kAutoDetectName)));
    setAttribute(Qt::WA_DeleteOnClose);
    detector_ = std::make_unique<GridGroupDetection>(display_, *host_);
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);
    buildControls();
    setMinimumSize(TwipsToPixelsX(kMinWidthTwips), TwipsToPixelsY(kMinHeightTwips));
    resize(TwipsToPixelsX(kMinWidthTwips) + 60, 700);
    RegisterWindow(this);
}

DetectionWindow::~DetectionWindow()
{
    formUnload();
    UnregisterWindow(this);
}

void DetectionWindow::buildControls()
{
    pictureFrame = new QFrame(this);
    pictureFrame->setObjectName("picForm");
    pictureFrame->setAutoFillBackground(true);
    QPalette grey = pictureFrame->palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    pictureFrame->setPalette(grey);
    pictureFrame->setFrameShape(QFrame::StyledPanel);
    canvas = new DetectionCanvas(pictureFrame);
    canvas->setObjectName("picTest");
    connect(canvas, &DetectionCanvas::mousePressed, this, &DetectionWindow::onPictureMousePress);
    connect(canvas, &DetectionCanvas::mouseMoved, this, &DetectionWindow::onPictureMouseMove);
    connect(canvas, &DetectionCanvas::mouseReleased, this, &DetectionWindow::onPictureMouseRelease);
    connect(canvas, &DetectionCanvas::keyPressed, this, &DetectionWindow::onPictureKeyPress);

    horizontalScroll = new QScrollBar(Qt::Horizontal, this);
    horizontalScroll->setObjectName("HScroll1");
    verticalScroll = new QScrollBar(Qt::Vertical, this);
    verticalScroll->setObjectName("VScroll1");
    connect(horizontalScroll, &QScrollBar::valueChanged, this, [this](int v) { canvas->move(-v, canvas->y()); });
    connect(verticalScroll, &QScrollBar::valueChanged, this, [this](int v) { canvas->move(canvas->x(), -v); });

    settingsPanel = buildPanel();
    // On a low screen the window is made shorter than its settings: they scroll.
    settingsArea = new QScrollArea(this);
    settingsArea->setObjectName("settingsArea");
    settingsArea->setFrameShape(QFrame::NoFrame);
    settingsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    settingsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    settingsArea->setWidgetResizable(true);
    settingsArea->setWidget(settingsPanel);

    statusBar_ = new QWidget(this);
    statusBar_->setObjectName("StatusBar1");
    statusBar_->setCursor(Qt::ArrowCursor);
    auto* bar = new QHBoxLayout(statusBar_);
    bar->setContentsMargins(2, 0, 2, 0);
    bar->setSpacing(2);
    const int stretch[] = {3, 5, 0, 2};
    for (size_t i = 0; i < panels_.size(); ++i) {
        panels_[i] = new QLabel(statusBar_);
        panels_[i]->setFrameShape(QFrame::Panel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        bar->addWidget(panels_[i], stretch[i]);
    }
    panels_[2]->hide();

    progressBar = new QProgressBar(this);
    progressBar->setObjectName("ProgressBar");
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
}

QWidget* DetectionWindow::buildPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("Frame1");
    panel->setFixedWidth(kPanelWidth);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(2, 0, 2, 2);
    column->setSpacing(1);
    column->addWidget(buildAdjustFrame());
    column->addWidget(buildSizeFrame());
    column->addWidget(buildEtalonFrame());
    column->addWidget(buildFilterFrame());
    hematoxylinPanel = new HematoxylinPanel(main_, canvas, panel);
    hematoxylinPanel->region = [this] {
        return areaKind == 2 ? QRect(static_cast<int>(areaLeft), static_cast<int>(areaTop), canvas->picture().width(),
                                    canvas->picture().height())
                            : QRect();
    };
    column->addWidget(hematoxylinPanel);

    rememberBox = new QCheckBox("Remember last setting", panel);
    rememberBox->setObjectName("Check2");
    connect(rememberBox, &QCheckBox::stateChanged, this, [this] { onRememberToggled(); });
    column->addWidget(rememberBox);

    auto* buttons = new QHBoxLayout;
    loadButton = new QPushButton("Load setup ", panel);
    loadButton->setObjectName("cmdLoad");
    saveButton = new QPushButton("Save setup", panel);
    saveButton->setObjectName("cmdSave");
    exitButton = new QPushButton("Exit", panel);
    exitButton->setObjectName("cmdExit");
    exitButton->setDefault(true);
    for (QPushButton* b : {loadButton, saveButton, exitButton})
        buttons->addWidget(b);
    connect(loadButton, &QPushButton::clicked, this, &DetectionWindow::onLoad);
    connect(saveButton, &QPushButton::clicked, this, &DetectionWindow::onSave);
    connect(exitButton, &QPushButton::clicked, this, &DetectionWindow::onExit);
    column->addLayout(buttons);
    column->addStretch(1);
    return panel;
}

QGroupBox* DetectionWindow::buildAdjustFrame()
{
    auto* box = new QGroupBox(settingsPanel);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(3, 2, 3, 2);
    grid->setVerticalSpacing(0);

    auto scale = [&](int row, std::initializer_list<const char*> marks) {
        auto* line = new QHBoxLayout;
        bool first = true;
        for (const char* m : marks) {
            if (!first)
                line->addStretch(1);
            line->addWidget(smallLabel(m, box));
            first = false;
        }
        grid->addLayout(line, row, 0, 1, 2);
    };
    auto amount = [&](const char* text, const char* name) {
        auto* label = smallLabel(text, box, name);
        QPalette red = label->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(red);
        return label;
    };

    grid->addWidget(smallLabel("Contrast", box), 0, 0);
    contrastAmountLabel = amount("[100x1]", "lblContrastAmount");
    grid->addWidget(contrastAmountLabel, 0, 1, Qt::AlignRight);
    contrastBar = slider(Qt::Horizontal, 0, 50, 25, box, "hscContrast");
    contrastBar->setSingleStep(5);
    contrastBar->setPageStep(5);
    grid->addWidget(contrastBar, 1, 0, 1, 2);
    scale(2, {"50", "60", "100", "160", "200"});

    grid->addWidget(smallLabel("Brightness", box), 3, 0);
    brightnessAmountLabel = amount("0  [R]", "lblBrightnessAmount");
    grid->addWidget(brightnessAmountLabel, 3, 1, Qt::AlignRight);
    brightnessBar = slider(Qt::Horizontal, 0, 200, 100, box, "hscBrightness");
    grid->addWidget(brightnessBar, 4, 0, 1, 2);
    scale(5, {"-100", "0", "100"});

    connect(contrastBar, &QSlider::valueChanged, this, [this] { contrastChanged(); });
    connect(brightnessBar, &QSlider::valueChanged, this, [this] { brightnessChanged(); });
    return box;
}

QGroupBox* DetectionWindow::buildSizeFrame()
{
    auto* box = frame("Foret's diameter", settingsPanel);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(3, 2, 3, 2);
    grid->setVerticalSpacing(1);
    grid->addWidget(makeCommand(2, box), 0, 0, 2, 1);
    for (int i = 0; i < 2; ++i) {
        diameterSliders[static_cast<size_t>(i)] = slider(Qt::Horizontal, 2, 20, 2, box, i == 0 ? "VScroll3_0" : "VScroll3_1");
        radiusBoxes[static_cast<size_t>(i)] = new QLineEdit("0", box);
        radiusBoxes[static_cast<size_t>(i)]->setObjectName(i == 0 ? "lblSize_0" : "lblSize_1");
        radiusBoxes[static_cast<size_t>(i)]->setFixedWidth(30);
        grid->addWidget(diameterSliders[static_cast<size_t>(i)], i, 1);
        grid->addWidget(radiusBoxes[static_cast<size_t>(i)], i, 2);
        connect(diameterSliders[static_cast<size_t>(i)], &QSlider::valueChanged, this, [this, i](int v) {
            radiusBoxes[static_cast<size_t>(i)]->setText(QString::number(v));
            ComputePixelCounts(stepSlider->value(), i);
        });
        connect(radiusBoxes[static_cast<size_t>(i)], &QLineEdit::editingFinished, this, [this, i] { onRadiusEdited(i); });
    }
    radiusBoxes[1]->setReadOnly(true);
    grid->addWidget(smallLabel("[pix/2]", box, "Label2"), 0, 3, 2, 1);

    auto* counts = new QWidget(box);
    auto* countRow = new QHBoxLayout(counts);
    countRow->setContentsMargins(0, 0, 0, 0);
    minCountCaption = smallLabel("Min", counts, "Label7");
    maxCountCaption = smallLabel("Max", counts, "Label8");
    for (int i = 0; i < 2; ++i) {
        auto* label = smallLabel("0", counts, i == 0 ? "lblSizeMain_0" : "lblSizeMain_1");
        label->setToolTip("Mouse DblClick for select object");
        label->setFixedWidth(28);
        label->setAlignment(Qt::AlignCenter);
        label->installEventFilter(this);
        pixelCountLabels[static_cast<size_t>(i)] = label;
    }
    countRow->addWidget(minCountCaption);
    countRow->addWidget(pixelCountLabels[0]);
    countRow->addWidget(maxCountCaption);
    countRow->addWidget(pixelCountLabels[1]);
    countRow->addWidget(smallLabel("[count]", counts, "Label1"));
    grid->addWidget(smallLabel("Count pixels in nucleus:", box), 2, 0, 1, 4);
    grid->addWidget(counts, 3, 0, 1, 4);

    grid->addWidget(smallLabel("Distance/Step:", box, "Label3"), 4, 0, 1, 2);
    stepSlider = slider(Qt::Horizontal, 1, 5, 3, box, "VScroll2");
    stepLabel = smallLabel("3", box, "lblStep");
    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(stepSlider, 1);
    stepRow->addWidget(stepLabel);
    stepRow->addWidget(smallLabel("[pix]", box, "Label4"));
    grid->addLayout(stepRow, 5, 0, 1, 4);
    connect(stepSlider, &QSlider::valueChanged, this, [this](int v) {
        stepLabel->setText(QString::number(v));
        storeIfRemembering("cdStepObject", std::to_string(v));
    });
    return box;
}

QGroupBox* DetectionWindow::buildEtalonFrame()
{
    auto* box = frame("Edges Locations", settingsPanel);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(3, 2, 3, 2);
    grid->setVerticalSpacing(1);
    grid->addWidget(makeCommand(9, box), 0, 0);
    grid->addWidget(makeCommand(4, box), 1, 0);
    for (int i = 0; i < 2; ++i) {
        auto* swatch = smallLabel("", box, i == 0 ? "ShapeEt_0" : "ShapeEt_1");
        swatch->setFixedSize(22, 18);
        etalonSwatches[static_cast<size_t>(i)] = swatch;
        etalonCaptions[static_cast<size_t>(i)] = smallLabel(i == 0 ? "Max:" : "Min:", box, i == 0 ? "lblMin_0" : "lblMin_1");
        colourNumberLabel[static_cast<size_t>(i)] = smallLabel("0", box, i == 0 ? "lblColor_0" : "lblColor_1");
        colourNumberLabel[static_cast<size_t>(i)]->setAutoFillBackground(true);
        etalonCaptions[static_cast<size_t>(i)]->setAutoFillBackground(true);
        for (QWidget* w : {static_cast<QWidget*>(swatch), static_cast<QWidget*>(etalonCaptions[static_cast<size_t>(i)]),
                           static_cast<QWidget*>(colourNumberLabel[static_cast<size_t>(i)])})
            w->installEventFilter(this);
        grid->addWidget(swatch, i, 1);
        grid->addWidget(etalonCaptions[static_cast<size_t>(i)], i, 2);
        grid->addWidget(colourNumberLabel[static_cast<size_t>(i)], i, 3);
    }

    debugBox = new QCheckBox("Debugging", box);
    debugBox->setObjectName("Check1");
    grid->addWidget(debugBox, 2, 0, 1, 4);
    grid->addWidget(makeCommand(11, box), 3, 0, 1, 4);
    grid->addWidget(makeCommand(12, box), 4, 0, 1, 4);
    auto* row = new QHBoxLayout;
    row->addWidget(makeCommand(1, box));
    row->addWidget(makeCommand(10, box));
    grid->addLayout(row, 5, 0, 1, 4);
    commandButtons[1]->setEnabled(false);
    return box;
}

QGroupBox* DetectionWindow::buildFilterFrame()
{
    auto* box = frame("Special filters and commands", settingsPanel);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(3, 2, 3, 2);
    grid->setSpacing(1);
    const int rows[2][6] = {{6, 0, 15, 7, 16, 18}, {3, 13, 14, 8, 17, 5}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 6; ++c) {
            QToolButton* b = makeCommand(rows[r][c], box);
            b->setFixedSize(30, 24);
            grid->addWidget(b, r, c);
        }
    commandButtons[6]->setEnabled(false);
    commandButtons[0]->setEnabled(false);
    commandButtons[13]->setEnabled(false);
    return box;
}

QToolButton* DetectionWindow::makeCommand(int index, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString("chkCommand_%1").arg(index));
    b->setCheckable(true);
    b->setToolTip(QString::fromUtf8(kCommands[static_cast<size_t>(index)].toolTip));
    b->setText(QString::fromUtf8(kCommands[static_cast<size_t>(index)].text));
    if (index == 1 || index == 10 || index == 11 || index == 12)
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else if (index == 2 || index == 9 || index == 4)
        b->setFixedSize(30, 24);
    connect(b, &QToolButton::clicked, this, [this, index] { onCommandClicked(index); });
    commandButtons[static_cast<size_t>(index)] = b;
    return b;
}

void DetectionWindow::load()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const int tx = TwipsPerPixelX(), ty = TwipsPerPixelY();
        const TwipsPlace place =
            AutoDetectPlacement(openDetectionWindows, screen->geometry().width() * tx, width() * tx);
        move(place.left / tx, place.top / ty);
    }
    MoveToFreeSpace(this);
    // The tool windows stay as they are: they have no task-bar entry, so minimised they would be
    // lost to the user. This window is placed beside them where the screen has room and shares
    // their layer, so that it opens above them and each comes to the front when clicked.
    SetTopMost(this, true);
    ++openDetectionWindows;
    canvas->setCursor(Qt::ArrowCursor);
    setProgress(0, IdleProgressText());
    panels_[3]->setText(QString::fromStdString(MousePositionText(0, 0)));
    // The size the user knows the picture by; the working size it is examined at, when that differs.
    const bool scaled = sourceWidth > 0 && sourceHeight > 0 &&
                        (sourceWidth != static_cast<int>(pictureWidth) || sourceHeight != static_cast<int>(pictureHeight));
    QString size = QString::fromStdString(scaled ? PictureSizeText(sourceWidth, sourceHeight)
                                                 : PictureSizeText(pictureWidth, pictureHeight));
    if (scaled)
        size += QString(", examined at %1x%2").arg(static_cast<int>(pictureWidth)).arg(static_cast<int>(pictureHeight));
    panels_[0]->setText(size);
    ApplyStoredSettings();
    QApplication::restoreOverrideCursor();
}

QString DetectionWindow::statusPanel(int panel) const
{
    return panel >= 1 && panel <= 4 ? panels_[static_cast<size_t>(panel - 1)]->text() : QString();
}

void DetectionWindow::setProgress(double value, const std::string& text)
{
    progressBar->setValue(static_cast<int>(value));
    panels_[1]->setText(QString::fromStdString(text));
}

void DetectionWindow::setMainCaption(const std::string& caption)
{
    if (main_ && main_->windowTitle() != QString::fromStdString(caption))
        main_->setWindowTitle(QString::fromStdString(caption));
}

void DetectionWindow::LayOutPicture()
{
    if (isMinimized() || !pictureFrame)
        return;
    try {
        const int w = width(), h = height();
        const int hBar = horizontalScroll->sizeHint().height(), vBar = verticalScroll->sizeHint().width();
        statusBar_->setGeometry(0, h - 17, w, 17);
        const int frameHeight = std::max(h, 127) - 17 - 6 - hBar;
        const int panelHeight = h - 17 - 6;
        const bool scrolls = settingsPanel->minimumSizeHint().height() > panelHeight;
        const int panelWidth = kPanelWidth + (scrolls ? settingsArea->verticalScrollBar()->sizeHint().width() : 0);
        const int frameWidth = std::max(w, 32) - panelWidth - 4 - vBar;
        pictureFrame->setGeometry(0, 0, frameWidth, frameHeight);
        settingsArea->setGeometry(w - panelWidth, 0, panelWidth, panelHeight);
        progressBar->setGeometry(0, h - 17 - 6, w - panelWidth, 5);
        const QRect inner = pictureFrame->contentsRect();
        verticalScroll->setGeometry(pictureFrame->x() + pictureFrame->width(), pictureFrame->y(), vBar, pictureFrame->height());
        horizontalScroll->setGeometry(pictureFrame->x(), pictureFrame->y() + pictureFrame->height(), pictureFrame->width(), hBar);

        const int tpp = TwipsPerPixelX();
        const ScrollRange hr = AutoDetectScrollRange(static_cast<int>(pictureWidth), inner.width(), tpp);
        const ScrollRange vr = AutoDetectScrollRange(static_cast<int>(pictureHeight), inner.height(), tpp);
        horizontalScroll->setRange(0, hr.maximum);
        horizontalScroll->setPageStep(hr.largeStep);
        horizontalScroll->setSingleStep(hr.smallStep);
        verticalScroll->setRange(0, vr.maximum);
        verticalScroll->setPageStep(vr.largeStep);
        verticalScroll->setSingleStep(vr.smallStep);
        horizontalScroll->setVisible(hr.visible);
        verticalScroll->setVisible(vr.visible);
        canvas->move(inner.left() - horizontalScroll->value(), inner.top() - verticalScroll->value());
        // The clipboard is the user's: laying out this window leaves it alone.
    } catch (const std::exception& e) {
        ReportError(kAutoDetectName, "RedrawForm", kErrInvalidProcedureCall, e.what());
    }
}

void DetectionWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setMainCaption(main_ ? main_->mainCaption().toStdString() : WindowCaption("objLumiview"));
    LayOutPicture();
}

void DetectionWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        SaveAllSettings();
    if (event->type() != QEvent::WindowStateChange)
        return;
    // A maximised detection window hides the colour map and Sort methods windows; they come back,
    // where they were, when it is restored or minimised.
    for (const char* key : {"objPnt", "objColor"})
        ShowWindowByKey(key, isMaximized() ? kSwHide : kSwShow);
    LayOutPicture();
}

void DetectionWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        detector_->RequestEsc();
        stopAsked_ = true;
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DetectionWindow::closeEvent(QCloseEvent* event)
{
    if (running_) {
        // The run is still on the stack: it ends at its next check, then the window closes.
        detector_->RequestStop();
        stopAsked_ = true;
        closeAfterRun_ = true;
        event->ignore();
        return;
    }
    formUnload();
    event->accept();
}

void DetectionWindow::formUnload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    SaveAllSettings();
    if (openDetectionWindows > 0)
        --openDetectionWindows;
    bool sortWindowsNormal = true;
    for (const char* key : {"objPnt", "objColor"})
        if (QWidget* w = FindWindowByKey(key))
            sortWindowsNormal = sortWindowsNormal && w->isVisible() && !w->isMinimized() && !w->isMaximized();
    if (openDetectionWindows == 0 && !sortWindowsNormal)
        ShowToolWindows(kSwNormal);
    unloadChannelChooser();
    if (main_)
        for (QPointer<QWidget>& place : main_->detectionWindows)
            if (place == this)
                place = nullptr;
}

} // namespace tintara

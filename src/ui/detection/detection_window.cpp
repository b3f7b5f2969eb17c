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

int frmAutoDetect::loadedCount() { return openDetectionWindows; }

frmAutoDetect::frmAutoDetect(const AnalysisSession& session, frmLumiview* main, QWidget* parent)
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

frmAutoDetect::~frmAutoDetect()
{
    formUnload();
    UnregisterWindow(this);
}

void frmAutoDetect::buildControls()
{
    picForm = new QFrame(this);
    picForm->setObjectName("picForm");
    picForm->setAutoFillBackground(true);
    QPalette grey = picForm->palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    picForm->setPalette(grey);
    picForm->setFrameShape(QFrame::StyledPanel);
    picTest = new DetectionCanvas(picForm);
    picTest->setObjectName("picTest");
    connect(picTest, &DetectionCanvas::mousePressed, this, &frmAutoDetect::picMouseDown);
    connect(picTest, &DetectionCanvas::mouseMoved, this, &frmAutoDetect::picMouseMove);
    connect(picTest, &DetectionCanvas::mouseReleased, this, &frmAutoDetect::picMouseUp);
    connect(picTest, &DetectionCanvas::keyPressed, this, &frmAutoDetect::picKeyDown);

    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    HScroll1->setObjectName("HScroll1");
    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName("VScroll1");
    connect(HScroll1, &QScrollBar::valueChanged, this, [this](int v) { picTest->move(-v, picTest->y()); });
    connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) { picTest->move(picTest->x(), -v); });

    Frame1 = buildPanel();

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

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
}

QWidget* frmAutoDetect::buildPanel()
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
    hematoxylinPanel = new HematoxylinPanel(main_, picTest, panel);
    hematoxylinPanel->region = [this] {
        return TypType == 2 ? QRect(static_cast<int>(KoefWidth), static_cast<int>(KoefHeight), picTest->picture().width(),
                                    picTest->picture().height())
                            : QRect();
    };
    column->addWidget(hematoxylinPanel);

    Check2 = new QCheckBox("Remember last setting", panel);
    Check2->setObjectName("Check2");
    connect(Check2, &QCheckBox::stateChanged, this, [this] { Check2_Click(); });
    column->addWidget(Check2);

    auto* buttons = new QHBoxLayout;
    cmdLoad = new QPushButton("Load setup ", panel);
    cmdLoad->setObjectName("cmdLoad");
    cmdSave = new QPushButton("Save setup", panel);
    cmdSave->setObjectName("cmdSave");
    cmdExit = new QPushButton("Exit", panel);
    cmdExit->setObjectName("cmdExit");
    cmdExit->setDefault(true);
    for (QPushButton* b : {cmdLoad, cmdSave, cmdExit})
        buttons->addWidget(b);
    connect(cmdLoad, &QPushButton::clicked, this, &frmAutoDetect::cmdLoad_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmAutoDetect::cmdSave_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmAutoDetect::cmdExit_Click);
    column->addLayout(buttons);
    column->addStretch(1);
    return panel;
}

QGroupBox* frmAutoDetect::buildAdjustFrame()
{
    auto* box = new QGroupBox(Frame1);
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
    lblContrastAmount = amount("[100x1]", "lblContrastAmount");
    grid->addWidget(lblContrastAmount, 0, 1, Qt::AlignRight);
    hscContrast = slider(Qt::Horizontal, 0, 50, 25, box, "hscContrast");
    hscContrast->setSingleStep(5);
    hscContrast->setPageStep(5);
    grid->addWidget(hscContrast, 1, 0, 1, 2);
    scale(2, {"50", "60", "100", "160", "200"});

    grid->addWidget(smallLabel("Brightness", box), 3, 0);
    lblBrightnessAmount = amount("0  [R]", "lblBrightnessAmount");
    grid->addWidget(lblBrightnessAmount, 3, 1, Qt::AlignRight);
    hscBrightness = slider(Qt::Horizontal, 0, 200, 100, box, "hscBrightness");
    grid->addWidget(hscBrightness, 4, 0, 1, 2);
    scale(5, {"-100", "0", "100"});

    connect(hscContrast, &QSlider::valueChanged, this, [this] { contrastChanged(); });
    connect(hscBrightness, &QSlider::valueChanged, this, [this] { brightnessChanged(); });
    return box;
}

QGroupBox* frmAutoDetect::buildSizeFrame()
{
    auto* box = frame("Foret's diameter", Frame1);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(3, 2, 3, 2);
    grid->setVerticalSpacing(1);
    grid->addWidget(makeCommand(2, box), 0, 0, 2, 1);
    for (int i = 0; i < 2; ++i) {
        VScroll3[static_cast<size_t>(i)] = slider(Qt::Horizontal, 2, 20, 2, box, i == 0 ? "VScroll3_0" : "VScroll3_1");
        lblSize[static_cast<size_t>(i)] = new QLineEdit("0", box);
        lblSize[static_cast<size_t>(i)]->setObjectName(i == 0 ? "lblSize_0" : "lblSize_1");
        lblSize[static_cast<size_t>(i)]->setFixedWidth(30);
        grid->addWidget(VScroll3[static_cast<size_t>(i)], i, 1);
        grid->addWidget(lblSize[static_cast<size_t>(i)], i, 2);
        connect(VScroll3[static_cast<size_t>(i)], &QSlider::valueChanged, this, [this, i](int v) {
            lblSize[static_cast<size_t>(i)]->setText(QString::number(v));
            ComputePixelCounts(VScroll2->value(), i);
        });
        connect(lblSize[static_cast<size_t>(i)], &QLineEdit::editingFinished, this, [this, i] { lblSizeValidate(i); });
    }
    lblSize[1]->setReadOnly(true);
    grid->addWidget(smallLabel("[pix/2]", box, "Label2"), 0, 3, 2, 1);

    auto* counts = new QWidget(box);
    auto* countRow = new QHBoxLayout(counts);
    countRow->setContentsMargins(0, 0, 0, 0);
    Label7 = smallLabel("Min", counts, "Label7");
    Label8 = smallLabel("Max", counts, "Label8");
    for (int i = 0; i < 2; ++i) {
        auto* label = smallLabel("0", counts, i == 0 ? "lblSizeMain_0" : "lblSizeMain_1");
        label->setToolTip("Mouse DblClick for select object");
        label->setFixedWidth(28);
        label->setAlignment(Qt::AlignCenter);
        label->installEventFilter(this);
        lblSizeMain[static_cast<size_t>(i)] = label;
    }
    countRow->addWidget(Label7);
    countRow->addWidget(lblSizeMain[0]);
    countRow->addWidget(Label8);
    countRow->addWidget(lblSizeMain[1]);
    countRow->addWidget(smallLabel("[count]", counts, "Label1"));
    grid->addWidget(smallLabel("Count pixels in nucleus:", box), 2, 0, 1, 4);
    grid->addWidget(counts, 3, 0, 1, 4);

    grid->addWidget(smallLabel("Distance/Step:", box, "Label3"), 4, 0, 1, 2);
    VScroll2 = slider(Qt::Horizontal, 1, 5, 3, box, "VScroll2");
    lblStep = smallLabel("3", box, "lblStep");
    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(VScroll2, 1);
    stepRow->addWidget(lblStep);
    stepRow->addWidget(smallLabel("[pix]", box, "Label4"));
    grid->addLayout(stepRow, 5, 0, 1, 4);
    connect(VScroll2, &QSlider::valueChanged, this, [this](int v) {
        lblStep->setText(QString::number(v));
        storeIfRemembering("cdStepObject", std::to_string(v));
    });
    return box;
}

QGroupBox* frmAutoDetect::buildEtalonFrame()
{
    auto* box = frame("Edges Locations", Frame1);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(3, 2, 3, 2);
    grid->setVerticalSpacing(1);
    grid->addWidget(makeCommand(9, box), 0, 0);
    grid->addWidget(makeCommand(4, box), 1, 0);
    for (int i = 0; i < 2; ++i) {
        auto* swatch = smallLabel("", box, i == 0 ? "ShapeEt_0" : "ShapeEt_1");
        swatch->setFixedSize(22, 18);
        ShapeEt[static_cast<size_t>(i)] = swatch;
        lblMin[static_cast<size_t>(i)] = smallLabel(i == 0 ? "Max:" : "Min:", box, i == 0 ? "lblMin_0" : "lblMin_1");
        lblColor[static_cast<size_t>(i)] = smallLabel("0", box, i == 0 ? "lblColor_0" : "lblColor_1");
        lblColor[static_cast<size_t>(i)]->setAutoFillBackground(true);
        lblMin[static_cast<size_t>(i)]->setAutoFillBackground(true);
        for (QWidget* w : {static_cast<QWidget*>(swatch), static_cast<QWidget*>(lblMin[static_cast<size_t>(i)]),
                           static_cast<QWidget*>(lblColor[static_cast<size_t>(i)])})
            w->installEventFilter(this);
        grid->addWidget(swatch, i, 1);
        grid->addWidget(lblMin[static_cast<size_t>(i)], i, 2);
        grid->addWidget(lblColor[static_cast<size_t>(i)], i, 3);
    }

    Check1 = new QCheckBox("Debugging", box);
    Check1->setObjectName("Check1");
    grid->addWidget(Check1, 2, 0, 1, 4);
    grid->addWidget(makeCommand(11, box), 3, 0, 1, 4);
    grid->addWidget(makeCommand(12, box), 4, 0, 1, 4);
    auto* row = new QHBoxLayout;
    row->addWidget(makeCommand(1, box));
    row->addWidget(makeCommand(10, box));
    grid->addLayout(row, 5, 0, 1, 4);
    chkCommand[1]->setEnabled(false);
    return box;
}

QGroupBox* frmAutoDetect::buildFilterFrame()
{
    auto* box = frame("Special filters and commands", Frame1);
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
    chkCommand[6]->setEnabled(false);
    chkCommand[0]->setEnabled(false);
    chkCommand[13]->setEnabled(false);
    return box;
}

QToolButton* frmAutoDetect::makeCommand(int index, QWidget* parent)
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
    connect(b, &QToolButton::clicked, this, [this, index] { chkCommandClick(index); });
    chkCommand[static_cast<size_t>(index)] = b;
    return b;
}

void frmAutoDetect::load()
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
    picTest->setCursor(Qt::ArrowCursor);
    setProgress(0, IdleProgressText());
    panels_[3]->setText(QString::fromStdString(MousePositionText(0, 0)));
    panels_[0]->setText(QString::fromStdString(PictureSizeText(PicWidth, PicHeight)));
    SetAllCommand();
    QApplication::restoreOverrideCursor();
}

QString frmAutoDetect::statusPanel(int panel) const
{
    return panel >= 1 && panel <= 4 ? panels_[static_cast<size_t>(panel - 1)]->text() : QString();
}

void frmAutoDetect::setProgress(double value, const std::string& text)
{
    ProgressBar->setValue(static_cast<int>(value));
    panels_[1]->setText(QString::fromStdString(text));
}

void frmAutoDetect::setMainCaption(const std::string& caption)
{
    if (main_ && main_->windowTitle() != QString::fromStdString(caption))
        main_->setWindowTitle(QString::fromStdString(caption));
}

void frmAutoDetect::RedrawForm()
{
    if (isMinimized() || !picForm)
        return;
    try {
        const int w = width(), h = height();
        const int hBar = HScroll1->sizeHint().height(), vBar = VScroll1->sizeHint().width();
        statusBar_->setGeometry(0, h - 17, w, 17);
        const int frameHeight = std::max(h, 127) - 17 - 6 - hBar;
        const int frameWidth = std::max(w, 32) - Frame1->width() - 4 - vBar;
        picForm->setGeometry(0, 0, frameWidth, frameHeight);
        Frame1->setGeometry(w - Frame1->width(), 0, Frame1->width(), h - 17 - 6);
        ProgressBar->setGeometry(0, h - 17 - 6, w - Frame1->width(), 5);
        const QRect inner = picForm->contentsRect();
        VScroll1->setGeometry(picForm->x() + picForm->width(), picForm->y(), vBar, picForm->height());
        HScroll1->setGeometry(picForm->x(), picForm->y() + picForm->height(), picForm->width(), hBar);

        const int tpp = TwipsPerPixelX();
        const ScrollRange hr = AutoDetectScrollRange(static_cast<int>(PicWidth), inner.width(), tpp);
        const ScrollRange vr = AutoDetectScrollRange(static_cast<int>(PicHeight), inner.height(), tpp);
        HScroll1->setRange(0, hr.maximum);
        HScroll1->setPageStep(hr.largeStep);
        HScroll1->setSingleStep(hr.smallStep);
        VScroll1->setRange(0, vr.maximum);
        VScroll1->setPageStep(vr.largeStep);
        VScroll1->setSingleStep(vr.smallStep);
        HScroll1->setVisible(hr.visible);
        VScroll1->setVisible(vr.visible);
        picTest->move(inner.left() - HScroll1->value(), inner.top() - VScroll1->value());
        // The clipboard is the user's: laying out this window leaves it alone.
    } catch (const std::exception& e) {
        ReportError(kAutoDetectName, "RedrawForm", kErrInvalidProcedureCall, e.what());
    }
}

void frmAutoDetect::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setMainCaption(main_ ? main_->mainCaption().toStdString() : WindowCaption("objLumiview"));
    RedrawForm();
}

void frmAutoDetect::changeEvent(QEvent* event)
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
    RedrawForm();
}

void frmAutoDetect::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        detector_->RequestEsc();
        stopAsked_ = true;
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmAutoDetect::closeEvent(QCloseEvent* event)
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

void frmAutoDetect::formUnload()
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
        for (QPointer<QWidget>& place : main_->frmAuto)
            if (place == this)
                place = nullptr;
}

} // namespace tintara

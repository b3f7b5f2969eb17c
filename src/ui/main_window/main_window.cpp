#include "ui/main_window/main_window.h"
#include "core/analysis/analysis_session.h"
#include "ui/base/session_signals.h"
#include "io/program/program_services.h"

#include "io/picture/pixel_buffer_image.h"
#include "core/main_window/picture_layout.h"
#include "core/targets/target_size.h"
#include "core/main_window/window_placement.h"
#include "core/main_window/zoom.h"
#include "ui/base/picture_box.h"
#include "ui/targets/target_layer.h"
#include "ui/main_window/tool_icons.h"
#include "core/base/ini_profile.h"
#include "core/base/notices.h"
#include "core/program/shared_procedures.h"
#include "core/base/settings_store.h"
#include "core/base/version.h"
#include "core/base/window_keys.h"
#include "ui/base/caption_drag.h"
#include "ui/base/free_space.h"
#include "ui/base/window_registry.h"
#include "ui/base/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QDate>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace tintara {

// The targets' view of the main window.
class MainWindow::Links : public TargetEditorLinks {
public:
    explicit Links(MainWindow& window) : window_(window) {}
    const PixelSource* picture() override
    {
        return window_.analysedImage_.isNull() ? nullptr : &window_.analysedPixels_;
    }
    void targetInserted() override
    {
        window_.strip_.targetsInserted();
        window_.applyStrip();
    }

private:
    MainWindow& window_;
};

// What the window does when it hears its session: the tool strip and the picture follow changes
// of the targets made elsewhere, and the picture is shown at a zoom chosen elsewhere.
class MainWindow::SessionWatch : public AnalysisObserver {
public:
    explicit SessionWatch(MainWindow& window) : window_(window) { window_.session_.addObserver(this); }
    ~SessionWatch() override { window_.session_.removeObserver(this); }
    SessionWatch(const SessionWatch&) = delete;
    SessionWatch& operator=(const SessionWatch&) = delete;

    void targetsCleared() override { window_.showTargetsCleared(); }
    void targetsTransferred(int added) override { window_.showTargetsTransferred(added); }
    void zoomLevelChosen(int level) override { window_.zoomToLevel(level, true); }

private:
    MainWindow& window_;
};

MainWindow::MainWindow(QWidget* parent) : MainWindow(programSession(), parent) {}

const AppState& MainWindow::analysisState() const { return session_.state(); }

MainWindow::MainWindow(AnalysisSession& session, QWidget* parent) : QWidget(parent), session_(session)
{
    setObjectName("frmLumiview");
    setWindowTitle(QString::fromStdString(WindowCaption("objLumiview")));
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true);
    resize(TwipsToPixelsX(10590), TwipsToPixelsY(8265));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    editor_ = &session_.editor();
    // One main window per run: its targets start empty.
    editor_->ClearTargets();
    editor_->marks().clearAll();
    editor_->mode = 2;
    links_ = std::make_unique<Links>(*this);
    editor_->setLinks(links_.get());
    session_.setStartDiameter(diameter_);
    editor_->forgetHistory();
    editor_->setHistoryListener([this] { updateUndoItems(); });
    buildControls();
    watch_ = std::make_unique<SessionWatch>(*this);
    timer_ = new QTimer(this);
    timer_->setInterval(5);
    connect(timer_, &QTimer::timeout, this, &MainWindow::timerTick);
    hooks.endProgram = [] { QCoreApplication::exit(0); };
    // A sort method makes the Calculate button usable (the unsorted view disables it).
    connect(&sessionSignals(), &SessionSignals::methodChosenSignal, this, [this](int method) {
        if (method != 0)
            setToolEnabled(10, true);
    });
    RegisterWindow(this);
    // The caption names a slide field's picture; the key finds the window all the same.
    SetWindowKey(this, "objLumiview");
}

MainWindow::~MainWindow()
{
    watch_.reset();
    UnregisterWindow(this);
    if (&editor_->links() == links_.get()) {
        editor_->setLinks(nullptr);
        session_.setStartDiameter(-1);
    }
    editor_->setHistoryListener(nullptr);
    if (tray_)
        tray_->hide();
}

void MainWindow::buildControls()
{
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName("SmartMenuXP1");
    menuBar_->setNativeMenuBar(false);

    buildToolStrip();
    // The menu and the tool buttons stay reachable: no window is ever placed over them.
    KeepClear(menuBar_);
    KeepClear(commandBar);

    pictureFrame_ = new QFrame(this);
    pictureFrame_->setObjectName("picForm");
    pictureFrame_->setAutoFillBackground(true);
    QPalette grey = pictureFrame_->palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    pictureFrame_->setPalette(grey);
    pictureBox_ = new PictureBox(pictureFrame_);
    pictureBox_->setObjectName("picMain");
    pictureBox_->hide();
    // The picture is the work: tool windows open beside it where the screen has room.
    KeepInView(pictureBox_);
    buildStartHint();
    targetLayer_ = new TargetLayer(*editor_, pictureBox_);
    connect(pictureBox_, &PictureBox::keyPressed, this, &MainWindow::scrollKey);
    connect(targetLayer_, &TargetLayer::pointerMoved, this, [this](int target, double x, double y) {
        targetBox->setText(QString::number(target));
        xBox->setText(QString::number(static_cast<int>(x)));
        yBox->setText(QString::number(static_cast<int>(y)));
    });
    connect(targetLayer_, &TargetLayer::selectionReleased, this, [this] {
        const PixelRect r = editor_->selection().bufferSource();
        if (r.width > 0 && r.height > 0)
            setSelectionBuffer(analysedPicture().copy(r.left, r.top, r.width, r.height), r.left, r.top);
    });

    horizontalScroll = new QScrollBar(Qt::Horizontal, this);
    horizontalScroll->setObjectName("HScroll1");
    verticalScroll = new QScrollBar(Qt::Vertical, this);
    verticalScroll->setObjectName("VScroll1");
    connect(horizontalScroll, &QScrollBar::valueChanged, this, [this](int v) { pictureBox_->move(-std::abs(v), pictureBox_->y()); });
    connect(verticalScroll, &QScrollBar::valueChanged, this, [this](int v) { pictureBox_->move(pictureBox_->x(), -std::abs(v)); });
    scrollCorner = new QWidget(this);
    scrollCorner->setObjectName("picConer");
    scrollCorner->setFixedSize(kScrollBarThickness, kHScrollHeight);

    pictureSizeLabel = new QLabel(QString::fromLatin1(kNoPictureSizeLabel), this);
    pictureSizeLabel->setObjectName("lblSize");
    QFont small = pictureSizeLabel->font();
    small.setPointSize(7);
    pictureSizeLabel->setFont(small);
    buildStatusBar();
}

void MainWindow::buildToolStrip()
{
    commandBar = new QFrame(this);
    commandBar->setObjectName("Frame3");
    commandBar->setFrameShape(QFrame::NoFrame);
    commandBar->setFixedHeight(TwipsToPixelsY(435) + 10);
    CaptionDrag::install(commandBar);
    for (const ToolButtonInfo& info : kToolButtonTable) {
        auto* button = new QToolButton(commandBar);
        button->setObjectName(QString("chkCommand%1").arg(info.index));
        button->setCheckable(true);
        button->setToolTip(info.tip);
        button->setIcon(ToolButtonIcon(info.index));
        button->setIconSize(QSize(20, 20));
        button->setFixedSize(TwipsToPixelsX(495), TwipsToPixelsY(435));
        button->setEnabled(false);
        if (info.leftTwips < 0)
            button->hide();
        else
            button->move(TwipsToPixelsX(info.leftTwips), 6);
        const int index = info.index;
        connect(button, &QToolButton::clicked, this, [this, index] { onCommandClicked(index); });
        button->installEventFilter(this);
        toolButtons_[static_cast<size_t>(index)] = button;
    }

    readoutFrame = new QFrame(commandBar);
    readoutFrame->setObjectName("Shape1");
    readoutFrame->setAutoFillBackground(true);
    QPalette readout = readoutFrame->palette();
    readout.setColor(QPalette::Window, QColor(0, 0, 128));
    readoutFrame->setPalette(readout);
    auto makeBox = [this](QLineEdit*& box, const char* name) {
        box = new QLineEdit(commandBar);
        box->setObjectName(name);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setFixedSize(28, 16);
        QFont small = box->font();
        small.setPointSize(7);
        box->setFont(small);
        box->setAlignment(Qt::AlignRight);
    };
    auto makeLabel = [this](QLabel*& label, const char* name, const char* text) {
        label = new QLabel(text, commandBar);
        label->setObjectName(name);
        QFont small = label->font();
        small.setPointSize(7);
        label->setFont(small);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(p);
        label->adjustSize();
    };
    makeLabel(targetCaption, "Label5", "Target  ID -");
    makeBox(targetBox, "Text3");
    makeLabel(xCaption, "Label4", " X -");
    makeBox(xBox, "Text1");
    makeLabel(yCaption, "Label1", " Y -");
    makeBox(yBox, "Text2");
}

void MainWindow::buildStatusBar()
{
    statusStrip = new QStatusBar(this);
    statusStrip->setObjectName("StatusBar1");
    statusStrip->setSizeGripEnabled(false);
    for (size_t i = 0; i < panels_.size(); ++i) {
        panels_[i] = new QLabel(statusStrip);
        panels_[i]->setFrameShape(QFrame::Panel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        QFont small = panels_[i]->font();
        small.setPointSize(7);
        panels_[i]->setFont(small);
        statusStrip->addWidget(panels_[i], i == 0 ? 1 : 0);
    }
}

void MainWindow::placeReadout()
{
    // The readout block sits at the right end of the strip once the window is wide enough: the
    // pointer position on the first row, the target number under it. The strip's own coordinates
    // are reckoned from the window's width.
    if (width() < 701)
        return;
    const int row1 = 3;
    const int row2 = 20;
    xCaption->move(width() - TwipsToPixelsX(3195), row1);
    xBox->move(xCaption->x() + TwipsToPixelsX(240), row1);
    yCaption->move(xBox->x() + TwipsToPixelsX(480), row1);
    yBox->move(yCaption->x() + std::max(TwipsToPixelsX(195), yCaption->width()), row1);
    targetCaption->move(yBox->x() - TwipsToPixelsX(915), row2);
    targetBox->move(targetCaption->x() + TwipsToPixelsX(915), row2);
    const int shapeWidth = TwipsToPixelsX(1380);
    readoutFrame->setGeometry(width() - shapeWidth - TwipsToPixelsX(1845) - 2, 0, shapeWidth + 4, 38);
    readoutFrame->lower();
}

void MainWindow::setToolEnabled(int index, bool enabled)
{
    strip_.setEnabled(index, enabled);
    applyStrip();
}

void MainWindow::applyStrip()
{
    for (int i = 0; i < kToolButtons; ++i) {
        QToolButton* b = toolButtons_[static_cast<size_t>(i)];
        b->setEnabled(strip_.enabled(i));
        b->setChecked(strip_.value(i) == 1);
    }
}

std::string MainWindow::tempFile(const char* name) const { return analysisState().paths.TempPath + "/" + name; }

int MainWindow::startDiameter() const
{
    return StartDiameter(settings().dia("cdDiameterSetting"), settings().dia("cdCheckSettingSave"));
}

void MainWindow::formLoad()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(windowIcon(), this);
        tray_->setToolTip(windowTitle());
        tray_->show();
    }
    BuildMenu();
    session_.startAfresh();
    pictureBox_->move(0, 0);

    diameter_ = startDiameter();
    session_.setStartDiameter(diameter_);
    if (analysisState().SortMethod > 0)
        session_.showStartDiameter(diameter_);
    editor_->ChangeDiameter(TemplateDiameter(diameter_));

    pictureSizeLabel->setText(QString::fromLatin1(kNoPictureSizeLabel));
    panels_[1]->setText(QString::fromStdString(VersionLabel() + " " + NoticeLine(QDate::currentDate().year())));
    QFile::remove(QString::fromStdString(tempFile("HSL_RGB.htm")));
    ResetSelectionBuffer();
    strip_ = ToolStrip();
    applyStrip();

    const std::string stored = settings().dia("cdWindStateSetting");
    const int windowState = stored.empty() ? 0 : static_cast<int>(leadingNumber(stored));
    if (windowState == 1)
        setWindowState(Qt::WindowMinimized);
    else if (windowState == 2)
        setWindowState(Qt::WindowMaximized);
    else
        loadWindowPosition();
    LayOutPicture();
    timer_->start();
}

void MainWindow::loadWindowPosition()
{
    const std::string& ini = analysisState().paths.IniPath;
    auto read = [&](const char* key, int current) {
        const std::string text = GetPrivateProfileString("POSICION", key, std::to_string(current), 255, ini);
        return leadingNumber(TextBeforeControlChar(text));
    };
    const int tx = TwipsPerPixelX();
    const int ty = TwipsPerPixelY();
    WindowRect stored;
    stored.top = StoredTwipsToPixels(read("FORM_Top", y() * ty), ty);
    stored.left = StoredTwipsToPixels(read("FORM_Left", x() * tx), tx);
    stored.width = StoredTwipsToPixels(read("FORM_Width", width() * tx), tx);
    stored.height = StoredTwipsToPixels(read("FORM_Height", height() * ty), ty);
    // The screen under the stored window's corner, or the main one when it is on none (a screen
    // since taken away, or a damaged profile).
    QScreen* screen = QGuiApplication::screenAt(QPoint(stored.left, stored.top));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const WindowRect fitted =
        FitWindowToArea(stored, {available.x(), available.y(), available.width(), available.height()});
    move(fitted.left, fitted.top);
    resize(fitted.width, fitted.height);
}

void MainWindow::ResetSelectionBuffer()
{
    selectionBuffer_ = QImage();
    buffLeft_ = buffTop_ = 0;
}

void MainWindow::setSelectionBuffer(const QImage& image, int left, int top)
{
    selectionBuffer_ = image;
    buffLeft_ = left;
    buffTop_ = top;
}


QString MainWindow::sizeLabel() const { return pictureSizeLabel->text(); }

QString MainWindow::statusPanel(int panel) const
{
    return panel >= 1 && panel <= 4 ? panels_[static_cast<size_t>(panel - 1)]->text() : QString();
}

bool MainWindow::trayIconShown() const { return tray_ && tray_->isVisible(); }

void MainWindow::timerTick()
{
    if (++ticks_ < 5)
        return;
    ticks_ = 0;
    if (isMinimized())
        return;
    switch (ProgramForeground()) {
    case Foreground::Program:
        wasActive_ = true;
        break;
    case Foreground::Nobody:
        // No window is in front (the desktop was clicked, or a box closed and the window manager
        // gave the focus to nothing): the tool windows stay as they are.
        return;
    case Foreground::Other:
        // Another application is in front, or the window system holds the keyboard while it
        // moves a window of the program by the mouse: hiding the window would end that move, and
        // with the button still down the user is at work in the program.
        // Before the program was ever in front, the tool windows follow the active window's
        // caption as ever.
        if (!wasActive_)
            break;
        if (!CaptionDrag::inProgress() && QGuiApplication::mouseButtons() == Qt::NoButton)
            ShowToolWindows(kSwHide);
        return;
    }
    // The program's own boxes and dialogs are not another application: hiding the tool windows
    // under them and showing them again afterwards would bring them back above the box, and above
    // a window opened when the box was answered.
    if (QApplication::activeModalWidget())
        return;
    const int command = ToolWindowsCommandFor(ForegroundCaption(true).toStdString());
    if (command >= 0)
        ShowToolWindows(command);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!isMinimized())
        LayOutPicture();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (isMinimized()) {
        ShowToolWindows(kSwHide);
        return;
    }
    const QString caption = mainCaption();
    if (windowTitle() != caption)
        setWindowTitle(caption);
    ShowToolWindows(kSwShow);
    if (isMaximized())
        for (const QPointer<QWidget>& w : detectionWindows)
            if (w)
                w->showMinimized();
    LayOutPicture();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        for (int i = 0; i < kToolButtons; ++i) {
            if (watched != toolButtons_[static_cast<size_t>(i)])
                continue;
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                onCommandClicked(i);
                return true;
            }
            if (key == Qt::Key_Escape) {
                closeOnEscape();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        closeOnEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MainWindow::holdsWork()
{
    if (analysisState().LiveTargets > 0)
        return true;
    if (session_.hasResults())
        return true;
    for (int type = 0; type < kTypeIndexCount; ++type)
        if (!editor_->marks().of(type).empty())
            return true;
    return false;
}

bool MainWindow::mayCloseWithWork()
{
    return !holdsWork() || notices().askToDiscard(kCloseWithWorkQuestion, "Information", false);
}

bool MainWindow::mayReplaceWork()
{
    return !holdsWork() || notices().askToDiscard(kReplaceWithWorkQuestion, "Information", true);
}

void MainWindow::closeOnEscape()
{
    // Esc stays the quick way out; the close asks before one stray key throws away a count.
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Every way out (Esc, the title bar, the window system) asks the same question when work
    // would be lost; the menu's Exit has asked already.
    if (!exiting_ && !closed_ && !mayCloseWithWork()) {
        event->ignore();
        return;
    }
    if (!exiting_ && !closed_) {
        closed_ = true;
        closingSteps();
    }
    event->accept();
}

void MainWindow::closingSteps()
{
    QFile::remove(QString::fromStdString(tempFile("HSL_RGB.htm")));
    QFile::remove(QString::fromStdString(tempFile("tmp.bmp")));
    if (!slideWorkingFile_.empty())
        QFile::remove(QString::fromStdString(slideWorkingFile_));
    if (tray_)
        tray_->hide();
    settings().setDia("cdZoomSetting", "4");

    for (QPointer<QWidget>& w : detectionWindows)
        if (w)
            w->close();
    // Every other window of the program unloads with the main window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->windowTitle().startsWith(QString::fromStdString(WindowCaption("objLumiview"))))
            w->close();
    session_.dropReaders();

    const int windowState = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
    if (windowState == 0) {
        const std::string& ini = analysisState().paths.IniPath;
        const int tx = TwipsPerPixelX();
        const int ty = TwipsPerPixelY();
        WritePrivateProfileString("POSICION", "FORM_Top", std::to_string(y() * ty), ini);
        WritePrivateProfileString("POSICION", "FORM_Left", std::to_string(x() * tx), ini);
        WritePrivateProfileString("POSICION", "FORM_Width", std::to_string(width() * tx), ini);
        WritePrivateProfileString("POSICION", "FORM_Height", std::to_string(height() * ty), ini);
    }
    settings().setDia("cdWindStateSetting", std::to_string(windowState));
    timer_->stop();
}

} // namespace tintara

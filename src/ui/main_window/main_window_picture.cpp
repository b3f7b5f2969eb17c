// The main window's picture: opening it, showing it at a zoom level, laying out the picture area
// and scrolling it.
#include "io/picture/picture_file.h"
#include "core/main_window/picture_layout.h"
#include "core/targets/target_size.h"
#include "core/main_window/zoom.h"
#include "ui/main_window/main_window.h"
#include "core/analysis/analysis_session.h"
#include "ui/base/session_signals.h"
#include "ui/base/picture_box.h"
#include "ui/targets/target_layer.h"
#include "core/program/shared_procedures.h"
#include "core/base/settings_store.h"
#include "ui/base/free_space.h"
#include "ui/base/window_registry.h"
#include "ui/base/tool_window.h"
#include "ui/base/twips.h"
#include "ui/base/window_factory.h"
#include "core/base/notices.h"
#include "ui/base/busy_cursor.h"
#include "ui/base/stain_session.h"
#include "core/picture/picture_resolution.h"
#include "ui/dialogs/picture_browser.h"
#include "core/base/numbers.h"
#include "io/program/program_services.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <algorithm>
#include <array>
#include <exception>
#include <new>

namespace tintara {

namespace {

double screenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

void closeWindow(const char* key)
{
    if (QWidget* w = FindWindowByKey(key))
        w->close();
}

// Shows the window of the key, loading it first when it is not open.
void showWindow(const char* key)
{
    if (QWidget* w = FindWindowByKey(key)) {
        w->setVisible(true);
        return;
    }
    if (QWidget* w = MakeWindow(key)) {
        if (auto* tool = qobject_cast<ToolWindow*>(w))
            tool->load();
        else
            w->show();
    }
}

int storedZoomLevel()
{
    const int level = ZoomLevelFromSetting(settings().dia("cdZoomSetting"));
    // A damaged setting must not shrink the picture to nothing.
    return level >= 0 && level < kZoomLevels ? level : kDefaultZoomLevel;
}

} // namespace

void MainWindow::setDisplayed(const QImage& image)
{
    pictureBox_->showScaled(image, image.size());
    targetLayer_->setGeometry(0, 0, image.width(), image.height());
    targetLayer_->setScale(1.0, 1.0);
    // Shared with the picture box, so sampling costs no copy; what is later drawn into the box
    // gets a copy of its own there.
    analysedImage_ = image.convertToFormat(QImage::Format_RGB32);
    pictureWidth_ = image.width();
    pictureHeight_ = image.height();
}

void MainWindow::showScaled(const QImage& image, const QSize& shown)
{
    pictureBox_->showScaled(image, shown);
    targetLayer_->setGeometry(0, 0, shown.width(), shown.height());
    targetLayer_->setScale(viewScaleX(), viewScaleY());
    pictureWidth_ = shown.width();
    pictureHeight_ = shown.height();
}

QImage MainWindow::displayedPicture() const { return pictureBox_->shownImage(); }

QSize MainWindow::displayedSize() const { return pictureBox_->shownSize(); }

double MainWindow::viewScaleX() const
{
    const int shown = pictureBox_->shownSize().width();
    return analysedImage_.width() > 0 && shown > 0 ? static_cast<double>(shown) / analysedImage_.width() : 1.0;
}

double MainWindow::viewScaleY() const
{
    const int shown = pictureBox_->shownSize().height();
    return analysedImage_.height() > 0 && shown > 0 ? static_cast<double>(shown) / analysedImage_.height() : 1.0;
}

bool MainWindow::OpenPicture(int typeLoad, int loadResult, const std::string& path)
{
    bool loaded = false;
    if (!path.empty() && QFileInfo::exists(QString::fromStdString(path))) {
        loaded = LoadProcess(typeLoad, true, path);
    } else {
        const bool results = session_.hasResults();
        if (!mayReplaceWork())
            return false;
        ShowWindowByKey("frmCalculate", kSwMinimize);
        closeWindow("frmViewHTML");
        loaded = LoadProcess(typeLoad, results ? 1 : loadResult, "");
    }
    pictureLoaded_ = loaded;
    if (!loaded)
        return false;

    // The Sort methods window is shown first: the main window makes room for it, also on the
    // first opening, when it was not loaded yet.
    const bool sortWindowsWereOpen = IsWindowOpen("objColor") && IsWindowOpen("objPnt");
    showWindow("objColor");
    showWindow("objPnt");
    if (!isMaximized()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int tx = TwipsPerPixelX();
        const int ty = TwipsPerPixelY();
        if (screen) {
            const QWidget* sortWindow = FindWindowByKey("objColor");
            const int sortWidth = sortWindow ? sortWindow->frameGeometry().width() * tx : 0;
            const int top = CentredTopTwips(screen->geometry().height() * ty, frameGeometry().height() * ty);
            const int left = CentredLeftTwips(screen->geometry().width() * tx, sortWidth, frameGeometry().width() * tx);
            // On a narrow screen the menu and the first tool buttons stay on it.
            move(std::max(left / tx, screen->geometry().left()), top / ty);
        }
    }
    // The room made above is where the Sort methods and colour map windows go when they have
    // just opened; windows that were open already keep their places, but never over the menu
    // and tool buttons.
    auto* sortWindow = qobject_cast<ToolWindow*>(FindWindowByKey("objColor"));
    auto* mapWindow = qobject_cast<ToolWindow*>(FindWindowByKey("objPnt"));
    if (!sortWindowsWereOpen && sortWindow && mapWindow) {
        sortWindow->placeAgain({mapWindow});
        mapWindow->placeAgain();
    }
    MoveOffKeptAreas();

    int viewWidth = 0, viewHeight = 0;
    ViewportForPicture(width(), height(), viewWidth, viewHeight);
    pictureFrame_->resize(viewWidth, viewHeight);

    diameter_ = startDiameter();
    session_.setStartDiameter(diameter_);
    session_.showStartDiameter(diameter_);

    session_.setZoomLevel(storedZoomLevel());
    const int level = analysisState().ZoomLevel;
    sessionSignals().chooseZoom(QString::fromStdString(ZoomText(level)));
    zoomToLevel(level, true);

    if (pictureBox_->isVisible())
        pictureBox_->setFocus();
    closeWindow("frmWhiteBalance");
    for (QWidget* w : WindowsWithCaption(QString::fromStdString(WindowCaption(kAutoDetectName)))) {
        bool held = false;
        for (const QPointer<QWidget>& place : detectionWindows)
            held = held || place == w;
        if (!held)
            w->close();
    }
    return true;
}

bool MainWindow::LoadProcess(int typeLoad, int loadResult, const std::string& path)
{
    BusyCursor busy;
    // The browser puts its choice at the head of the recent pictures before the file is read.
    const std::array<std::string, 3> recentBefore = RecentFiles(settings());
    std::string file;
    BrowserAnswer answer;
    const bool direct = !path.empty() && QFileInfo::exists(QString::fromStdString(path));
    if (direct) {
        file = path;
    } else {
        QApplication::restoreOverrideCursor();
        answer = hooks.pictureBrowser ? hooks.pictureBrowser(typeLoad, loadResult != 0)
                                      : RunPictureBrowser(this, typeLoad, loadResult != 0);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        BuildMenu();
        file = NormalizePath(answer.filename);
    }
    if (file.empty())
        return false;

    // The picture is read in full before anything of the current one is touched, so a file that
    // cannot be opened leaves the picture, its targets and the results as they were.
    PictureReadResult picture = ReadPictureFile(QString::fromStdString(file), screenDpi());
    for (const QString& note : picture.notes)
        qWarning("%s: %s", qPrintable(QString::fromStdString(file)), qPrintable(note));
    if (!picture.ok()) {
        // A picture that could not be opened is not one to reopen from the menu.
        RestoreRecentFiles(settings(), recentBefore);
        BuildMenu();
        ReportError("frmLumiview", "LoadProcess", picture.errorNumber, picture.error.toStdString());
        return false;
    }
    try {
        pictureBox_->hide();
        pictureBox_->move(0, 0);
        originalPicture_ = picture.image;
        setDisplayed(picture.image);
        workingFile = file;
        forgetSlideField(file);
        stainSession().micronsPerPixel = ReadPictureResolutionOfFile(file).micronsPerPixel;

        long long w = picture.image.width();
        long long h = picture.image.height();
        if (!direct && answer.chosenWidth > 0 && answer.chosenHeight > 0) {
            w = answer.chosenWidth;
            h = answer.chosenHeight;
        }
        pictureWidth_ = static_cast<double>(w);
        pictureHeight_ = static_cast<double>(h);
        session_.setZoomLevel(storedZoomLevel());
        pictureSizeLabel->setText(QString::fromStdString(SizeLabelText(w, h, ZoomText(analysisState().ZoomLevel))));
        placeSizeLabel();

        session_.targetsReplaced();
        editor_->HideCrossHair();
        if (QAction* save = menuItem("keySavePic"))
            save->setEnabled(true);
        panels_[0]->setText(QString::fromStdString(file));
        editor_->RemoveAllTargets();
        // The pointer's place and target on the last picture say nothing of this one.
        for (QLineEdit* box : {xBox, yBox, targetBox})
            box->clear();
        // The targets of the last picture are not to come back onto this one.
        editor_->forgetHistory();
        ResetSelectionBuffer();

        setCommandValue(2, 1);
        if (!strip_.busy())
            strip_.setMode(2);
        editor_->mode = 2;
        pictureBox_->show();
        startHint_->hide();
        ArrangeScrollBars();
        strip_.pictureLoaded();
        applyStrip();
        closeWindow("frmViewHTML");
    } catch (const std::exception& e) {
        ReportError("frmLumiview", "LoadProcess", kErrOutOfMemory, e.what());
        return false;
    }
    return true;
}

int MainWindow::fitZoomPercent() const
{
    return FitZoomPercent(originalPicture_.width(), originalPicture_.height(), pictureFrame_->width(), pictureFrame_->height());
}

void MainWindow::zoomToLevel(int level, bool keepZoomWindow)
{
    const int percent = level == kFitZoomLevel ? fitZoomPercent() : static_cast<int>(leadingNumber(ZoomText(level)));
    ZoomTo(percent - 100, keepZoomWindow);
}

void MainWindow::ZoomTo(double z, bool keepZoomWindow)
{
    if (!keepZoomWindow && IsWindowOpen("frmZoom"))
        ShowWindowByKey("frmZoom", kSwMinimize);
    BusyCursor busy;
    QCoreApplication::processEvents();
    try {
        pictureBox_->hide();
        // No zoomed copy of the picture is made: the box scales what is seen of it as it paints.
        // The analysed picture stays: the targets stand on it at every zoom.
        const int w = ZoomedSide(originalPicture_.width(), z);
        const int h = ZoomedSide(originalPicture_.height(), z);
        if (w <= 0 || h <= 0 || originalPicture_.isNull())
            throw std::bad_alloc();
        analysedImage_ = originalPicture_.convertToFormat(QImage::Format_RGB32);
        showScaled(originalPicture_, QSize(w, h));
        pictureBox_->show();
        zoomFactor = z;
        session_.setShownZoomPercent(static_cast<int>(roundHalfEven(100 + z)));
        const int level = analysisState().ZoomLevel;
        const std::string zoomText =
            level == kFitZoomLevel ? std::to_string(static_cast<int>(roundHalfEven(100 + z))) : ZoomText(level);
        pictureSizeLabel->setText(QString::fromStdString(ReplaceZoomInLabel(pictureSizeLabel->text().toStdString(), zoomText)));
        placeSizeLabel();
        ArrangeScrollBars();
    } catch (...) {
        QImage dot(1, 1, QImage::Format_RGB32);
        dot.fill(Qt::white);
        showScaled(dot, dot.size());
    }
}

bool MainWindow::ReloadPicture(const std::string& path, bool shown, bool original, std::string* error)
{
    const PictureReadResult picture = ReadPictureFile(QString::fromStdString(path));
    if (!picture.ok()) {
        if (error)
            *error = picture.error.toStdString();
        return false;
    }
    if (original)
        originalPicture_ = picture.image;
    if (shown) {
        setDisplayed(picture.image);
        ArrangeScrollBars();
    }
    return true;
}

void MainWindow::LayOutPicture()
{
    try {
        PictureLayoutInput in;
        in.clientWidth = width();
        in.clientHeight = height();
        in.pictureLoaded = pictureLoaded_;
        in.pictureWidth = pictureWidth_;
        in.pictureHeight = pictureHeight_;
        in.minimized = isMinimized();
        const PictureLayout layout = RedrawLayout(in);
        commandBar->setGeometry(kToolStripLeft, layout.toolStripTop + 4, std::max(layout.toolStripWidth, 1), commandBar->height());
        placeReadout();
        statusStrip->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
        for (size_t i = 0; i < panels_.size(); ++i)
            panels_[i]->setFixedWidth(std::max(layout.statusPanelWidths[i], 1));
        pictureFrame_->setGeometry(kViewportLeft, kViewportTop, std::max(layout.viewWidth, 1), std::max(layout.viewHeight, 1));
        ArrangeScrollBars();
        placeSizeLabel();
    } catch (const std::exception& e) {
        ReportError("frmLumiview", "RedrawForm", kErrInvalidProcedureCall, e.what());
    }
}

void MainWindow::ArrangeScrollBars()
{
    PictureLayoutInput in;
    in.clientWidth = width();
    in.clientHeight = height();
    in.pictureWidth = pictureWidth_;
    in.pictureHeight = pictureHeight_;
    in.minimized = isMinimized();
    in.twipsPerPixelX = TwipsPerPixelX();
    in.twipsPerPixelY = TwipsPerPixelY();
    in.hBarWasVisible = horizontalScroll->isVisibleTo(this);
    in.vBarWasVisible = verticalScroll->isVisibleTo(this);
    PictureLayout layout;
    ::tintara::ArrangeScrollBars(in, pictureFrame_->width(), pictureFrame_->height(), layout);
    auto apply = [](QScrollBar* bar, const ScrollBarGeometry& g) {
        bar->setGeometry(g.left, g.top, std::max(g.width, 1), std::max(g.height, 1));
        bar->setRange(0, std::max(g.max, 0));
        bar->setPageStep(g.largeChange);
        bar->setSingleStep(g.smallChange);
        bar->setVisible(g.visible);
    };
    apply(horizontalScroll, layout.hScroll);
    apply(verticalScroll, layout.vScroll);
    scrollCorner->move(layout.cornerLeft, layout.cornerTop);
    scrollCorner->setVisible(layout.cornerVisible);
    placeSizeLabel();
}

void MainWindow::placeSizeLabel()
{
    pictureSizeLabel->adjustSize();
    // Beside the scroll bar where it fits; a label that would reach past the window's edge is
    // drawn further left, over the end of the bar, rather than losing its end.
    const int beside = horizontalScroll->width() + 6;
    const int fitting = width() - pictureSizeLabel->width() - 4;
    pictureSizeLabel->move(std::max(0, std::min(beside, fitting)), horizontalScroll->y() + 2);
    pictureSizeLabel->raise();
}

void MainWindow::scrollKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
        horizontalScroll->setValue(ScrollBack(horizontalScroll->value()));
        break;
    case Qt::Key_Up:
        verticalScroll->setValue(ScrollBack(verticalScroll->value()));
        break;
    case Qt::Key_Right:
        horizontalScroll->setValue(ScrollOn(horizontalScroll->value(), horizontalScroll->maximum(), horizontalScroll->isEnabled()));
        break;
    case Qt::Key_Down:
        verticalScroll->setValue(ScrollOn(verticalScroll->value(), verticalScroll->maximum(), verticalScroll->isEnabled()));
        break;
    case Qt::Key_Escape:
        closeOnEscape();
        break;
    default:
        break;
    }
}

} // namespace tintara

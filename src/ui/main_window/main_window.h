#pragma once
// The main picture window: menu, tool strip with its sixteen buttons and the pointer readout, the
// picture area with scroll bars, the size label and the status bar. It owns the loaded picture and
// the targets on it, opens the tool windows by key, and lets the tool windows follow the
// program's activation.
#include "core/targets/target_editor.h"
#include "core/main_window/tool_buttons.h"
#include "io/picture/image_pixels.h"
#include "ui/dialogs/picture_browser.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QScrollBar;
class QStatusBar;
class QSystemTrayIcon;
class QTimer;
class QToolButton;
class QAction;

namespace tintara {

class AnalysisSession;

class PictureBox;
class TargetLayer;

// What a new auto-detect window is given before it loads.
struct AutoDetectRequest {
    int pictureWidth = 0;
    int pictureHeight = 0;
    int areaLeft = 0;
    int areaTop = 0;
    int areaKind = 1; // 1 whole picture, 2 selected area
    // The size of what is examined, in the picture's own pixels: the picture (which the window is
    // given scaled to a working size) or the selected area.
    int sourceWidth = 0;
    int sourceHeight = 0;
    std::string windowKey;
    std::string sourceFile;
};

// The places where windows of other parts of the program join in. Each has a default that does
// nothing (or the standard behaviour), so the main window works on its own.
struct MainWindowHooks {
    // The picture browser, shown modally; the default shows PictureBrowser.
    std::function<BrowserAnswer(int typeLoad, bool loadResult)> pictureBrowser;
    // Makes an auto-detect window for the request (not shown); nullptr when there is none.
    std::function<QWidget*(const AutoDetectRequest&)> makeAutoDetect;
    // Ends the program at once (menu "E&xit"); the default leaves the event loop.
    std::function<void()> endProgram;
    // The pixel size in microns of the picture, asked for a point table that gives its centres
    // in microns (suggested: the last answer); 0 when the user cancels. The default asks in a box.
    std::function<double(double suggested)> askPixelSize;
    // Menu items that other windows answer (the stain items): true when the item was answered.
    std::function<bool(const std::string& key)> menuItem;
    // The stain scores' lines for the annotated picture's legend (none when no stain was measured).
    std::function<std::vector<std::string>()> stainLegend;
    // Puts back the picture as it is when a view of it is shown instead (Show stain), before the
    // shown picture is saved.
    std::function<void()> showPictureAsItIs;
    // Whether a menu item that switches something on and off is on now (none: no such item).
    std::function<std::optional<bool>(const std::string& key)> menuItemChecked;
    // Whether changes other than the targets' can be undone (false) or redone (true): Undo and
    // Redo (answered through menuItem) then stay enabled.
    std::function<bool(bool redo)> moreUndo;
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The window of the program's session.
    explicit MainWindow(QWidget* parent = nullptr);
    // The window shows the session's picture and targets and reads its state.
    explicit MainWindow(AnalysisSession& session, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainWindowHooks hooks;

    // The load steps; the window is shown by the caller.
    void formLoad();

    // Menu.
    void BuildMenu();
    void menuClick(const std::string& key);
    QAction* menuItem(const std::string& key) const;
    // Undo and Redo enabled as there is something to take back or make again.
    void updateUndoItems();
    QMenuBar* menuBar() const { return menuBar_; }

    // Tool buttons.
    void setCommandValue(int index, int value); // as setting the button's check state
    void onCommandClicked(int index);
    void RunToolCommand(int index);
    void OpenToolWindow(const std::string& key);
    void OpenAutoDetect();
    // The size of the scaled copy last handed to a detection window.
    QSize detectionPictureSize() const { return detectionPictureSize_; }
    const ToolStrip& toolStrip() const { return strip_; }
    QToolButton* toolButton(int index) const { return toolButtons_[static_cast<size_t>(index)]; }
    int toolMode() const { return strip_.mode(); }

    // Pictures, zoom and scrolling.
    bool OpenPicture(int typeLoad, int loadResult, const std::string& path);
    bool LoadProcess(int typeLoad, int loadResult, const std::string& path);
    // A picture file named outside the browser (command line, a drop, the standard dialog),
    // opened as if it had been chosen in the browser; a whole slide (IsWholeSlide) goes to the
    // slide field dialog instead. False when nothing was opened.
    bool openPictureFile(const std::string& path);
    // The standard open dialog (menu "Open file", Ctrl+O).
    void openWithFileDialog();
    // A field of a whole slide as the picture: the slide dialog places it, and the region read
    // from the slide is opened as a picture of that size would be. False when nothing was opened;
    // a slide or region that cannot be read is reported and leaves the picture as it was.
    bool openSlideField(const std::string& slidePath);
    // Menu "Open slide field...": the standard open dialog for a slide, then openSlideField.
    void openSlideWithFileDialog();
    // Closes what the picture browser closes when a picture is chosen in it: the detection windows
    // and the tool windows that belong to the previous picture.
    void closeWindowsOfThePreviousPicture();
    // The standard open dialog in the folder pictures were last opened from, which it then
    // remembers; the empty text when cancelled.
    std::string askForFileToOpen(const char* title, const char* filter);
    // The name of a picture that is not a file of its own (a slide field), empty for a picture
    // file; the window's caption and the status bar show it.
    const std::string& pictureName() const { return pictureName_; }
    // The caption the window bears: "Tintara", followed by the picture's name when it has one.
    QString mainCaption() const;
    // Help > Open sample: opens the sample picture, puts its setup files where the setup-file
    // dialogs start and shows the help's walk-through of a first count; false when the sample is
    // not there.
    bool openSample();
    // What the picture area says until the first picture is opened: how to start.
    QLabel* startHint() const { return startHint_; }
    // The first argument after the program that is not an option names a picture to open.
    bool openStartupArguments(const QStringList& arguments);
    void ZoomTo(double z, bool keepZoomWindow);
    // Shows the picture at a zoom level (Fit: whole in the picture area). The targets keep their
    // places on the picture and their colours: they are sampled from the picture at full size.
    void zoomToLevel(int level, bool keepZoomWindow);
    // The percentage the Fit level shows the picture at in the picture area now.
    int fitZoomPercent() const;
    // Clears every target (through the session, which the window hears) and lets the Zoom button
    // work again.
    void clearAllTargets();
    // Edit > Undo and Redo (Ctrl+Z, Ctrl+Shift+Z): the last change of the targets is taken back
    // or made again; false when there was none.
    bool undoTargets();
    bool redoTargets();
    // Picture > Export targets: the targets in the columns of tintara-batch's NAME.targets.csv
    // (with the types of the count on view). Import targets: targets at the centres of such a
    // table or of a point table (x, y columns), as one change; false when nothing was done.
    bool exportTargets();
    bool importTargets();
    // Enables or disables one tool button (the Calculate button follows the sort method).
    void setToolEnabled(int index, bool enabled);
    // Reads a picture file into the shown picture, the full-size copy or both; false, with the
    // reason in error, when it cannot be read (nothing changes then).
    bool ReloadPicture(const std::string& path, bool shown, bool original, std::string* error = nullptr);
    void LayOutPicture();
    void ArrangeScrollBars();
    void scrollKey(int key);
    // Esc on the picture or a tool button: closes the program, asking first when targets or
    // results would be lost.
    void closeOnEscape();
    // Whether targets, counts or result marks would be lost by closing or replacing the picture.
    bool holdsWork();
    // Before another picture takes this one's place: true when nothing would be lost or the user
    // agrees to lose it.
    bool mayReplaceWork();

    // Saves the displayed picture: kind 1 with the results drawn in, kind 2 plain.
    void SaveWorkFile(int kind);

    // The tool windows follow the program's activation: one tick of the 5 ms timer.
    void timerTick();
    QTimer* timer() const { return timer_; }

    std::string workingFile;
    double zoomFactor = 0;
    std::array<QPointer<QWidget>, 5> detectionWindows{};

    bool pictureLoaded() const { return pictureLoaded_; }
    // The picture as shown, as one image: at 100 % the picture itself, at other zooms a scaled
    // copy made on asking (the view itself scales only what is seen).
    QImage displayedPicture() const;
    QSize displayedSize() const;
    const QImage& originalPicture() const { return originalPicture_; }
    // The picture the targets stand on and are sampled from, at full size whatever the zoom:
    // target positions are pixels of this picture.
    const QImage& analysedPicture() const { return analysedImage_; }
    // Displayed pixels per picture pixel, across and down.
    double viewScaleX() const;
    double viewScaleY() const;
    const QImage& selectionBuffer() const { return selectionBuffer_; }
    void setSelectionBuffer(const QImage& image, int left, int top);
    PictureBox* pictureBox() const { return pictureBox_; }
    QFrame* pictureFrame() const { return pictureFrame_; }
    QScrollBar* hScroll() const { return horizontalScroll; }
    QScrollBar* vScroll() const { return verticalScroll; }
    QString sizeLabel() const;
    QString statusPanel(int panel) const;
    TargetEditor& targets() { return *editor_; }
    bool trayIconShown() const;
    int diameter() const { return diameter_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Links;
    class SessionWatch;

    void buildControls();
    void buildToolStrip();
    void buildStartHint();
    void buildStatusBar();
    void placeReadout();
    void placeSizeLabel();
    void applyStrip();
    void loadWindowPosition();
    void closingSteps();
    void ResetSelectionBuffer();
    bool askClearAllTargets();
    // What the window shows when its session tells it: every target cleared, or targets found on
    // the picture added (the transfer ends, back to inserting and moving targets).
    void showTargetsCleared();
    void showTargetsTransferred(int added);
    // The tool buttons after the targets were put back by undo or redo.
    void targetsPutBack();
    // Before the program closes: true when nothing would be lost or the user agrees.
    bool mayCloseWithWork();
    void showPictureHelp();
    void showAbout();
    // The picture at full size becomes both the shown and the analysed picture.
    void setDisplayed(const QImage& image);
    // The picture is shown scaled to `shown`; the targets follow it.
    void showScaled(const QImage& image, const QSize& shown);
    int startDiameter() const;
    std::string tempFile(const char* name) const;
    // A new picture took the place of a slide field: its name goes, and so does its working file
    // unless the new picture is read from it.
    void forgetSlideField(const std::string& newFile);

    // Controls.
    QMenuBar* menuBar_ = nullptr;
    QFrame* commandBar = nullptr;
    std::array<QToolButton*, kToolButtons> toolButtons_{};
    QFrame* readoutFrame = nullptr;
    QLabel* targetCaption = nullptr;
    QLineEdit* targetBox = nullptr;
    QLabel* xCaption = nullptr;
    QLineEdit* xBox = nullptr;
    QLabel* yCaption = nullptr;
    QLineEdit* yBox = nullptr;
    QFrame* pictureFrame_ = nullptr;
    PictureBox* pictureBox_ = nullptr;
    QLabel* startHint_ = nullptr;
    TargetLayer* targetLayer_ = nullptr;
    QScrollBar* horizontalScroll = nullptr;
    QScrollBar* verticalScroll = nullptr;
    QWidget* scrollCorner = nullptr;
    QStatusBar* statusStrip = nullptr;
    std::array<QLabel*, 4> panels_{};
    QLabel* pictureSizeLabel = nullptr;
    QTimer* timer_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;

    QImage originalPicture_;
    QImage selectionBuffer_;
    QSize detectionPictureSize_;
    int buffLeft_ = 0;
    int buffTop_ = 0;
    // The picture as the targets sample it, at full size: the image itself, not a copy of it.
    QImage analysedImage_;
    ImageView analysedPixels_{analysedImage_};

    AnalysisSession& session_;
    // What the session holds, as this window reads it.
    const AppState& analysisState() const;
    TargetEditor* editor_ = nullptr; // the program's targets, shared with the tool windows
    std::unique_ptr<Links> links_;
    std::unique_ptr<SessionWatch> watch_;
    ToolStrip strip_;
    bool pictureLoaded_ = false;
    int ticks_ = 0;
    double pictureWidth_ = 0;
    double pictureHeight_ = 0;
    int diameter_ = 12;
    std::string pictureName_;
    std::string slideWorkingFile_;
    bool exiting_ = false;
    bool closed_ = false;
    bool wasActive_ = false;
};

} // namespace tintara

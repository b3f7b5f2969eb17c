#pragma once
// The object detection window: a copy of the main picture prepared with brightness, contrast,
// filters, grey scale and palette reductions; two etalon colours, two Feret radii and a grid
// step; the detection run with its markers; and the transfer of the found centres to the main
// picture as targets. Long runs stay on the user-interface thread and let events run.
#include "core/detection/detection_window_settings.h"
#include "core/detection/detection_window_rules.h"
#include "core/picture/picture_filters.h"
#include "core/picture/pixel_buffer.h"
#include "core/detection/detection_grid.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QSlider;
class QToolButton;

namespace tintara {

class AnalysisSession;
class DetectionCanvas;
class HematoxylinPanel;
class ChannelChooserWindow;
class MainWindow;

class DetectionWindow : public QWidget {
    Q_OBJECT
public:
    // The window reads the session (the sort method last chosen names the folder of its setups)
    // and places its results on the main window's picture.
    explicit DetectionWindow(const AnalysisSession& session, MainWindow* main = nullptr, QWidget* parent = nullptr);
    ~DetectionWindow() override;

    // Lets pending events run during a long operation (unset: the application's events run).
    std::function<void()> pumpEvents;

    // Set before load().
    std::string windowKey;
    int areaKind = 1;
    double pictureWidth = 0;
    double pictureHeight = 0;
    // The size of what is examined in the picture's own pixels (the window may be given it scaled);
    // 0: the size given.
    int sourceWidth = 0;
    int sourceHeight = 0;
    float areaLeft = 0;
    float areaTop = 0;
    std::string sourceFile;

    // Places the window, applies the stored settings and loads the picture (not shown).
    void load();

    // The procedures the rest of the program and the channel chooser call.
    void ApplyStoredSettings();
    void ReloadPicture(bool restoreSliders);
    void ApplyAdjustments();
    void SaveAllSettings();
    void StartDetection();
    void ClearDetection();
    void ChooseGreyReference();
    void ShowOneChannel(int channel);
    void TransferResults();
    void LayOutPicture();
    void onCommandClicked(int index);
    void onSave();
    void onLoad();
    void onExit();
    void onRememberToggled();

    // Picture box events, positions in picture pixels.
    void onPictureMousePress(int button, double x, double y);
    void onPictureMouseMove(int buttons, double x, double y);
    void onPictureMouseRelease(int button, double x, double y);
    void onPictureKeyPress(int key);

    // How many detection windows are loaded (placed, not yet unloaded).
    static int loadedCount();

    // State, for the program and the tests.
    bool remembering() const;
    bool busy() const { return detector_->Busy(); }
    bool running() const { return running_; }
    int mouseMode() const { return mouseMode_; }
    const PixelBuffer& sourceBuffer() const { return source_; }
    const PixelBuffer& displayBuffer() const { return display_; }
    const std::vector<DetectionPoint>& Results() const { return detector_->Results(); }
    bool groupListEmpty() const { return detector_->GroupListEmpty(); }
    AutoDetectSettings currentSettings() const;
    bool greyScale() const { return grey_; }
    bool reduce16() const { return reduce16_; }
    bool reduceBlackWhite() const { return reduceBW_; }
    bool reduceHalftone() const { return reduceHalftone_; }
    ColorValue etalon(int i) const { return etalon_[static_cast<size_t>(i)]; }
    void setEtalon(int i, ColorValue colour);
    int selectedEtalon() const { return selectedEtalon_; }
    void selectEtalon(int i);
    int selectedCount() const { return selectedCount_; }
    void selectCount(int i);
    // Validates radius box i as leaving it does.
    void onRadiusEdited(int i);
    void ComputePixelCounts(int step, int selected);
    ChannelChooserWindow* channelChooser() const;
    QString statusPanel(int panel) const;

    // Controls.
    DetectionCanvas* canvas = nullptr;
    QFrame* pictureFrame = nullptr;
    QScrollBar* horizontalScroll = nullptr;
    QScrollBar* verticalScroll = nullptr;
    QWidget* settingsPanel = nullptr;
    QScrollArea* settingsArea = nullptr; // holds the settings panel, which scrolls when the window is low
    QProgressBar* progressBar = nullptr;
    QSlider* contrastBar = nullptr;
    QSlider* brightnessBar = nullptr;
    QLabel* contrastAmountLabel = nullptr;
    QLabel* brightnessAmountLabel = nullptr;
    std::array<QSlider*, 2> diameterSliders{};
    std::array<QLineEdit*, 2> radiusBoxes{};
    std::array<QLabel*, 2> pixelCountLabels{};
    // The pixel counts of the smallest and the largest object, as the labels above show them.
    std::array<int, 2> pixelCounts{};
    QLabel* minCountCaption = nullptr;
    QLabel* maxCountCaption = nullptr;
    QSlider* stepSlider = nullptr;
    QLabel* stepLabel = nullptr;
    std::array<QLabel*, 2> etalonSwatches{};
    std::array<QLabel*, 2> etalonCaptions{};
    std::array<QLabel*, 2> colourNumberLabel{};
    QCheckBox* debugBox = nullptr;
    QCheckBox* rememberBox = nullptr;
    std::array<QToolButton*, kDetectionCommands> commandButtons{};
    QPushButton* loadButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* exitButton = nullptr;
    // The hematoxylin method: nuclei found by colour deconvolution, outlined, transferred.
    HematoxylinPanel* hematoxylinPanel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a detection run draws as it goes: the pixels it finds, its numbered markers, its progress.
    void drawFoundDot(int x, int y, ColorValue colour);
    void placeFoundMarker(int number, int x, int y);
    void showProgress(double value);
    class Host;

    void buildControls();
    QWidget* buildPanel();
    QGroupBox* buildAdjustFrame();
    QGroupBox* buildSizeFrame();
    QGroupBox* buildEtalonFrame();
    QGroupBox* buildFilterFrame();
    QToolButton* makeCommand(int index, QWidget* parent);

    void setCommandEnabling(DetectionMoment moment);
    // The commands after a run; a run that found nothing says so and leaves Transfer disabled.
    void detectionEnded();
    void releaseOtherCommands(int index);
    void runFilter(int filterType);
    void ReducePalette(int depth, int method);
    void setReductionFlags(bool r16, bool bw, bool halftone);
    void showDisplay();
    void setProgress(double value, const std::string& text);
    void setMainCaption(const std::string& caption);
    void formUnload();
    void storeIfRemembering(const char* key, const std::string& value);
    void showEtalon(int i);
    void setSelectedRadius(int radius);
    void openChannelChooser();
    void unloadChannelChooser();
    void contrastChanged();
    void brightnessChanged();

    const AnalysisSession& session_;
    QPointer<MainWindow> main_;
    std::unique_ptr<Host> host_;
    PixelBuffer source_;
    PixelBuffer display_;
    PictureFilters engine_;
    std::unique_ptr<GridGroupDetection> detector_;
    QPointer<ChannelChooserWindow> shColor_;
    QWidget* statusBar_ = nullptr;
    std::array<QLabel*, 4> panels_{};

    std::array<ColorValue, 2> etalon_{kUnsetColor, 0};
    bool grey_ = false;
    bool reduce16_ = false;
    bool reduceBW_ = false;
    bool reduceHalftone_ = false;
    bool contrastMarked_ = false;
    bool brightnessMarked_ = false;
    bool restoring_ = false;
    bool commandBusy_ = false;
    bool running_ = false;
    bool stopAsked_ = false; // the user stopped the last run: an empty result needs no word
    bool closeAfterRun_ = false;
    bool unloaded_ = false;
    int mouseMode_ = 0;
    std::array<int, 2> clickCount_{}; // buttons 2 and 9
    int selectedEtalon_ = 0;
    int selectedCount_ = 1;
    double mouseX_ = 0, mouseY_ = 0;
};

// Makes a detection window for the request of the main window.
struct AutoDetectRequest;
DetectionWindow* MakeAutoDetectWindow(MainWindow* main, const AutoDetectRequest& request);

} // namespace tintara

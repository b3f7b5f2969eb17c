#pragma once
// The white balance window: the white is picked on the main picture or set with three sliders, a
// reduced copy of the picture shows the correction, and "Select WB" applies it to the main picture,
// which then becomes the working picture file.
#include "ui/base/tool_window.h"
#include "core/whitebalance/white_balance_panel.h"

#include <QImage>
#include <QPointer>

#include <array>
#include <functional>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTimer;

namespace tintara {

class AnalysisSession;

class MainWindow;

class WhiteBalanceWindow : public ToolWindow {
    Q_OBJECT
public:
    // main: the main window whose picture is corrected; may be null (then nothing is applied).
    // The window corrects the session's picture, shown in the main window.
    WhiteBalanceWindow(AnalysisSession& session, MainWindow* main, QWidget* parent = nullptr);
    ~WhiteBalanceWindow() override;

    // Frame "Select colour".
    QGroupBox* selectFrame = nullptr;
    QLabel* pickedColourBox = nullptr;
    QLabel* intensityLabel = nullptr;
    QLabel* whiteColourBox = nullptr;
    std::array<QScrollBar*, 3> channelSliders{};
    std::array<QLabel*, 3> channelValueLabels{};
    std::array<QLabel*, 6> rgbCaptions{};
    QLabel* greenSwatch = nullptr;
    QLabel* blueSwatch = nullptr;
    QLabel* whiteMarkSwatch = nullptr;
    // 0 "Result", 1 the title strip, 2 "WB".
    std::array<QLabel*, 3> frameCaptions{};
    // Frame "Original picture".
    QGroupBox* pictureFrame = nullptr;
    QLabel* smallPicture = nullptr;
    QLabel* previewPicture = nullptr;
    QTimer* timer_ = nullptr;
    // Frame "Previewing".
    QGroupBox* previewFrame = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* previewLabel = nullptr;
    // Bottom row. "Undo WB" is undoButton: the title strip's Minimize button already bears the name
    // minimiseButton in every tool window.
    QPushButton* loadButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* undoButton = nullptr;
    QPushButton* clearPointsButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* refreshPictureButton = nullptr;
    QPushButton* exitButton = nullptr;

    bool expanded = true;

    // Lets pending events run once per column of a correction; the default runs Qt's queue.
    std::function<void()> pumpEvents;

    WhiteBalancePanel& panel() { return panel_; }
    ColorValue pickedColour() const { return pickedColour_; }
    ColorValue whiteColour() const { return whiteColour_; }
    // The reduced picture the preview is computed from, and the preview as last painted.
    const QImage& previewSource() const { return previewSource_; }
    const QImage& preview() const { return preview_; }

    // A colour picked on the main picture; none is taken while a correction runs.
    bool acceptsPick() const;
    void pickWhite(ColorValue colour);
    // The preview for a chosen white.
    void RefreshPreview(ColorValue white);
    // One tick of the 1500 ms refresh timer.
    void timerTick();
    // Sets the three sliders as a setup file does and recomputes the preview.
    void applySetupValues(const std::array<int, 3>& rgb);

public slots:
    void onRefreshPicture();
    void onOk();
    void onUndo();
    void onSave();
    void onLoad();
    void onClearPoints();

protected:
    void placeWindow() override;
    void formUnload() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildSelectFrame();
    void buildPictureFrame();
    void buildPreviewFrame();
    void buildButtons();
    void sliderChanged(int index, int value);
    void showShifts(const WhiteShifts& shifts);
    void setPickedColour(ColorValue colour);
    void setProgress(int percent);
    void showPreview(const QImage& image);
    void PrepareSourceBox();
    void SetPreviewLayout();
    // Corrects source into a copy shown through show as it goes; false when stopped.
    bool CorrectPicture(const QImage& source, ColorValue white, const std::function<void(const QImage&)>& show,
                        QImage& corrected);
    bool ApplyToMainPicture();
    void runSetupDialog(int mode, const char* procedure);
    // The session learns whether a colour picked on the picture is wanted now.
    void tellPickWanted();

    AnalysisSession& session_;
    QPointer<MainWindow> main_;
    WhiteBalancePanel panel_;
    ColorValue pickedColour_ = kUnsetColor;
    ColorValue whiteColour_ = kUnsetColor;
    QImage small_;   // the main picture reduced, as smallPicture shows it
    QImage previewSource_;  // the preview's source
    QImage preview_; // what previewPicture shows
    bool unloadedSteps_ = false;
};

} // namespace tintara

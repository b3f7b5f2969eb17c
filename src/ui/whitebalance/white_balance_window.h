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

class frmLumiview;

class frmWhiteBalance : public ToolWindow {
    Q_OBJECT
public:
    // main: the main window whose picture is corrected; may be null (then nothing is applied).
    // The window corrects the session's picture, shown in the main window.
    frmWhiteBalance(AnalysisSession& session, frmLumiview* main, QWidget* parent = nullptr);
    ~frmWhiteBalance() override;

    // Frame "Select colour".
    QGroupBox* fraSelect = nullptr;
    QLabel* picSelect = nullptr;
    QLabel* lblIntens = nullptr;
    QLabel* picWhite = nullptr;
    std::array<QScrollBar*, 3> hsbRGB{};
    std::array<QLabel*, 3> lblRGB{};
    std::array<QLabel*, 6> lblR{};
    QLabel* lblG = nullptr;
    QLabel* lblB = nullptr;
    QLabel* lblEtalon = nullptr;
    // 0 "Result", 1 the title strip, 2 "WB".
    std::array<QLabel*, 3> lblMira{};
    // Frame "Original picture".
    QGroupBox* fraPicture = nullptr;
    QLabel* imgSmall = nullptr;
    QLabel* Picture2 = nullptr;
    QTimer* Timer1 = nullptr;
    // Frame "Previewing".
    QGroupBox* fraPreview = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* lblPreview = nullptr;
    // Bottom row. "Undo WB" is cmdUndo: the title strip's Minimize button already bears the name
    // cmdCancel in every tool window.
    QPushButton* cmdLoad = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdUndo = nullptr;
    QPushButton* chkCommand1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* cmdExit = nullptr;

    bool booFormMax = true;

    // Lets pending events run once per column of a correction; the default runs Qt's queue.
    std::function<void()> pumpEvents;

    WhiteBalancePanel& panel() { return panel_; }
    ColorValue picSelectColour() const { return picSelectColour_; }
    ColorValue picWhiteColour() const { return picWhiteColour_; }
    // The reduced picture the preview is computed from, and the preview as last painted.
    const QImage& picImg() const { return picImg_; }
    const QImage& preview() const { return preview_; }

    // A colour picked on the main picture; none is taken while a correction runs.
    bool acceptsPick() const;
    void pickWhite(ColorValue colour);
    // The preview for a chosen white.
    void RefreshPic(ColorValue white);
    // One tick of the 1500 ms refresh timer.
    void timerTick();
    // Sets the three sliders as a setup file does and recomputes the preview.
    void applySetupValues(const std::array<int, 3>& rgb);

public slots:
    void Command2_Click();
    void cmdOK_Click();
    void cmdUndo_Click();
    void cmdSave_Click();
    void cmdLoad_Click();
    void chkCommand1_Click();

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
    void setPicSelect(ColorValue colour);
    void setProgress(int percent);
    void showPreview(const QImage& image);
    void PrepareSourceBox();
    void SetPreviewLayout();
    // Corrects source into a copy shown through show as it goes; false when stopped.
    bool CorrectPicture(const QImage& source, ColorValue white, const std::function<void(const QImage&)>& show,
                        QImage& corrected);
    bool ApplyToMainPicture();
    void runSetupDialog(int mode, const char* procedure);

    AnalysisSession& session_;
    QPointer<frmLumiview> main_;
    WhiteBalancePanel panel_;
    ColorValue picSelectColour_ = kUnsetColor;
    ColorValue picWhiteColour_ = kUnsetColor;
    QImage small_;   // the main picture reduced, as imgSmall shows it
    QImage picImg_;  // the preview's source
    QImage preview_; // what Picture2 shows
    bool unloadedSteps_ = false;
};

} // namespace tintara

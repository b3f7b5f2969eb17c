#pragma once
// The Sort methods window: one tab per sort method, the left and right border readers of the six
// colour types, the chosen target's colour with its H, S and L, and the buttons that take, undo
// and clear readers, step between types, re-sort, and save and load the readers of a method.
#include "io/program/program_services.h"
#include "core/colour/sort_window_model.h"
#include "core/analysis/analysis_session.h"
#include "ui/base/tool_window.h"

#include <QPointer>
#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabBar;

namespace tintara {

// A reader picture: its colour with the colour value, the map square and the reader value on it.
class ReaderPicture : public QWidget {
    Q_OBJECT
public:
    explicit ReaderPicture(QWidget* parent = nullptr);
    const ReaderSide* side = nullptr;
    bool borderMark = false;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

class SortMethodsWindow : public ToolWindow {
    Q_OBJECT
public:
    // The window shows the program's session (the first form) or the one given.
    explicit SortMethodsWindow(QWidget* parent = nullptr);
    explicit SortMethodsWindow(AnalysisSession& session, QWidget* parent = nullptr);
    ~SortMethodsWindow() override;

    SortWindowModel& model() { return model_; }

    bool readersEdited() const { return model_.readersEdited; }
    void readersEdited(bool on) { model_.readersEdited = on; }

    // Tabs: index of a method's tab, its caption, and choosing it (the before- and after-change
    // steps run even when the tab is current already: that re-runs the classification).
    int tabOfMethod(int method) const;
    std::string tabCaption() const;
    void selectMethod(int method);
    void reselectCurrentTab();

    // The chosen target, as the colour map and the targets set it.
    void setChosen(ColorValue colour, int square);
    void setChosenNumber(const QString& number);
    void showChosenValues(ColorValue colour);
    void resetChosen(const QString& number);

    void TakeChosenAsReader(int side);
    void SelectType(int type);
    void SetBorder(int type, bool get = false);
    int lastBorder() const { return borderIndex_; }
    void ShowReaderControls(bool visible);
    bool NoReadersDefined(bool showMessage);
    void ShowReaderPreviews();
    void hideReaderLabels();
    // Stores the readers on view under their tab, so that selecting the tab again (as clearing
    // all targets does) shows the readers that classify, not older ones.
    void keepReadersOnView();

    // The diameter label shows the diameter kept with method m.
    void ShowDiameterLabel(int method);
    // The diameter kept with the current method, and keeping another (the label follows).
    int methodDiameter();
    void setMethodDiameter(int diameter);

    ColorValue typeFrameColour(int type) const;
    void unsortCaptions();

    // The sort-method setup file: writing the current readers and reading a file back.
    void writeSetupFile(const std::string& path);
    bool readSetupFile(const std::string& path);

    void onPreviousType();
    void onNextType();
    void onUndo();
    void onClearType();
    void onRefresh();
    void onSave();
    // The sort-method setup file chosen through the setup-file dialog (the Load button).
    void loadReaders();

    QTabBar* methodTabs = nullptr;
    QLabel* methodLabel = nullptr;
    QGroupBox* readersFrame = nullptr;
    QGroupBox* noMethodFrame = nullptr;
    std::array<ReaderPicture*, 6> leftReaderPictures{};
    std::array<ReaderPicture*, 6> rightReaderPictures{};
    std::array<QWidget*, 6> typeFrames{};
    QPushButton* previousTypeButton = nullptr;
    QPushButton* leftReaderButton = nullptr;
    QPushButton* undoButton = nullptr;
    QPushButton* rightReaderButton = nullptr;
    QPushButton* nextTypeButton = nullptr;
    QGroupBox* chosenFrame = nullptr;
    QLabel* chosenColourBox = nullptr;
    QLabel* chosenNumberLabel = nullptr;
    QLabel* chosenSquareLabel = nullptr;
    QLabel* chosenHueLabel = nullptr;
    QLabel* chosenSaturationLabel = nullptr;
    QLabel* chosenLightnessLabel = nullptr;
    QLabel* diameterValueLabel = nullptr;
    QPushButton* clearTypeButton = nullptr;
    QPushButton* loadButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* refreshButton = nullptr;

protected:
    void placeWindow() override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QList<QWidget*> movingAlong() const override;
    void formUnload() override;

private:
    void buildReaders(QWidget* parent);
    void tabChanged(int index);
    void leaveTab(int index);
    void chooseTab(int index);
    void refreshReaders();
    void refreshChosen();
    bool typeBorder(bool noMessages);
    const AppState& analysis() const;
    void diameterFollowsMethod();

    AnalysisSession& session_;
    SortWindowModel& model_; // the session's
    int tabIndex_ = -1;
    int borderIndex_ = -1;
    int diameterMethod_ = 0;
    bool switching_ = false;
    QPointer<QWidget> mapAlong_; // the colour map moving along while the window grows
};

} // namespace tintara

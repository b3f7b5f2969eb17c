#pragma once
// The Sort methods window: one tab per sort method, the left and right border readers of the six
// colour types, the chosen target's colour with its H, S and L, and the buttons that take, undo
// and clear readers, step between types, re-sort, and save and load the readers of a method.
#include "io/program/program_services.h"
#include "core/colour/sort_window_model.h"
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

class frmColor : public ToolWindow {
    Q_OBJECT
public:
    explicit frmColor(QWidget* parent = nullptr);
    ~frmColor() override;

    SortWindowModel& model() { return model_; }

    bool ChangeTrip() const { return model_.ChangeTrip; }
    void ChangeTrip(bool on) { model_.ChangeTrip = on; }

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

    void SetLBLParam(int side);
    void MoveUkazatel(int type);
    void SetBorder(int type, bool get = false);
    int lastBorder() const { return borderIndex_; }
    void ShowReaderControls(bool visible);
    bool NoReadersDefined(bool showMessage);
    void PreViewSortParamsEtalons();
    void hideReaderLabels();
    // Stores the readers on view under their tab, so that selecting the tab again (as clearing
    // all targets does) shows the readers that classify, not older ones.
    void keepReadersOnView();

    // The diameter label of method m is the one shown.
    void ShowDiameterLabel(int method);
    int methodDiameter();
    void setMethodDiameter(int diameter);

    ColorValue typeFrameColour(int type) const;
    void unsortCaptions();

    // The sort-method setup file: writing the current readers and reading a file back.
    void writeSetupFile(const std::string& path);
    bool readSetupFile(const std::string& path);

    void cmdLeft_Click();
    void cmdRight_Click();
    void cmdUndo_Click();
    void cmdClearRGB_Click();
    void cmdRefresh_Click();
    void cmdSave_Click();

    QTabBar* TabStrip1 = nullptr;
    QLabel* lblMethod = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    std::array<ReaderPicture*, 6> picMin{};
    std::array<ReaderPicture*, 6> picMax{};
    std::array<QWidget*, 6> shpRGB{};
    QPushButton* cmdLeft = nullptr;
    QPushButton* cmdMin = nullptr;
    QPushButton* cmdUndo = nullptr;
    QPushButton* cmdMax = nullptr;
    QPushButton* cmdRight = nullptr;
    QGroupBox* Frame5 = nullptr;
    QLabel* picTarg = nullptr;
    QLabel* lblTarg = nullptr;
    QLabel* lblID = nullptr;
    QLabel* lblHColor = nullptr;
    QLabel* lblSColor = nullptr;
    QLabel* lblLColor = nullptr;
    QLabel* lblDiam = nullptr;
    QPushButton* cmdClearRGB = nullptr;
    QPushButton* cmdLoad = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdRefresh = nullptr;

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

    SortWindowModel model_{appState()};
    int tabIndex_ = -1;
    int borderIndex_ = -1;
    int diameterMethod_ = 0;
    bool switching_ = false;
    QPointer<QWidget> mapAlong_; // the colour map moving along while the window grows
};

// The sort-method setup file chosen through the setup-file dialog (the Load button).
void LoadEtalon();

} // namespace tintara

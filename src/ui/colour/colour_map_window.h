#pragma once
// The Targets colour window: every target as a square of its colour in the order of the current
// sort method, with its number above it, a cursor the mouse and the arrow keys move, and the
// border line between the two halves. Choosing a square makes its colour the chosen colour of
// the Sort methods window and highlights its targets on the main picture.
#include "core/colour/colour_map_layout.h"
#include "ui/base/tool_window.h"
#include "core/colour/report_colour_map.h"
#include "core/analysis/analysis_session.h"

#include <QImage>

#include <array>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;

namespace tintara {

// The map picture: the squares are painted into an image that stays; labels, cursor and border
// line are drawn over it.
class MapPicture : public QWidget, public PaintSurface {
    Q_OBJECT
public:
    explicit MapPicture(QWidget* parent = nullptr);

    void fillRect(int left, int top, int right, int bottom, ColorValue colour) override;
    void refresh() override { update(); }
    void clearPicture();
    const QImage& image() const { return image_; }

    std::array<bool, kMapNumberLabels + 1> numberShown{};
    std::array<ColorValue, kMapNumberLabels + 1> numberColour{};
    MapPoint cursor;
    ColorValue cursorColour = 0x0000FF;
    bool borderShown = false;
    MapPoint borderPlace;

    // The calculation's type marks: a small circle of the type's colour on a target's square.
    struct TypeMark {
        int square = 0; // 1-based
        ColorValue fill = 0;
        ColorValue border = 0;
    };
    std::vector<TypeMark> typeMarks;

signals:
    void pressed(int button, double x, double y);
    void keyPressed(int key, int modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage image_;
};

class ColourMapWindow : public ToolWindow {
    Q_OBJECT
public:
    // The window shows the program's session (the first form) or the one given.
    explicit ColourMapWindow(QWidget* parent = nullptr);
    explicit ColourMapWindow(AnalysisSession& session, QWidget* parent = nullptr);
    ~ColourMapWindow() override;

    // The index of the last square before the border line; 0 after a method change.
    int borderSquare = 0;

    MapPicture* mapPicture = nullptr;
    QLabel* methodLabel = nullptr;
    QGroupBox* valuesFrame = nullptr;
    QLabel* squareLabel = nullptr;
    QLabel* brightnessLabel = nullptr;
    QLabel* colourValueLabel = nullptr;
    QLabel* borderCaptionLabel = nullptr;
    QLabel* borderValueLabel = nullptr;
    QPushButton* refreshButton = nullptr;
    QPushButton* unsortButton = nullptr;

    MapSquareColours squareColours() const;
    // The map as the HTML report paints it.
    ReportMap* reportMap() { return reportMap_; }

    void PaintMap();
    void RepaintSquares();
    void MoveBorderLine(int square);
    void ShowBorderValue();
    // Border labels and line follow what the Sort methods window allows.
    void showBorder(bool shown);
    void ShowChosenSquare(ColorValue colour, int square);
    void onMapMousePress(int button, double x, double y);
    void onMapKeyPress(int key);
    // The keys of the map before the arrow handling (Alt+L, Alt+R, Alt+arrows, C).
    void mapKey(int key, int modifiers);

    void showNumberLabel(int label, bool shown);
    void setNumberColour(int label, ColorValue colour);
    void hideNumberLabels();
    void setCursorColour(ColorValue colour);
    void moveCursorTo(MapPoint place);

    // A calculation begins: the square after the last target is blank and the numbers of the
    // targets whose colours are read again are shown.
    void showColoursBeingRead();
    void onRefresh();
    void onUnsort();
    // The method became current: its captions and border label.
    void methodChosen(int method);

protected:
    void placeWindow() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const AppState& analysis() const;

    AnalysisSession& session_;
    PaintedReportMap* reportMap_ = nullptr; // the session's, while the window is open
};

} // namespace tintara

#pragma once
// The detection window's picture box: the display buffer, and in front of it the numbered result
// markers, the debugging dots, the etalon marker and the measuring line with its two end markers.
// Mouse positions are reported in picture pixels.
#include "core/base/numbers.h"

#include <QImage>
#include <QWidget>
#include <vector>

namespace tintara {

class DetectionCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DetectionCanvas(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

    struct Marker {
        int number = 0;
        int x = 0;
        int y = 0;
    };
    void addMarker(int number, int x, int y);
    void clearMarkers();
    const std::vector<Marker>& markers() const { return markers_; }

    void addDot(int x, int y, ColorValue colour);
    void clearDots();

    void showEtalonMarker(int x, int y);
    void hideEtalonMarker();
    bool etalonMarkerShown() const { return etalonShown_; }

    // The measuring line from its first end to its second; either end may be hidden.
    void startLine(double x, double y);
    void moveLineEnd(double x, double y);
    void hideLine();
    bool lineShown() const { return lineStart_ || lineEnd_; }
    QPointF lineStartPoint() const { return start_; }

signals:
    void mousePressed(int button, double x, double y);
    void mouseMoved(int buttons, double x, double y);
    void mouseReleased(int button, double x, double y);
    void keyPressed(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Dot {
        int x, y;
        ColorValue colour;
    };
    QImage picture_;
    std::vector<Marker> markers_;
    std::vector<Dot> dots_;
    bool etalonShown_ = false;
    QPoint etalon_;
    bool lineStart_ = false, lineEnd_ = false;
    QPointF start_, end_;
};

} // namespace tintara

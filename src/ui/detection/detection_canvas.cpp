#include "ui/detection/detection_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tintara {

namespace {

QColor qColour(ColorValue c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

int buttonsOf(Qt::MouseButtons buttons)
{
    return (buttons.testFlag(Qt::LeftButton) ? 1 : 0) | (buttons.testFlag(Qt::RightButton) ? 2 : 0);
}

constexpr int kMarkerSize = 7;
constexpr int kEtalonSize = 12;
constexpr int kEndSize = 5;

} // namespace

DetectionCanvas::DetectionCanvas(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DetectionCanvas::setPicture(const QImage& picture)
{
    picture_ = picture;
    if (size() != picture_.size())
        resize(picture_.size());
    update();
}

void DetectionCanvas::addMarker(int number, int x, int y)
{
    markers_.push_back({number, x, y});
    update();
}

void DetectionCanvas::clearMarkers()
{
    markers_.clear();
    update();
}

void DetectionCanvas::addDot(int x, int y, ColorValue colour)
{
    dots_.push_back({x, y, colour});
    update(x, y, 1, 1);
}

void DetectionCanvas::clearDots()
{
    dots_.clear();
    update();
}

void DetectionCanvas::showEtalonMarker(int x, int y)
{
    etalonShown_ = true;
    etalon_ = QPoint(x, y);
    update();
}

void DetectionCanvas::hideEtalonMarker()
{
    etalonShown_ = false;
    update();
}

void DetectionCanvas::startLine(double x, double y)
{
    lineStart_ = true;
    lineEnd_ = false;
    start_ = end_ = QPointF(x, y);
    update();
}

void DetectionCanvas::moveLineEnd(double x, double y)
{
    lineEnd_ = true;
    end_ = QPointF(x, y);
    update();
}

void DetectionCanvas::hideLine()
{
    lineStart_ = lineEnd_ = false;
    update();
}

void DetectionCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    if (!picture_.isNull())
        p.drawImage(0, 0, picture_);
    for (const Dot& d : dots_)
        p.fillRect(d.x, d.y, 1, 1, qColour(d.colour));

    QFont small = font();
    small.setPixelSize(9);
    p.setFont(small);
    const int labelHeight = QFontMetrics(small).height();
    for (const Marker& m : markers_) {
        const QRect circle(m.x - kMarkerSize / 2, m.y - kMarkerSize / 2, kMarkerSize, kMarkerSize);
        p.setPen(QColor(128, 0, 0));
        p.setBrush(Qt::red);
        p.drawEllipse(circle);
        p.setPen(Qt::magenta);
        p.drawText(QPoint(circle.left() + circle.width() - 2, circle.top() - labelHeight + 2 + p.fontMetrics().ascent()),
                   QString::number(m.number));
    }
    if (etalonShown_) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::red, 1));
        p.drawEllipse(QRect(etalon_.x() - kEtalonSize / 2, etalon_.y() - kEtalonSize / 2, kEtalonSize, kEtalonSize));
    }
    auto endMarker = [&](QPointF at, const char* label) {
        const QRectF square(at.x() - kEndSize / 2.0, at.y() - kEndSize / 2.0, kEndSize, kEndSize);
        p.setPen(Qt::white);
        p.setBrush(Qt::NoBrush);
        p.drawRect(square);
        p.drawText(square.topRight() + QPointF(2, 0), label);
    };
    if (lineStart_ && lineEnd_) {
        p.setPen(Qt::white);
        p.drawLine(start_, end_);
    }
    if (lineStart_)
        endMarker(start_, "1");
    if (lineEnd_)
        endMarker(end_, "2");
}

void DetectionCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    emit mousePressed(buttonsOf(event->button()), event->position().x(), event->position().y());
}

void DetectionCanvas::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(buttonsOf(event->buttons()), event->position().x(), event->position().y());
}

void DetectionCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    emit mouseReleased(buttonsOf(event->button()), event->position().x(), event->position().y());
}

void DetectionCanvas::keyPressEvent(QKeyEvent* event) { emit keyPressed(event->key()); }

} // namespace tintara

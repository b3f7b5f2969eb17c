#include "ui/base/picture_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tintara {

namespace {
// The most pixels of a scaled part kept between paints: far more than any screen shows.
constexpr qint64 kLargestPart = 16LL * 1024 * 1024;

// The picture pixel each shown pixel of one side takes, in Qt's 16.16 fixed-point stepping: a
// step of `step` per shown pixel, the first sample half a step in.
std::vector<int> nearestSources(int pictureSide, int shownSide, int from, int count)
{
    const double scale = static_cast<double>(pictureSide) / (pictureSide * (static_cast<double>(shownSide) / pictureSide));
    const qint64 step = static_cast<int>(0x10000 * scale);
    const qint64 first = static_cast<qint64>(std::ceil(0.5 * step)) - 1;
    std::vector<int> sources(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        sources[static_cast<size_t>(i)] =
            std::clamp(static_cast<int>((first + (from + i) * step) >> 16), 0, pictureSide - 1);
    return sources;
}

} // namespace

QImage ScaledPart(const QImage& image, const QSize& shown, const QRect& part)
{
    const QRect wanted = part.intersected(QRect(QPoint(0, 0), shown));
    if (image.isNull() || wanted.isEmpty())
        return QImage();
    if (shown == image.size())
        return image.copy(wanted);
    // The pictures this program opens are 32-bit; any other is scaled as a whole, as before.
    if (image.depth() != 32)
        return image.scaled(shown, Qt::IgnoreAspectRatio, Qt::FastTransformation).copy(wanted);
    QImage tile(wanted.size(), image.format());
    if (tile.isNull())
        return tile;
    const std::vector<int> columns = nearestSources(image.width(), shown.width(), wanted.x(), wanted.width());
    const std::vector<int> rows = nearestSources(image.height(), shown.height(), wanted.y(), wanted.height());
    for (int y = 0; y < wanted.height(); ++y) {
        const auto* from = reinterpret_cast<const quint32*>(image.constScanLine(rows[static_cast<size_t>(y)]));
        auto* to = reinterpret_cast<quint32*>(tile.scanLine(y));
        if (y > 0 && rows[static_cast<size_t>(y)] == rows[static_cast<size_t>(y - 1)]) {
            std::memcpy(to, tile.constScanLine(y - 1), static_cast<size_t>(wanted.width()) * sizeof(quint32));
            continue;
        }
        for (int x = 0; x < wanted.width(); ++x)
            to[x] = from[columns[static_cast<size_t>(x)]];
    }
    return tile;
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setImage(const QImage& image)
{
    const bool sameSize = !image_.isNull() && image.size() == image_.size();
    showScaled(image, sameSize ? shown_ : image.size());
}

void PictureBox::showScaled(const QImage& image, const QSize& shown)
{
    image_ = image;
    shown_ = image_.isNull() ? QSize() : shown;
    part_ = QImage();
    partRect_ = QRect();
    resize(shown_.isValid() ? shown_ : QSize(0, 0));
    update();
}

QImage PictureBox::shownImage() const
{
    if (image_.isNull() || shown_ == image_.size())
        return image_;
    return ScaledPart(image_, shown_, QRect(QPoint(0, 0), shown_));
}

void PictureBox::clear()
{
    image_ = QImage();
    shown_ = QSize();
    part_ = QImage();
    partRect_ = QRect();
    update();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect dirty = event->rect();
    if (image_.isNull()) {
        p.fillRect(dirty, palette().window());
        return;
    }
    if (shown_ == image_.size()) {
        p.drawImage(dirty, image_, dirty);
        return;
    }
    // Scrolling and redrawing marks repaint parts of what is seen: the part scaled for the last
    // paint serves them while the picture and its zoom stay.
    const bool kept = !part_.isNull() && partKey_ == image_.cacheKey() && partShown_ == shown_ &&
                      partRect_.contains(dirty);
    if (!kept) {
        const QRect seen = dirty.united(visibleRegion().boundingRect()).intersected(rect());
        if (static_cast<qint64>(seen.width()) * seen.height() > kLargestPart) {
            // A whole zoomed picture drawn elsewhere (a grab of the box): drawn in bands, none kept.
            const int rows = std::max(1, static_cast<int>(kLargestPart / std::max(1, dirty.width())));
            for (int top = dirty.top(); top <= dirty.bottom(); top += rows) {
                const QRect band(dirty.left(), top, dirty.width(), std::min(rows, dirty.bottom() + 1 - top));
                p.drawImage(band.topLeft(), ScaledPart(image_, shown_, band));
            }
            return;
        }
        partRect_ = seen;
        part_ = ScaledPart(image_, shown_, partRect_);
        partKey_ = image_.cacheKey();
        partShown_ = shown_;
    }
    if (part_.isNull()) {
        p.fillRect(dirty, palette().window());
        return;
    }
    p.drawImage(dirty, part_, dirty.translated(-partRect_.topLeft()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    emit pointerMoved(static_cast<int>(event->position().x()), static_cast<int>(event->position().y()));
    QWidget::mouseMoveEvent(event);
}

void PictureBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Escape:
        emit keyPressed(event->key());
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace tintara

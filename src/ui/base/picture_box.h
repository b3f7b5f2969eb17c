#pragma once
// A picture box: shows one image, at its own size or scaled, and reports the pointer in shown
// pixels. The image is never scaled as a whole: each paint scales only the part that is seen,
// pixel for pixel as a scaled copy of the whole would show it, and keeps that part for the next
// paint of the same place. What is drawn on it stays, so it repaints itself from the image after
// being covered.
#include <QImage>
#include <QRect>
#include <QWidget>

namespace tintara {

// The part `part` (in shown pixels) of `image` shown at `shown` pixels, nearest neighbour: the
// same pixels as image.scaled(shown, Qt::IgnoreAspectRatio, Qt::FastTransformation).copy(part),
// without scaling the rest of the image. (Beyond 32767 shown pixels a side, Qt's own stepping
// drifts by a pixel at places; this keeps to the one rule.)
QImage ScaledPart(const QImage& image, const QSize& shown, const QRect& part);

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // The picture at its own size, whatever the zoom.
    const QImage& image() const { return image_; }
    // The size it is shown at (the box's size).
    QSize shownSize() const { return shown_; }
    // Shows the image at the zoom shown now when it has the size of the picture shown now (a
    // picture drawn over or corrected in place), otherwise at its own size.
    void setImage(const QImage& image);
    // Shows the image scaled to `shown`.
    void showScaled(const QImage& image, const QSize& shown);
    // The picture as shown, as one image: the picture itself at its own size, otherwise a scaled
    // copy made now (for saving what is seen).
    QImage shownImage() const;
    void clear();

signals:
    void pointerMoved(int x, int y);
    void keyPressed(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage image_;
    QSize shown_;
    // The scaled part last painted, and what it was made from.
    QImage part_;
    QRect partRect_;
    qint64 partKey_ = 0;
    QSize partShown_;
};

} // namespace tintara

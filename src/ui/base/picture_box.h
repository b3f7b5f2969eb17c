#pragma once
// A picture box: shows one image at its own size and reports the pointer in picture pixels.
// What is drawn on it stays, so it repaints itself from the image after being covered.
#include <QImage>
#include <QWidget>

namespace tintara {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    // Shows the image and takes its size.
    void setImage(const QImage& image);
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
};

} // namespace tintara

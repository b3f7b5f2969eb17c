#include "ui/base/picture_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tintara {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setImage(const QImage& image)
{
    image_ = image;
    resize(image_.size());
    update();
}

void PictureBox::clear()
{
    image_ = QImage();
    update();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    if (image_.isNull())
        p.fillRect(event->rect(), palette().window());
    else
        p.drawImage(event->rect(), image_, event->rect());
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

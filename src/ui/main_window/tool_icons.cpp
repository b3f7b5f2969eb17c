#include "ui/main_window/tool_icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace tintara {

namespace {

constexpr int kSize = 20;

QPixmap blank()
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void target(QPainter& p, QPointF c, double r, QColor colour)
{
    p.setPen(QPen(colour, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
}

} // namespace

QIcon ProgramIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 0, 128));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(1, 1, 30, 30, 6, 6);
    p.setBrush(QColor(200, 60, 120));
    p.drawEllipse(QPointF(12, 13), 7, 7);
    p.setBrush(QColor(80, 60, 200));
    p.drawEllipse(QPointF(21, 20), 6, 6);
    return QIcon(pixmap);
}

QIcon ToolButtonIcon(int index)
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0, 0, 128);
    const QColor red(190, 0, 0);
    const QPointF c(10, 10);
    switch (index) {
    case 14: // auto detect: several objects found
        target(p, QPointF(6, 6), 3.5, ink);
        target(p, QPointF(14, 7), 3.5, ink);
        target(p, QPointF(9, 14), 3.5, ink);
        break;
    case 15: // select area
        p.setPen(QPen(ink, 1, Qt::DashLine));
        p.drawRect(3, 4, 14, 12);
        break;
    case 2: // insert target
        target(p, c, 6, ink);
        p.setPen(QPen(red, 2));
        p.drawLine(QPointF(10, 6), QPointF(10, 14));
        p.drawLine(QPointF(6, 10), QPointF(14, 10));
        break;
    case 11: // random pattern
        for (int y = 4; y <= 16; y += 6)
            for (int x = 4; x <= 16; x += 6)
                target(p, QPointF(x, y), 2, ink);
        break;
    case 1: // move targets
        target(p, c, 5, ink);
        p.setPen(QPen(red, 1.5));
        p.drawLine(QPointF(2, 10), QPointF(18, 10));
        p.drawLine(QPointF(10, 2), QPointF(10, 18));
        break;
    case 0: // find target
        target(p, QPointF(8, 8), 5, ink);
        p.setPen(QPen(ink, 2.5));
        p.drawLine(QPointF(12, 12), QPointF(18, 18));
        break;
    case 3: // clear one target
        target(p, c, 6, ink);
        p.setPen(QPen(red, 2));
        p.drawLine(QPointF(5, 5), QPointF(15, 15));
        break;
    case 12: // clear all
        target(p, QPointF(7, 7), 3.5, ink);
        target(p, QPointF(13, 13), 3.5, ink);
        p.setPen(QPen(red, 2));
        p.drawLine(QPointF(3, 3), QPointF(17, 17));
        p.drawLine(QPointF(17, 3), QPointF(3, 17));
        break;
    case 13: // zoom
        target(p, QPointF(8, 8), 5.5, ink);
        p.setPen(QPen(ink, 1.5));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        p.drawLine(QPointF(8, 5), QPointF(8, 11));
        p.setPen(QPen(ink, 2.5));
        p.drawLine(QPointF(12, 12), QPointF(18, 18));
        break;
    case 9: // diameter
        target(p, c, 7, ink);
        p.setPen(QPen(red, 1.5));
        p.drawLine(QPointF(3, 10), QPointF(17, 10));
        break;
    case 8: // random count
        p.setPen(ink);
        p.setFont(QFont("Sans Serif", 9, QFont::Bold));
        p.drawText(pixmap.rect(), Qt::AlignCenter, "#");
        break;
    case 6: // white balance
        p.setBrush(Qt::white);
        p.setPen(QPen(ink, 1));
        p.drawEllipse(c, 7, 7);
        p.setBrush(Qt::black);
        p.drawPie(QRectF(3, 3, 14, 14), 90 * 16, 180 * 16);
        break;
    case 4: // sort methods and colours
        p.fillRect(QRectF(3, 3, 6, 6), QColor(220, 0, 0));
        p.fillRect(QRectF(11, 3, 6, 6), QColor(0, 0, 220));
        p.fillRect(QRectF(3, 11, 6, 6), QColor(0, 170, 0));
        p.fillRect(QRectF(11, 11, 6, 6), QColor(200, 0, 200));
        break;
    case 5: // preview and histogram
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(3, 10, 3, 7));
        p.drawRect(QRectF(8, 5, 3, 12));
        p.drawRect(QRectF(13, 8, 3, 9));
        break;
    case 10: // calculate
        p.setPen(ink);
        p.setFont(QFont("Sans Serif", 10, QFont::Bold));
        p.drawText(pixmap.rect(), Qt::AlignCenter, "%");
        break;
    default: // load picture
        p.setPen(QPen(ink, 1.5));
        p.drawRect(3, 5, 14, 11);
        break;
    }
    return QIcon(pixmap);
}

QIcon MenuIcon(int index)
{
    QStyle* style = QApplication::style();
    switch (index) {
    case 12:
        return style->standardIcon(QStyle::SP_DialogOpenButton);
    case 13:
        return style->standardIcon(QStyle::SP_DialogSaveButton);
    case 14:
        return style->standardIcon(QStyle::SP_FileIcon);
    case 3:
        return style->standardIcon(QStyle::SP_DialogHelpButton);
    case 5:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case 15:
        return style->standardIcon(QStyle::SP_DialogCloseButton);
    default:
        return {};
    }
}

} // namespace tintara

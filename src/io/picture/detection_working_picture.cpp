/*
 * Builds the picture automatic detection works on: the original smoothly redrawn onto a white
 * canvas, both sides scaled by a factor chosen from its width.
 */
#include "io/picture/detection_working_picture.h"

#include "core/detection/detection_picture_scale.h"

#include <QPainter>

#include <algorithm>

namespace tintara {

QImage StretchedPicture(const QImage& source, int width, int height)
{
    // Sides are kept at least 1 pixel; the white fill shows wherever the source is transparent.
    QImage out(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(out.rect(), source);
    return out;
}

QImage AutoDetectWorkingPicture(const QImage& original)
{
    const double factor = AutoDetectScale(original.width());
    return StretchedPicture(original, ScaledSide(original.width(), factor), ScaledSide(original.height(), factor));
}

} // namespace tintara

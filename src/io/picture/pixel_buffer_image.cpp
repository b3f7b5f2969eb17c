#include "io/picture/pixel_buffer_image.h"

#include <QPainter>
#include <cstring>

namespace tintara {

QImage ImageFromDIB(const cDIBSection& dib)
{
    if (dib.IsEmpty())
        return {};
    QImage image(dib.Width(), dib.Height(), QImage::Format_RGB888);
    if (image.isNull())
        return {};
    const size_t rowBytes = static_cast<size_t>(dib.Width()) * 3;
    for (int y = 0; y < dib.Height(); ++y) {
        const uint8_t* src = dib.StorageRow(dib.Height() - 1 - y);
        uchar* dst = image.scanLine(y);
        for (size_t i = 0; i < rowBytes; i += 3) {
            dst[i] = src[i + 2];
            dst[i + 1] = src[i + 1];
            dst[i + 2] = src[i];
        }
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

bool DIBFromImage(const QImage& image, cDIBSection& dib)
{
    dib.ClearUp();
    if (image.isNull())
        return false;
    QImage rgb;
    if (image.hasAlphaChannel()) {
        rgb = QImage(image.size(), QImage::Format_RGB32);
        if (rgb.isNull())
            return false;
        rgb.fill(Qt::white);
        QPainter(&rgb).drawImage(0, 0, image);
        rgb = rgb.convertToFormat(QImage::Format_RGB888);
    } else {
        rgb = image.convertToFormat(QImage::Format_RGB888);
    }
    if (rgb.isNull() || !dib.Create(rgb.width(), rgb.height()))
        return false;
    const size_t rowBytes = static_cast<size_t>(rgb.width()) * 3;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* src = rgb.constScanLine(y);
        uint8_t* dst = dib.StorageRow(rgb.height() - 1 - y);
        for (size_t i = 0; i < rowBytes; i += 3) {
            dst[i] = src[i + 2];
            dst[i + 1] = src[i + 1];
            dst[i + 2] = src[i];
        }
    }
    return true;
}

} // namespace tintara

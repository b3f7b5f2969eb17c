/*
 * Converts between Qt images and the pixel buffer, whose rows are stored bottom-up with each
 * pixel's bytes in blue, green, red order. Each copy fills picture row y from storage row
 * Height-1-y and swaps the first and third byte of every pixel. The plain pair goes through a
 * 24-bit image. ImageFromBuffer and BufferFromImage copy straight to or from 32-bit pixels, and
 * BufferFromImage hands any image not in RGB32 to the plain path.
 */
#include "io/picture/pixel_buffer_image.h"

#include <QPainter>
#include <cstring>

namespace tintara {

QImage ImageFromBufferPlain(const PixelBuffer& dib)
{
    if (dib.IsEmpty())
        return {};
    QImage image(dib.Width(), dib.Height(), QImage::Format_RGB888);
    if (image.isNull())
        return {};
    const size_t rowBytes = static_cast<size_t>(dib.Width()) * 3;
    for (int y = 0; y < dib.Height(); ++y) {
        // Storage is bottom-up: with a height of 4, picture row 0 comes from storage row 3.
        const uint8_t* src = dib.StorageRow(dib.Height() - 1 - y);
        uchar* dst = image.scanLine(y);
        for (size_t i = 0; i < rowBytes; i += 3) {
            // The buffer holds blue, green, red and the image red, green, blue, so bytes 0 and 2
            // trade places.
            dst[i] = src[i + 2];
            dst[i + 1] = src[i + 1];
            dst[i + 2] = src[i];
        }
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

bool BufferFromImagePlain(const QImage& image, PixelBuffer& dib)
{
    // Released first so that every false return below leaves dib empty.
    dib.Release();
    if (image.isNull())
        return false;
    QImage rgb;
    // Transparency is flattened by painting over white, so a half-transparent black pixel comes
    // out mid grey.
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

QImage ImageFromBuffer(const PixelBuffer& dib)
{
    if (dib.IsEmpty())
        return {};
    QImage image(dib.Width(), dib.Height(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const int w = dib.Width();
    for (int y = 0; y < dib.Height(); ++y) {
        const uint8_t* src = dib.StorageRow(dib.Height() - 1 - y);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        // qRgb makes each pixel opaque, and src moves on three bytes per pixel.
        for (int x = 0; x < w; ++x, src += 3)
            dst[x] = qRgb(src[2], src[1], src[0]);
    }
    return image;
}

bool BufferFromImage(const QImage& image, PixelBuffer& dib)
{
    // Transparent pictures and other formats take the plain way, which lays them on white.
    if (image.format() != QImage::Format_RGB32)
        return BufferFromImagePlain(image, dib);
    dib.Release();
    // The zero fill is skipped because the loop writes all three bytes of every pixel.
    if (!dib.CreateUnfilled(image.width(), image.height()))
        return false;
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* dst = dib.StorageRow(image.height() - 1 - y);
        for (int x = 0; x < w; ++x, dst += 3) {
            dst[0] = static_cast<uint8_t>(qBlue(src[x]));
            dst[1] = static_cast<uint8_t>(qGreen(src[x]));
            dst[2] = static_cast<uint8_t>(qRed(src[x]));
        }
    }
    return true;
}

} // namespace tintara

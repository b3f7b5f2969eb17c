/*
 * Lets a QImage serve as a PixelSource or a PaintSurface. ImagePixels reads its own RGB32 copy and
 * ImageView reads the caller's image; both go through pixelOf and packedRowOf. ImageSurface paints
 * into the referenced image in place, and ViewOfImage hands its raw rows to the stain measurement.
 */
#include "io/picture/image_pixels.h"

#include <algorithm>

namespace tintara {

ImagePixels::ImagePixels(const QImage& image) : image_(image.convertToFormat(QImage::Format_RGB32)) {}

namespace {
ColorValue pixelOf(const QImage& image, int x, int y)
{
    // A point outside the picture gives -1 rather than a read past the row.
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return -1;
    const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    // Alpha is dropped.
    return rgbColor(qRed(p), qGreen(p), qBlue(p));
}

// The row as pixelOf reads it: a QRgb is 0xAARRGGBB.
const std::uint32_t* packedRowOf(const QImage& image, int y)
{
    static_assert(sizeof(QRgb) == sizeof(std::uint32_t));
    // ImageView's image may not be 32-bit, so rows of any other depth give nullptr instead of a
    // misread pointer.
    if (image.depth() != 32 || y < 0 || y >= image.height())
        return nullptr;
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
}
} // namespace

ColorValue ImagePixels::pixel(int x, int y) const { return pixelOf(image_, x, y); }
const std::uint32_t* ImagePixels::packedRow(int y) const { return packedRowOf(image_, y); }

ColorValue ImageView::pixel(int x, int y) const { return pixelOf(image_, x, y); }
const std::uint32_t* ImageView::packedRow(int y) const { return packedRowOf(image_, y); }

void ImageSurface::fillRect(int left, int top, int right, int bottom, ColorValue colour)
{
    // Clipped to the image: left -5 and right 300 on a 200-wide image fill columns 0 to 199.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image_.width());
    bottom = std::min(bottom, image_.height());
    const QRgb value = qRgb(redOf(colour), greenOf(colour), blueOf(colour));
    for (int y = top; y < bottom; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        // With right below left (left 50, right 20) the range is empty, so nothing is filled.
        std::fill(line + left, line + std::max(left, right), value);
    }
}

PictureView ViewOfImage(const QImage& image)
{
    PictureView view;
    if (image.isNull() || (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32))
        return view;
    // constBits on a const image does not detach, so the view points at the image's own pixels and
    // is valid while that image lives unchanged.
    view.topRow = image.constBits();
    view.rowStride = image.bytesPerLine();
    view.pixelStride = 4;
    view.width = image.width();
    view.height = image.height();
    return view;
}

} // namespace tintara

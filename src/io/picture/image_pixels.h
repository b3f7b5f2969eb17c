#pragma once
// A Qt image seen as the source of pixels and as a surface to paint on, without copying it into a
// pixel buffer first.
#include "core/picture/pixel_source.h"
#include "core/picture/paint_surface.h"
#include "core/stain/picture_view.h"

#include <QImage>

namespace tintara {

class ImagePixels : public PixelSource {
public:
    // Keeps an RGB32 copy (a shallow one when the image is RGB32 already).
    explicit ImagePixels(const QImage& image);
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    ColorValue pixel(int x, int y) const override;
    const std::uint32_t* packedRow(int y) const override;

private:
    QImage image_;
};

// An RGB32 image read where it lies, without a copy of any kind: what an ImageSurface paints into
// the same image is read back at once. The image must stay alive, and RGB32, while it is read.
class ImageView : public PixelSource {
public:
    explicit ImageView(const QImage& image) : image_(image) {}
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    ColorValue pixel(int x, int y) const override;
    const std::uint32_t* packedRow(int y) const override;

private:
    const QImage& image_;
};

class ImageSurface : public PaintSurface {
public:
    // Paints into image, which must be RGB32 (or ARGB32) and stay alive while painted on.
    explicit ImageSurface(QImage& image) : image_(image) {}
    void fillRect(int left, int top, int right, int bottom, ColorValue colour) override;

private:
    QImage& image_;
};

// The pixels of an RGB32 or ARGB32 image (32 bits a pixel) as the stain measurement reads them,
// without a copy; an empty view for any other image.
PictureView ViewOfImage(const QImage& image);

} // namespace tintara

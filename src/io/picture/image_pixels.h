#pragma once
// A Qt image seen as the correction's source and destination, without copying it into a pixel
// buffer first.
#include "core/picture/pixel_source.h"
#include "core/picture/paint_surface.h"

#include <QImage>

namespace tintara {

class ImagePixels : public PixelSource {
public:
    // Keeps an RGB32 copy (a shallow one when the image is RGB32 already).
    explicit ImagePixels(const QImage& image);
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    ColorValue pixel(int x, int y) const override;

private:
    QImage image_;
};

class ImageSurface : public PaintSurface {
public:
    // Paints into image, which must be RGB32 (or ARGB32) and stay alive while painted on.
    explicit ImageSurface(QImage& image) : image_(image) {}
    void fillRect(int left, int top, int right, int bottom, ColorValue colour) override;

private:
    QImage& image_;
};

} // namespace tintara

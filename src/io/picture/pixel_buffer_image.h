#pragma once
// Moving pictures between Qt images and the program's 24-bit pixel buffer.
#include "core/picture/pixel_buffer.h"

#include <QImage>

namespace tintara {

// The picture of the buffer (RGB32); a null image for an empty buffer.
QImage ImageFromBuffer(const PixelBuffer& dib);

// Fills dib with the picture (transparent parts on white); false when there is no picture or no
// memory for it, leaving dib empty.
bool BufferFromImage(const QImage& image, PixelBuffer& dib);

// The plain conversions through a 24-bit image and a zero-filled buffer, which the ones above
// must equal byte for byte; they go straight between the 32-bit picture and the buffer.
QImage ImageFromBufferPlain(const PixelBuffer& dib);
bool BufferFromImagePlain(const QImage& image, PixelBuffer& dib);

} // namespace tintara

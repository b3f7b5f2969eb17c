#pragma once
// Moving pictures between Qt images and the program's 24-bit pixel buffer.
#include "core/picture/pixel_buffer.h"

#include <QImage>

namespace tintara {

// The picture of the buffer; a null image for an empty buffer.
QImage ImageFromDIB(const cDIBSection& dib);

// Fills dib with the picture (transparent parts on white); false when there is no picture or no
// memory for it, leaving dib empty.
bool DIBFromImage(const QImage& image, cDIBSection& dib);

} // namespace tintara

#pragma once
// Drawing a Windows metafile into an image.
#include "core/picture/wmf_records.h"

#include <QImage>
#include <QString>
#include <string>

namespace tintara {

// The bitmap record that paints the whole frame, decoded pixel for pixel and brought to
// width × height when the frame's size differs; a null image when there is none or it cannot be
// decoded exactly.
QImage DecodeFrameBitmap(const std::string& wmf, int width, int height);

// The metafile drawn by libwmf at its stored size converted at dpi. On failure a null image and a
// short reason in detail.
QImage RenderWmf(const std::string& wmf, double dpi, QString& detail);

} // namespace tintara

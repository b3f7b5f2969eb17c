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

// The metafile drawn by libwmf at its stored size converted at dpi, or, when width and height are
// given, at that size: the size of the frame the caller found and checked. libwmf would otherwise
// take its size from the placeable header even where the records set another frame, and a header
// naming a vast box makes it draw for minutes. On failure a null image and a short reason in detail.
QImage RenderWmf(const std::string& wmf, double dpi, QString& detail, int width = 0, int height = 0);

} // namespace tintara

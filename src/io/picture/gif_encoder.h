#pragma once
// GIF writing through giflib, which Qt lacks.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace tintara {

// Encodes a picture as a GIF. The palette comes from Qt's conversion to 8-bit indexed colour,
// which keeps every colour exactly when there are at most 256 of them.
bool EncodeGif(const QImage& image, QByteArray& out, QString& error);

} // namespace tintara

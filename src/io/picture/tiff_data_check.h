#pragma once
// Whether every strip or tile of a compressed TIFF decodes: Qt's TIFF reader draws a strip or tile
// its decoder cannot read as flat grey and goes on, and the only sign is a warning on the error
// stream that names no picture.
#include <QByteArray>
#include <QString>

namespace tintara {

// Decodes each strip or tile of the first picture of a compressed TIFF with libtiff, and gives why
// the picture is damaged when one fails or its decoder reports corrupt or missing data: which
// strip or tile, and the decoder's words. Empty when all decode, when the TIFF is uncompressed
// (its strips were found whole by their places in the file) or when libtiff cannot open it (the
// reader then refuses it itself).
QString TiffDataFault(const QByteArray& data);

} // namespace tintara

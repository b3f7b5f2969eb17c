#pragma once
// Reading and writing picture files. Reading understands BMP, JPEG, GIF, ICO, PNG, TIFF and WMF
// by their content; writing produces BMP, JPEG and GIF, each written to a temporary file and renamed over
// the target so a failed write never leaves half a picture behind.
#include "core/picture/picture_limits.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <string>

namespace tintara {

struct PictureReadResult {
    QImage image;        // RGB32, opaque; null on failure
    QString error;       // the message for the user on failure
    long errorNumber = 0;
    QStringList notes;   // what the decoder remarked on a whole picture, for the log
    bool ok() const { return !image.isNull(); }
};

// The longest file the reader takes: it reads a file whole before decoding it, all but an
// uncompressed BMP, which is decoded from the opened file a row at a time. A picture the program
// writes for itself to read back later must stay within it.
inline constexpr qint64 kMaxPictureFileBytes = 512LL * 1024 * 1024;

// Reads a picture. A BMP, JPEG, GIF, PNG or TIFF that is cut short or whose data is corrupt is
// refused, not shown with the missing part filled in. A WMF is drawn at its stored size converted
// at dpi. Channels of 16 bits (PNG, TIFF) become 8 bits by v * 255 / 65535 rounded to the nearest,
// that is (v + 128) / 257 in integers: 0 stays 0, 65535 becomes 255, and a picture saved at 16
// bits from 8-bit values (v * 257) reads back exactly as those values.
PictureReadResult ReadPictureFile(const QString& path, double dpi = 96.0);
// The same for a file named by path's bytes as the file system holds them, which need not be
// UTF-8 (a Latin-1 name: a QString cannot hold it); messages name it as FileNameText shows it.
PictureReadResult ReadPictureFileAt(const std::string& path, double dpi = 96.0);
PictureReadResult ReadPictureData(const QByteArray& data, const QString& name, double dpi = 96.0);

// Size the picture would read as, without decoding it where the format allows; invalid on failure.
QSize PictureFileSize(const QString& path, double dpi = 96.0);

enum class PictureFormat { Bmp, Jpeg, Gif, Png, Tiff };

// Writes a 24-bit BMP, a JPEG, a GIF (with an exact palette for up to 256 colours), an 8-bit RGB
// PNG or an LZW-compressed 8-bit RGB TIFF. Returns
// false with a message when the file could not be written; the previous file is then untouched.
// A file deleted again soon after (not durable) is renamed into place just as atomically but not
// forced to the disk first.
bool WritePictureFile(const QImage& image, const QString& path, PictureFormat format, QString* error = nullptr,
                      bool durable = true);

// The bytes WritePictureFile would write, for callers that place the file themselves. Returns
// false with the reason in error.
bool EncodePicture(const QImage& image, PictureFormat format, QByteArray& bytes, QString& error);

// The most pixels a picture may have to be opened when its decoder builds it at bitsPerPixel from
// a file of fileBytes: what the memory free now holds (MaxPicturePixelsFor), or less where Qt's
// reader may not allocate that much (QImageReader::allocationLimit).
qint64 MaxPicturePixels(int bitsPerPixel = 32, qint64 fileBytes = 0);

// The memory the system could give the program now without swapping (MemAvailable).
quint64 AvailableMemoryBytes();

// Raises Qt's allocation limit for decoded pictures (256 MB, a picture of 64 million pixels, by
// default) to the memory free now, so the limit that counts is the program's own. Called once
// by each program at its start.
void AllowPicturesAsLargeAsMemory();

// The message for a picture over the size limit: its size and the limit.
QString tooLargeMessage(const QString& name, qint64 width, qint64 height, int bitsPerPixel = 32, qint64 fileBytes = 0);

} // namespace tintara

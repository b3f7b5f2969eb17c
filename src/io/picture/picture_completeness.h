#pragma once
// Whether a BMP, JPEG, GIF, PNG or TIFF file holds its whole picture. Qt's readers fill what a
// cut or damaged BMP, JPEG or GIF lacks with grey or black and say nothing, so each format is
// checked on its own terms before the picture is decoded: a BMP by the pixel data its header
// needs, a JPEG by libjpeg's warnings, a GIF by giflib's errors. Qt's PNG and TIFF readers refuse
// cut files themselves, but with a message that does not say why; a PNG is checked by its chunks
// and the checksums of its pixel data, a TIFF by whether every strip or tile its directory lists
// lies inside the file and, when compressed, whether each decodes without a fault.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace tintara {

struct PictureCompleteness {
    QString fault;     // why the picture is not whole; empty when it is (or the format is not checked)
    QStringList notes; // what the decoder noted on a whole picture, for the log
    bool whole() const { return fault.isEmpty(); }
};

// Checks the file's bytes by the format they hold; other formats pass unchecked.
PictureCompleteness CheckPictureCompleteness(const QByteArray& data);

PictureCompleteness CheckBmpCompleteness(const QByteArray& data);

// Checks a BMP as CheckBmpCompleteness does from its first bytes (head: at least the first
// kBmpHeadBytes of the file, or all of it) and the file's length, which is all an uncompressed or
// bit-field BMP needs. Nothing for a run-length BMP: its data must be walked to its end code.
inline constexpr qsizetype kBmpHeadBytes = 64;
std::optional<PictureCompleteness> CheckBmpCompletenessByHeader(const QByteArray& head, qint64 fileSize);

// The length of a whole uncompressed BMP with the padding of its last row, which a file may lack
// though it holds every pixel: Qt's reader leaves a row it cannot read with its padding undrawn.
// fileSize for other files.
qint64 BmpPaddedLength(const QByteArray& head, qint64 fileSize);
PictureCompleteness CheckJpegCompleteness(const QByteArray& data);

// Checks a JPEG as CheckJpegCompleteness does while decoding it, in one pass, into image (RGB32,
// the pixels Qt's reader gives). image is null when the picture is not whole, or when it is not
// grey, RGB or YCbCr or has more than maxPixels, which are left to Qt's reader and the check.
PictureCompleteness DecodeWholeJpeg(const QByteArray& data, QImage& image, qint64 maxPixels);
// The same from the open file fd of fileBytes bytes, read a block at a time: the file is never
// held beside the picture. A file that ends early is a fault, as a cut file's bytes would be.
PictureCompleteness DecodeWholeJpegFile(int fd, qint64 fileBytes, QImage& image, qint64 maxPixels);
// The width and height a JPEG's frame header gives, read from the open file fd as the decoder
// reads it; nothing when libjpeg cannot read that far.
std::optional<QSize> JpegFrameSizeOfFile(int fd, qint64 fileBytes);

// Whether a PNG in the open file fd of fileBytes bytes is whole, checked as CheckPngCompleteness
// checks its bytes, reading it a block at a time.
PictureCompleteness CheckPngFileCompleteness(int fd, qint64 fileBytes);

// Whether an uncompressed TIFF in the open file fd is whole, as CheckTiffCompleteness judges it,
// from its header and directory alone. Nothing when the TIFF is compressed or of a layout that
// check leaves to the decoder: then its bytes are to be checked whole.
std::optional<PictureCompleteness> CheckPlainTiffFileCompleteness(int fd, qint64 fileBytes);
PictureCompleteness CheckGifCompleteness(const QByteArray& data);
PictureCompleteness CheckPngCompleteness(const QByteArray& data);
PictureCompleteness CheckTiffCompleteness(const QByteArray& data);

} // namespace tintara

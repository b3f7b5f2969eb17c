#include "io/picture/picture_file.h"

#include "io/picture/gif_encoder.h"
#include "core/base/atomic_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace tintara {

namespace {

bool encode(const QImage& image, PictureFormat format, QByteArray& out, QString& error)
{
    // Qt's BMP, JPEG, PNG and TIFF writers give the same bytes for an opaque 32-bit picture as for
    // its 24-bit copy (the reference, which every other picture still goes through), so that copy
    // is not made for them.
    const bool direct = format != PictureFormat::Gif && image.format() == QImage::Format_RGB32;
    const QImage rgb = direct ? image : image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) {
        error = "not enough memory";
        return false;
    }
    if (format == PictureFormat::Gif)
        return EncodeGif(rgb, out, error);
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    const char* name = format == PictureFormat::Jpeg ? "jpeg"
                       : format == PictureFormat::Png ? "png"
                       : format == PictureFormat::Tiff ? "tiff"
                                                       : "bmp";
    QImageWriter writer(&buffer, name);
    if (format == PictureFormat::Tiff)
        writer.setCompression(1); // LZW: every pixel kept, in a third of the room
    if (!writer.write(rgb)) {
        error = writer.errorString();
        return false;
    }
    return true;
}

} // namespace

bool EncodePicture(const QImage& image, PictureFormat format, QByteArray& bytes, QString& error)
{
    bytes.clear();
    if (image.isNull()) {
        error = "there is no picture";
        return false;
    }
    return encode(image, format, bytes, error);
}

bool WritePictureFile(const QImage& image, const QString& path, PictureFormat format, QString* error, bool durable)
{
    QString reason;
    QByteArray bytes;
    bool ok = !image.isNull() && encode(image, format, bytes, reason);
    if (image.isNull())
        reason = "there is no picture";
    if (ok && !durable) {
        std::string why;
        ok = writeFileAtomic(QFile::encodeName(path).toStdString(),
                             std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &why, false);
        if (!ok)
            reason = QString::fromStdString(why);
    } else if (ok) {
        QSaveFile file(path);
        ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
        if (!ok)
            reason = file.errorString();
    }
    if (!ok && error)
        *error = QString("The picture could not be written to \"%1\": %2.").arg(path, reason);
    return ok;
}

} // namespace tintara

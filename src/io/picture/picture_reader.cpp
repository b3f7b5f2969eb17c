#include "io/picture/picture_file.h"

#include "core/base/file_name_text.h"

#include "core/picture/wmf_records.h"
#include "io/picture/wmf_render.h"
#include "core/base/kept_file.h"
#include "core/base/notices.h"
#include "io/picture/opened_file_device.h"
#include "io/picture/picture_completeness.h"
#include "io/picture/library_warnings.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <new>
#include <optional>

#include <sys/stat.h>

#include <unistd.h>

namespace tintara {

namespace {

PictureReadResult failure(long number, const QString& message)
{
    PictureReadResult r;
    r.errorNumber = number;
    r.error = message;
    return r;
}

QString unreadableMessage(const QString& name, const QString& detail)
{
    QString text = QString("The file \"%1\" is not a picture that can be opened").arg(name);
    if (!detail.isEmpty())
        text += QString(" (%1)").arg(detail);
    return text + ".";
}

// Qt's reader refuses to allocate a picture over QImageReader::allocationLimit (bytes of its
// decoded form, rows padded to 4 bytes); 0 means no limit.
bool decoderMayAllocate(qint64 w, qint64 h, int bitsPerPixel)
{
    const qint64 megabytes = QImageReader::allocationLimit();
    if (megabytes <= 0)
        return true;
    return (w * bitsPerPixel + 31) / 32 * 4 * h <= (megabytes << 20);
}

bool withinLimits(qint64 w, qint64 h, int bitsPerPixel = 32, qint64 fileBytes = 0)
{
    return w <= kMaxPictureSide && h <= kMaxPictureSide && w * h <= MaxPicturePixels(bitsPerPixel, fileBytes) &&
           decoderMayAllocate(w, h, bitsPerPixel);
}

// Bits per pixel of the image the reader will build, as Qt's allocation limit counts them.
int decodedBitsPerPixel(const QImageReader& reader)
{
    // A damaged header can leave the format unset, or a plugin leave it uninitialised and out of
    // Qt's range: it is taken as a number, never held as a format until it is known to be one,
    // and the widest is counted then.
    const int format = static_cast<int>(reader.imageFormat());
    if (format <= QImage::Format_Invalid || format >= QImage::NImageFormats)
        return 32;
    return std::max(1, static_cast<int>(QImage::toPixelFormat(static_cast<QImage::Format>(format)).bitsPerPixel()));
}

PictureReadResult incomplete(const QString& name, const QString& why)
{
    return failure(kErrBadFileFormat,
                   QString("The picture \"%1\" is damaged or incomplete (%2); it was not opened.").arg(name, why));
}

// Transparent parts of icons and GIFs show on white, as they would on an empty picture box.
// Qt's conversions take 16-bit channels to 8 bits by the rule ReadPictureFile documents; they
// work in place where the picture shrinks, so a 16-bit picture is not held twice.
QImage opaque(QImage image)
{
    if (!image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_RGB32);
        return image;
    }
    QImage out(image.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

// Qt's reader over device, which decides the format by what the file holds.
void prepareReader(QImageReader& reader, QIODevice* device, const QString& name)
{
    reader.setDevice(device);
    reader.setFormat(QFileInfo(name).suffix().toLower().toLatin1());
    // A picture saved under the wrong extension is still read by what it holds.
    reader.setDecideFormatFromContent(true);
}

// The refusal of a picture whose header gives a size too large to hold next to heldBytes of the
// file, before anything is decoded; nothing when it fits or the header does not say.
std::optional<PictureReadResult> refusedBySize(const QImageReader& reader, const QString& name, qint64 heldBytes)
{
    const int bits = decodedBitsPerPixel(reader);
    const QSize size = reader.size();
    if (size.isValid() && !withinLimits(size.width(), size.height(), bits, heldBytes))
        return failure(kErrOutOfMemory, tooLargeMessage(name, size.width(), size.height(), bits, heldBytes));
    return std::nullopt;
}

// Decodes what the reader's device holds, once it is known to be whole, into an opaque picture.
PictureReadResult decodeWithQt(QImageReader& reader, const QString& name, const QStringList& notes)
{
    QImage image = reader.read();
    if (image.isNull())
        return failure(kErrBadFileFormat, unreadableMessage(name, reader.errorString()));
    if (image.width() > kMaxPictureSide || image.height() > kMaxPictureSide)
        return failure(kErrOutOfMemory, tooLargeMessage(name, image.width(), image.height()));
    const int width = image.width(), height = image.height();
    PictureReadResult r;
    r.notes = notes;
    r.image = opaque(std::move(image));
    if (r.image.isNull())
        return failure(kErrOutOfMemory, tooLargeMessage(name, width, height));
    return r;
}

PictureReadResult readRaster(const QByteArray& data, const QString& name)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader;
    prepareReader(reader, &buffer, name);
    // The size comes from the header, so a picture too large to hold is refused before anything
    // is decoded.
    const qint64 fileBytes = data.size();
    if (auto refused = refusedBySize(reader, name, fileBytes))
        return *refused;
    // A JPEG is checked while it is decoded, in one pass over its data; Qt's reader and the
    // separate check remain for the colour spaces that pass does not take.
    if (data.startsWith("\xFF\xD8\xFF")) {
        QImage decoded;
        const PictureCompleteness checked = DecodeWholeJpeg(data, decoded, MaxPicturePixels(32, fileBytes));
        if (!checked.whole())
            return incomplete(name, checked.fault);
        if (!decoded.isNull()) {
            PictureReadResult r;
            r.notes = checked.notes;
            r.image = std::move(decoded);
            return r;
        }
    }
    const PictureCompleteness completeness = CheckPictureCompleteness(data);
    if (!completeness.whole())
        return incomplete(name, completeness.fault);
    if (data.startsWith("BM")) {
        // The padding the last row lacks, or Qt's reader would leave that row undrawn.
        const qint64 padded = BmpPaddedLength(data, data.size());
        if (padded > data.size()) {
            bytes = data + QByteArray(padded - data.size(), '\0'); // the reader's place in it stays
        }
    }
    return decodeWithQt(reader, name, completeness.notes);
}

// Reads a BMP whose header and length tell whether it is whole (every one but run-length BMPs)
// from the opened file itself, so the file's bytes are not held next to the picture made of them.
// Nothing when the BMP has to be read whole to be checked.
std::optional<PictureReadResult> readBmpFromFile(const OpenedFile& file, const QByteArray& head, qint64 fileBytes,
                                                 const QString& path)
{
    if (!head.startsWith("BM"))
        return std::nullopt;
    const std::optional<PictureCompleteness> completeness = CheckBmpCompletenessByHeader(head, fileBytes);
    if (!completeness)
        return std::nullopt;
    const QString name = QFileInfo(path).fileName();
    OpenedFileDevice device(file, fileBytes, BmpPaddedLength(head, fileBytes));
    if (!device.openForReading())
        return failure(kErrPermissionDenied, QString("The file \"%1\" cannot be read.").arg(path));
    QImageReader reader;
    prepareReader(reader, &device, name);
    // Only a row of the file is held at a time.
    if (auto refused = refusedBySize(reader, name, 0))
        return refused;
    if (!completeness->whole())
        return incomplete(name, completeness->fault);
    PictureReadResult r = decodeWithQt(reader, name, completeness->notes);
    if (device.failed())
        return failure(kErrPermissionDenied, QString("The file \"%1\" cannot be read.").arg(path));
    if (device.endedEarly()) {
        struct stat info {};
        const qint64 now = ::fstat(file.descriptor(), &info) == 0 ? static_cast<qint64>(info.st_size) : 0;
        const std::optional<PictureCompleteness> held = CheckBmpCompletenessByHeader(head, now);
        return incomplete(name, held && !held->whole() ? held->fault : QString("the file was cut short while it was read"));
    }
    return r;
}

// Reads a JPEG, a PNG or an uncompressed TIFF from the opened file itself, checked for
// completeness as it streams (a JPEG by libjpeg's reports while it is decoded, a PNG by its chunks
// and the checksums of its pixel data, a TIFF by where its strips lie), so the file's bytes are
// not held next to the picture made of them. Nothing when the file is of another kind, or one
// these ways leave to the check of its whole bytes (a JPEG in CMYK, a compressed TIFF).
std::optional<PictureReadResult> readStreamedFromFile(const OpenedFile& file, const QByteArray& head, qint64 fileBytes,
                                                      const QString& path)
{
    const bool jpeg = head.startsWith("\xFF\xD8\xFF");
    const bool png = head.startsWith("\x89PNG\r\n\x1A\n");
    const bool tiff = head.startsWith("II*") || head.startsWith(QByteArray("MM\0*", 4));
    if (!jpeg && !png && !tiff)
        return std::nullopt;
    PictureCompleteness completeness;
    if (png) {
        completeness = CheckPngFileCompleteness(file.descriptor(), fileBytes);
    } else if (tiff) {
        const std::optional<PictureCompleteness> plain = CheckPlainTiffFileCompleteness(file.descriptor(), fileBytes);
        if (!plain)
            return std::nullopt;
        completeness = *plain;
    }
    const QString name = QFileInfo(path).fileName();
    if (jpeg) {
        // A JPEG whose frame would fit even as pixels of 64 bits, wider than any Qt's reader makes
        // of a JPEG, is one that reader would not refuse by its size; only others are put to it,
        // which spares loading and running it for every picture.
        const std::optional<QSize> frame = JpegFrameSizeOfFile(file.descriptor(), fileBytes);
        if (!frame || !withinLimits(frame->width(), frame->height(), 64)) {
            OpenedFileDevice device(file, fileBytes, fileBytes);
            if (!device.openForReading())
                return failure(kErrPermissionDenied, QString("The file \"%1\" cannot be read.").arg(path));
            QImageReader reader;
            prepareReader(reader, &device, name);
            if (auto refused = refusedBySize(reader, name, 0))
                return refused;
        }
        QImage decoded;
        const PictureCompleteness checked =
            DecodeWholeJpegFile(file.descriptor(), fileBytes, decoded, MaxPicturePixels(32, 0));
        if (!checked.whole())
            return incomplete(name, checked.fault);
        if (decoded.isNull())
            return std::nullopt;
        PictureReadResult r;
        r.notes = checked.notes;
        r.image = std::move(decoded);
        return r;
    }
    OpenedFileDevice device(file, fileBytes, fileBytes);
    if (!device.openForReading())
        return failure(kErrPermissionDenied, QString("The file \"%1\" cannot be read.").arg(path));
    QImageReader reader;
    prepareReader(reader, &device, name);
    // Only a block of the file is held at a time.
    if (auto refused = refusedBySize(reader, name, 0))
        return refused;
    if (!completeness.whole())
        return incomplete(name, completeness.fault);
    PictureReadResult r = decodeWithQt(reader, name, completeness.notes);
    if (device.failed())
        return failure(kErrPermissionDenied, QString("The file \"%1\" cannot be read.").arg(path));
    if (device.endedEarly())
        return incomplete(name, "the file was cut short while it was read");
    return r;
}

PictureReadResult readWmf(const QByteArray& data, const QString& name, double dpi)
{
    const std::string bytes = data.toStdString();
    const auto frame = ReadWmfFrame(bytes);
    if (!frame)
        return failure(kErrBadFileFormat, unreadableMessage(name, "damaged metafile"));
    int w = 0, h = 0;
    WmfFramePixels(*frame, dpi, w, h);
    if (!withinLimits(w, h))
        return failure(kErrOutOfMemory, tooLargeMessage(name, w, h));
    if (const std::string problem = WmfDrawingProblem(bytes, kMaxPicturePixels); !problem.empty())
        return failure(kErrBadFileFormat, unreadableMessage(name, QString::fromStdString(problem)));
    QImage image = DecodeFrameBitmap(bytes, w, h);
    QString detail;
    if (image.isNull())
        image = RenderWmf(bytes, dpi, detail, w, h);
    if (image.isNull())
        return failure(kErrBadFileFormat, unreadableMessage(name, detail));
    if (!withinLimits(image.width(), image.height()))
        return failure(kErrOutOfMemory, tooLargeMessage(name, image.width(), image.height()));
    PictureReadResult r;
    r.image = image.convertToFormat(QImage::Format_RGB32);
    return r;
}

} // namespace

quint64 AvailableMemoryBytes()
{
    QFile meminfo("/proc/meminfo");
    if (meminfo.open(QIODevice::ReadOnly)) {
        for (QByteArray line = meminfo.readLine(); !line.isEmpty(); line = meminfo.readLine())
            if (line.startsWith("MemAvailable:")) {
                // "MemAvailable:   20411756 kB"
                const QList<QByteArray> parts = line.simplified().split(' ');
                bool ok = false;
                const quint64 kilobytes = parts.size() >= 2 ? parts[1].toULongLong(&ok) : 0;
                if (ok)
                    return kilobytes * 1024;
            }
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<quint64>(pages) * static_cast<quint64>(pageSize) : 0;
}

void AllowPicturesAsLargeAsMemory()
{
    const quint64 megabytes = AvailableMemoryBytes() >> 20;
    if (megabytes > static_cast<quint64>(QImageReader::allocationLimit()))
        QImageReader::setAllocationLimit(static_cast<int>(std::min<quint64>(megabytes, 1u << 30)));
}

qint64 MaxPicturePixels(int bitsPerPixel, qint64 fileBytes)
{
    const qint64 byMemory = MaxPicturePixelsFor(AvailableMemoryBytes(), static_cast<quint64>(std::max<qint64>(fileBytes, 0)),
                                                PictureBytesPerPixel(bitsPerPixel, bitsPerPixel == 32));
    const qint64 megabytes = QImageReader::allocationLimit();
    if (megabytes <= 0 || bitsPerPixel <= 0)
        return byMemory;
    return std::min(byMemory, (megabytes << 20) * 8 / bitsPerPixel);
}

QString tooLargeMessage(const QString& name, qint64 width, qint64 height, int bitsPerPixel, qint64 fileBytes)
{
    const qint64 limit = MaxPicturePixels(bitsPerPixel, fileBytes);
    // Fixed-point text: the same in every locale.
    const auto millions = [](qint64 pixels) { return QString::number(static_cast<double>(pixels) / 1e6, 'f', 1); };
    return QString("The picture \"%1\" is too large to be opened: it has %2x%3 pixels (%4 million); pictures of up "
                   "to %5 pixels (%6 million), at most %7 pixels wide or high, can be opened.")
        .arg(name)
        .arg(width)
        .arg(height)
        .arg(millions(width * height))
        .arg(limit)
        .arg(millions(limit))
        .arg(kMaxPictureSide);
}

PictureReadResult ReadPictureData(const QByteArray& data, const QString& name, double dpi)
{
    const PictureBeingRead named(name);
    try {
        if (data.isEmpty())
            return failure(kErrBadFileFormat, unreadableMessage(name, "the file is empty"));
        // The raster formats by their first bytes, so their files are not copied to be looked at.
        static const char* const rasterStarts[] = {"BM", "\xFF\xD8\xFF", "GIF8", "\x89PNG", "II*", "MM"};
        bool raster = false;
        for (const char* start : rasterStarts)
            raster = raster || data.startsWith(start);
        if (!raster && LooksLikeWmf(data.toStdString()))
            return readWmf(data, name, dpi);
        return readRaster(data, name);
    } catch (const std::bad_alloc&) {
        return failure(kErrOutOfMemory, QString("The picture \"%1\" is too large to be held in memory.").arg(name));
    }
}

namespace {

// Reads the file named by the bytes native, named path in messages.
PictureReadResult readPictureFile(const std::string& native, const QString& path, double dpi)
{
    const PictureBeingRead named(path);
    const QString name = QFileInfo(path).fileName();
    OpenedFile file;
    std::uintmax_t size = 0;
    FileReadStatus status = OpenRegularFile(native, static_cast<std::uintmax_t>(kMaxPictureFileBytes), file, size);
    std::string head;
    if (status == FileReadStatus::Ok)
        status = ReadFileHead(file, kBmpHeadBytes, head);
    std::string bytes;
    if (status == FileReadStatus::Ok) {
        try {
            const QByteArray headView = QByteArray::fromRawData(head.data(), static_cast<qsizetype>(head.size()));
            if (auto read = readBmpFromFile(file, headView, static_cast<qint64>(size), path))
                return std::move(*read);
            if (auto read = readStreamedFromFile(file, headView, static_cast<qint64>(size), path))
                return std::move(*read);
        } catch (const std::bad_alloc&) {
            return failure(kErrOutOfMemory, QString("The picture \"%1\" is too large to be held in memory.").arg(name));
        }
        status = ReadOpenedFile(file, static_cast<std::uintmax_t>(kMaxPictureFileBytes), bytes, size);
    }
    switch (status) {
    case FileReadStatus::Ok:
        break;
    case FileReadStatus::Missing:
        return failure(kErrFileNotFound, QString("The file \"%1\" does not exist.").arg(path));
    case FileReadStatus::NotRegular:
        return failure(kErrBadFileFormat, QString("\"%1\" is not a regular file (a device, a pipe or a folder), so it"
                                                  " cannot hold a picture.").arg(path));
    case FileReadStatus::TooLarge:
        return failure(kErrOutOfMemory, QString("The file \"%1\" is too large to be held in memory.").arg(name));
    case FileReadStatus::Unreadable:
        return failure(kErrPermissionDenied, QString("The file \"%1\" cannot be read.").arg(path));
    }
    // A view of the bytes read, not a second copy of the file.
    return ReadPictureData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), name, dpi);
}

} // namespace

PictureReadResult ReadPictureFile(const QString& path, double dpi)
{
    return readPictureFile(QFile::encodeName(path).toStdString(), path, dpi);
}

PictureReadResult ReadPictureFileAt(const std::string& path, double dpi)
{
    return readPictureFile(path, QString::fromStdString(FileNameText(path)), dpi);
}

QSize PictureFileSize(const QString& path, double dpi)
{
    const PictureBeingRead named(path);
    // A pipe or a device in a browsed folder would block or never end.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.peek(64);
    if (!LooksLikeWmf(head.toStdString())) {
        QImageReader reader(&file, QFileInfo(path).suffix().toLower().toLatin1());
        reader.setDecideFormatFromContent(true);
        const QSize size = reader.size();
        if (size.isValid())
            return size;
    }
    file.close();
    const PictureReadResult r = ReadPictureFile(path, dpi);
    return r.ok() ? r.image.size() : QSize();
}

} // namespace tintara

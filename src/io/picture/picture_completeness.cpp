#include "io/picture/picture_completeness.h"

#include "io/picture/picture_memory.h"
#include "io/picture/tiff_data_check.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <gif_lib.h>
#include <zlib.h>
#include <jpeglib.h>
#include <jerror.h>

#include <cerrno>

#include <unistd.h>

namespace tintara {

namespace {

quint32 le32(const uchar* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24); }
quint16 le16(const uchar* p) { return static_cast<quint16>(p[0] | (p[1] << 8)); }

PictureCompleteness cut(qint64 rowsHeld, qint64 rows)
{
    return {QString("the file is cut short: it holds %1 of the picture's %2 rows").arg(std::max<qint64>(rowsHeld, 0)).arg(rows),
            {}};
}

// Walks the RLE stream to its end-of-bitmap code without drawing anything; a stream that runs
// out first is cut, unless every row was ended before.
PictureCompleteness checkRle(const uchar* p, qint64 size, qint64 start, qint64 rows, bool fourBit)
{
    qint64 pos = start;
    qint64 row = 0;
    while (pos + 2 <= size) {
        const uchar count = p[pos];
        const uchar code = p[pos + 1];
        pos += 2;
        if (count != 0)
            continue; // a run of one value
        if (code == 0) {
            ++row;
        } else if (code == 1) {
            return {};
        } else if (code == 2) {
            if (pos + 2 > size)
                break;
            row += p[pos + 1];
            pos += 2;
        } else {
            qint64 bytes = fourBit ? (code + 1) / 2 : code;
            pos += bytes + (bytes & 1); // absolute runs are padded to whole words
            if (pos > size)
                break;
        }
    }
    if (row >= rows)
        return {};
    return cut(row, rows);
}

} // namespace

namespace {

// What a BMP's header says of its pixel data: where it starts, how many rows it has and how they
// are stored. rleBits is 8 or 4 for run-length data, whose end only its codes tell.
struct BmpLayout {
    qint64 start = 0;
    qint64 width = 0;
    qint64 rows = 0;
    int bits = 0;
    int rleBits = 0;
    bool plain = false; // rows of width * bits, each padded to 4 bytes
};

// The layout, or a fault when the header itself is cut; neither (nothing to check) for layouts
// this check does not know. head holds the file's first bytes, size is the file's length.
std::optional<BmpLayout> bmpLayout(const QByteArray& head, qint64 size, PictureCompleteness& fault)
{
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const qint64 held = std::min<qint64>(head.size(), size);
    if (held < 18) {
        fault = {"the file ends inside its header", {}};
        return std::nullopt;
    }
    const quint32 dataOffset = le32(p + 10);
    const quint32 headerSize = le32(p + 14);
    BmpLayout layout;
    quint32 compression = 0;
    qint64 height = 0;
    if (headerSize == 12) {
        if (held < 26) {
            fault = {"the file ends inside its header", {}};
            return std::nullopt;
        }
        layout.width = le16(p + 18);
        height = static_cast<qint16>(le16(p + 20));
        layout.bits = le16(p + 24);
    } else if (headerSize >= 16 && headerSize <= 124) {
        if (held < 14 + std::min<qint64>(headerSize, 34)) {
            fault = {"the file ends inside its header", {}};
            return std::nullopt;
        }
        layout.width = static_cast<qint32>(le32(p + 18));
        height = static_cast<qint32>(le32(p + 22));
        layout.bits = le16(p + 28);
        compression = headerSize >= 20 ? le32(p + 30) : 0;
    } else {
        return std::nullopt; // not a layout this check knows; the decoder judges it
    }
    layout.rows = height < 0 ? -height : height;
    if (layout.width <= 0 || layout.rows == 0 || layout.bits <= 0)
        return std::nullopt;
    layout.start = std::max<qint64>(dataOffset, 14 + headerSize);
    // OS/2 headers of 64 bytes give compression codes 3 and 4 other meanings.
    const bool os2 = headerSize == 64;
    enum : quint32 { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };
    layout.plain = compression == kRgb || (!os2 && (compression == kBitfields || compression == kAlphaBitfields));
    layout.rleBits = compression == kRle8 ? 8 : compression == kRle4 ? 4 : 0;
    return layout;
}

PictureCompleteness checkPlainBmp(const BmpLayout& layout, qint64 size)
{
    const qint64 rowBits = layout.width * layout.bits;
    const qint64 stride = (rowBits + 31) / 32 * 4;
    // The last row's padding is not needed to draw it. Compared by division: a header may
    // declare more rows times bytes than a number holds.
    const qint64 have = size - layout.start;
    if (have >= 0 && layout.rows - 1 <= have / stride && have - (layout.rows - 1) * stride >= (rowBits + 7) / 8)
        return {};
    return cut(have < 0 ? 0 : have / stride, layout.rows);
}

} // namespace

PictureCompleteness CheckBmpCompleteness(const QByteArray& data)
{
    PictureCompleteness fault;
    const std::optional<BmpLayout> layout = bmpLayout(data, data.size(), fault);
    if (!layout)
        return fault;
    if (layout->plain)
        return checkPlainBmp(*layout, data.size());
    if (layout->rleBits != 0)
        return checkRle(reinterpret_cast<const uchar*>(data.constData()), data.size(), layout->start, layout->rows,
                        layout->rleBits == 4);
    return {};
}

qint64 BmpPaddedLength(const QByteArray& head, qint64 fileSize)
{
    PictureCompleteness fault;
    const std::optional<BmpLayout> layout = bmpLayout(head, fileSize, fault);
    if (!layout || !layout->plain || !checkPlainBmp(*layout, fileSize).whole())
        return fileSize;
    const qint64 stride = (layout->width * layout->bits + 31) / 32 * 4;
    return std::max(fileSize, layout->start + layout->rows * stride);
}

std::optional<PictureCompleteness> CheckBmpCompletenessByHeader(const QByteArray& head, qint64 fileSize)
{
    PictureCompleteness fault;
    const std::optional<BmpLayout> layout = bmpLayout(head, fileSize, fault);
    if (!layout)
        return fault;
    if (layout->rleBits != 0)
        return std::nullopt;
    return layout->plain ? checkPlainBmp(*layout, fileSize) : PictureCompleteness{};
}

namespace {

// libjpeg reports through this: errors jump back, warnings are sorted into faults (missing or
// corrupt data) and notes (a whole picture with an odd marker).
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    PictureCompleteness* result;
};

QString jpegMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, text);
    return QString::fromLatin1(text);
}

[[noreturn]] void jpegErrorExit(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (errors->result->fault.isEmpty())
        errors->result->fault = jpegMessage(info);
    std::longjmp(errors->jump, 1);
}

void jpegEmitMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return; // trace messages
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    ++info->err->num_warnings;
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_EXTRANEOUS_DATA:
        if (errors->result->fault.isEmpty())
            errors->result->fault = jpegMessage(info);
        break;
    default: {
        const QString note = jpegMessage(info);
        if (!errors->result->notes.contains(note))
            errors->result->notes.append(note);
    }
    }
}

void jpegOutputMessage(j_common_ptr) {}

// A decompressor whose errors jump back to errors.jump and whose warnings land in result.
void startJpegDecompress(jpeg_decompress_struct& info, JpegErrors& errors, PictureCompleteness& result)
{
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegErrorExit;
    errors.base.emit_message = jpegEmitMessage;
    errors.base.output_message = jpegOutputMessage;
    errors.result = &result;
    jpeg_create_decompress(&info);
}

// Runs the whole entropy-coded data through libjpeg at an eighth of the size, which decodes
// every coefficient (where damage shows) but spends almost nothing on drawing.
void scanJpeg(jpeg_decompress_struct& info, const QByteArray& data)
{
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_GRAYSCALE)
        info.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    // From libjpeg's own pool, which an error's jump back does not leak.
    JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * static_cast<JDIMENSION>(info.output_components), 1);
    while (info.output_scanline < info.output_height)
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
    jpeg_finish_decompress(&info);
}

} // namespace

PictureCompleteness CheckJpegCompleteness(const QByteArray& data)
{
    PictureCompleteness result;
    jpeg_decompress_struct info;
    JpegErrors errors;
    startJpegDecompress(info, errors, result);
    // Nothing with a destructor lives between here and the jump back.
    if (setjmp(errors.jump) == 0)
        scanJpeg(info, data);
    jpeg_destroy_decompress(&info);
    return result;
}

namespace {

// Decodes into rows of image, made here once the size is known; false (nothing allocated) for
// colour spaces other than grey, RGB and YCbCr, which Qt's reader converts its own way. The
// decompressor's source is set already.
bool decodeJpeg(jpeg_decompress_struct& info, QImage& image, qint64 maxPixels)
{
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_RGB &&
        info.jpeg_color_space != JCS_YCbCr)
        return false;
    if (static_cast<qint64>(info.image_width) * info.image_height > maxPixels)
        return false;
    // What Qt's reader asks of libjpeg by default, so the pixels are the same.
    info.out_color_space = JCS_EXT_BGRX;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    jpeg_start_decompress(&info);
    image = NewDecodedPicture(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    if (image.isNull())
        return false;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            break;
    }
    jpeg_finish_decompress(&info);
    return true;
}

// Decodes what setSource points the decompressor at into image, checking it as it goes.
template <typename SetSource>
PictureCompleteness decodeWholeJpegFrom(const SetSource& setSource, QImage& image, qint64 maxPixels)
{
    PictureCompleteness result;
    image = QImage();
    jpeg_decompress_struct info;
    JpegErrors errors;
    startJpegDecompress(info, errors, result);
    // The image is made before any jump back can happen from inside the rows, and a jump back
    // leaves it as it is: it is dropped below, with the fault.
    volatile bool decoded = false;
    if (setjmp(errors.jump) == 0) {
        setSource(info);
        decoded = decodeJpeg(info, image, maxPixels);
    }
    jpeg_destroy_decompress(&info);
    if (!decoded || !result.whole())
        image = QImage();
    return result;
}

} // namespace

PictureCompleteness DecodeWholeJpeg(const QByteArray& data, QImage& image, qint64 maxPixels)
{
    return decodeWholeJpegFrom(
        [&data](jpeg_decompress_struct& info) {
            jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<unsigned long>(data.size()));
        },
        image, maxPixels);
}

namespace {

// libjpeg's source over an open file, a block at a time, so the file's bytes are never held
// beside the picture. The end of the file, or a failed read, is the end of the data: libjpeg
// then warns that the data ended early, which is a fault like any cut file's.
struct FileJpegSource {
    jpeg_source_mgr base;
    int fd;
    qint64 at;
    qint64 end;
    JOCTET buffer[64 * 1024];
};

void fileSourceStart(j_decompress_ptr) {}

boolean fileSourceFill(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<FileJpegSource*>(info->src);
    ssize_t n = -1;
    if (source->at < source->end) {
        do
            n = ::pread(source->fd, source->buffer,
                        static_cast<size_t>(std::min<qint64>(sizeof source->buffer, source->end - source->at)),
                        static_cast<off_t>(source->at));
        while (n < 0 && errno == EINTR);
    }
    if (n <= 0) {
        // As libjpeg's own sources do: warn, and end the data with an end-of-picture marker.
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        n = 2;
        source->at = source->end;
    } else {
        source->at += n;
    }
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = static_cast<size_t>(n);
    return TRUE;
}

void fileSourceSkip(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<FileJpegSource*>(info->src);
    if (count <= 0)
        return;
    if (static_cast<size_t>(count) <= source->base.bytes_in_buffer) {
        source->base.next_input_byte += count;
        source->base.bytes_in_buffer -= static_cast<size_t>(count);
        return;
    }
    // Skipped in the file without being read; the next fill reads on from there.
    count -= static_cast<long>(source->base.bytes_in_buffer);
    source->base.bytes_in_buffer = 0;
    source->at = std::min(source->end, source->at + count);
}

void fileSourceTerm(j_decompress_ptr) {}

void setFileSource(jpeg_decompress_struct& info, int fd, qint64 fileBytes)
{
    // From libjpeg's own pool, freed with the decompressor.
    auto* source = static_cast<FileJpegSource*>(
        (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(FileJpegSource)));
    source->base.init_source = fileSourceStart;
    source->base.fill_input_buffer = fileSourceFill;
    source->base.skip_input_data = fileSourceSkip;
    source->base.resync_to_restart = jpeg_resync_to_restart;
    source->base.term_source = fileSourceTerm;
    source->base.bytes_in_buffer = 0;
    source->base.next_input_byte = nullptr;
    source->fd = fd;
    source->at = 0;
    source->end = fileBytes;
    info.src = &source->base;
}

} // namespace

PictureCompleteness DecodeWholeJpegFile(int fd, qint64 fileBytes, QImage& image, qint64 maxPixels)
{
    return decodeWholeJpegFrom([fd, fileBytes](jpeg_decompress_struct& info) { setFileSource(info, fd, fileBytes); },
                               image, maxPixels);
}

std::optional<QSize> JpegFrameSizeOfFile(int fd, qint64 fileBytes)
{
    PictureCompleteness unused;
    jpeg_decompress_struct info;
    JpegErrors errors;
    startJpegDecompress(info, errors, unused);
    volatile bool read = false;
    volatile JDIMENSION width = 0, height = 0;
    if (setjmp(errors.jump) == 0) {
        setFileSource(info, fd, fileBytes);
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
            width = info.image_width;
            height = info.image_height;
            read = true;
        }
    }
    jpeg_destroy_decompress(&info);
    if (!read)
        return std::nullopt;
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

namespace {

struct GifSource {
    const QByteArray* data;
    qint64 pos = 0;
};

int readGifBytes(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<GifSource*>(gif->UserData);
    const qint64 n = std::clamp<qint64>(source->data->size() - source->pos, 0, length);
    std::memcpy(out, source->data->constData() + source->pos, static_cast<size_t>(n));
    source->pos += n;
    return static_cast<int>(n);
}

QString gifError(int code)
{
    const char* text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QString("GIF error %1").arg(code);
}

// Reads the compressed blocks of a frame that is not shown, without decoding them.
bool skipGifFrame(GifFileType* gif)
{
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
        return false;
    while (block)
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

bool skipGifExtension(GifFileType* gif)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

} // namespace

PictureCompleteness CheckGifCompleteness(const QByteArray& data)
{
    PictureCompleteness result;
    GifSource source{&data};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, readGifBytes, &error);
    if (!gif)
        return {gifError(error), {}};
    // The first frame is the picture; what is wrong after it only goes to the log.
    bool pictureRead = false;
    auto failed = [&](const QString& where) {
        const QString why = gifError(gif->Error) + " (" + where + ")";
        if (pictureRead)
            result.notes.append(why);
        else
            result.fault = why;
    };
    for (bool done = false; !done;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            failed(pictureRead ? "after the picture" : "before the picture was complete");
            break;
        }
        switch (type) {
        case IMAGE_DESC_RECORD_TYPE:
            if (DGifGetImageDesc(gif) == GIF_ERROR) {
                failed("in a frame header");
                done = true;
            } else if (!pictureRead) {
                const int width = gif->Image.Width;
                std::vector<GifPixelType> line(static_cast<size_t>(std::max(width, 1)));
                for (int y = 0; y < gif->Image.Height && !done; ++y)
                    if (DGifGetLine(gif, line.data(), width) == GIF_ERROR) {
                        failed(QString("in row %1 of %2").arg(y + 1).arg(gif->Image.Height));
                        done = true;
                    }
                pictureRead = !done;
            } else if (!skipGifFrame(gif)) {
                failed("in a later frame");
                done = true;
            }
            break;
        case EXTENSION_RECORD_TYPE:
            if (!skipGifExtension(gif)) {
                failed("in an extension block");
                done = true;
            }
            break;
        case TERMINATE_RECORD_TYPE:
            done = true;
            break;
        default:
            failed("unknown record");
            done = true;
            break;
        }
    }
    if (!pictureRead && result.fault.isEmpty())
        result.fault = "the file holds no picture";
    DGifCloseFile(gif, &error);
    return result;
}

namespace {

quint32 be32(const uchar* p) { return (quint32(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// The CRC of PNG chunks (ISO 3309, as zlib's crc32).
quint32 pngCrc(const uchar* p, qint64 n)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (qint64 i = 0; i < n; ++i)
        c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace

PictureCompleteness CheckPngCompleteness(const QByteArray& data)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const qint64 size = data.size();
    qint64 pos = 8;
    bool pixelsSeen = false;
    // Qt's reader wants every chunk up to the closing one, so a file cut anywhere is refused.
    while (pos + 8 <= size) {
        const qint64 length = be32(p + pos);
        const QByteArray type = data.mid(pos + 4, 4);
        if (pos + 12 + length > size)
            return {QString("the file is cut short inside its chunk %1").arg(QString::fromLatin1(type)), {}};
        // Damaged pixel data would be drawn as whatever it inflates to; elsewhere a bad checksum
        // is the decoder's to judge.
        if (type == "IDAT") {
            if (pngCrc(p + pos + 4, length + 4) != be32(p + pos + 8 + length))
                return {"the pixel data is damaged (a checksum does not match)", {}};
            pixelsSeen = true;
        }
        if (type == "IEND")
            return pixelsSeen ? PictureCompleteness{} : PictureCompleteness{"the file holds no pixel data", {}};
        pos += 12 + length;
    }
    return {pixelsSeen ? "the file is cut short before its closing chunk" : "the file is cut short before its pixel data",
            {}};
}

namespace {

struct TiffReader {
    const uchar* p;
    qint64 size;
    bool big; // big-endian byte order ("MM")
    quint32 u16(qint64 at) const { return big ? (p[at] << 8) | p[at + 1] : p[at] | (p[at + 1] << 8); }
    quint32 u32(qint64 at) const { return big ? be32(p + at) : le32(p + at); }
};

// The values of a SHORT or LONG field of a directory entry; empty when they lie outside the file.
std::vector<qint64> tiffValues(const TiffReader& t, qint64 entry)
{
    const quint32 type = t.u16(entry + 2);
    const qint64 count = t.u32(entry + 4);
    const int width = type == 3 ? 2 : type == 4 ? 4 : 0;
    if (width == 0 || count <= 0)
        return {};
    const qint64 bytes = count * width;
    const qint64 at = bytes <= 4 ? entry + 8 : static_cast<qint64>(t.u32(entry + 8));
    if (at + bytes > t.size)
        return {};
    std::vector<qint64> values(static_cast<size_t>(count));
    for (qint64 i = 0; i < count; ++i)
        values[static_cast<size_t>(i)] = width == 2 ? t.u16(at + 2 * i) : t.u32(at + 4 * i);
    return values;
}

} // namespace

PictureCompleteness CheckTiffCompleteness(const QByteArray& data)
{
    const TiffReader t{reinterpret_cast<const uchar*>(data.constData()), data.size(), data.startsWith("MM")};
    if (t.size < 8)
        return {"the file ends inside its header", {}};
    if (t.u16(2) != 42)
        return {}; // BigTIFF or foreign: the decoder judges it
    const qint64 directory = t.u32(4);
    if (directory + 2 > t.size)
        return {"the file is cut short: its directory is missing", {}};
    const qint64 entries = t.u16(directory);
    if (directory + 2 + entries * 12 > t.size)
        return {"the file is cut short inside its directory", {}};
    std::vector<qint64> offsets, counts;
    const char* parts = "strips";
    for (qint64 i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + i * 12;
        switch (t.u16(entry)) {
        case 273: // StripOffsets
            offsets = tiffValues(t, entry);
            break;
        case 324: // TileOffsets
            offsets = tiffValues(t, entry);
            parts = "tiles";
            break;
        case 279: // StripByteCounts
        case 325: // TileByteCounts
            counts = tiffValues(t, entry);
            break;
        default:
            break;
        }
    }
    if (offsets.empty() || offsets.size() != counts.size())
        return {}; // an unusual layout: the decoder judges it
    qint64 held = 0;
    for (size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i] + counts[i] <= t.size)
            ++held;
    if (held == static_cast<qint64>(offsets.size()))
        return {TiffDataFault(data), {}};
    return {QString("the file is cut short: it holds %1 of the picture's %2 %3").arg(held).arg(offsets.size()).arg(parts),
            {}};
}

namespace {

// Exactly count bytes of the open file at offset into out; false when the file holds fewer or a
// read fails.
bool readAt(int fd, qint64 offset, qint64 count, void* out)
{
    auto* to = static_cast<char*>(out);
    while (count > 0) {
        const ssize_t n = ::pread(fd, to, static_cast<size_t>(count), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        to += n;
        offset += n;
        count -= n;
    }
    return true;
}

} // namespace

PictureCompleteness CheckPngFileCompleteness(int fd, qint64 size)
{
    qint64 pos = 8;
    bool pixelsSeen = false;
    std::vector<uchar> block(static_cast<size_t>(1) << 20);
    // As CheckPngCompleteness, a chunk's head at a time, the pixel data's checksum as it is read.
    while (pos + 8 <= size) {
        uchar head[8];
        if (!readAt(fd, pos, 8, head))
            return {"the file was cut short while it was read", {}};
        const qint64 length = be32(head);
        const QByteArray type(reinterpret_cast<const char*>(head + 4), 4);
        if (pos + 12 + length > size)
            return {QString("the file is cut short inside its chunk %1").arg(QString::fromLatin1(type)), {}};
        if (type == "IDAT") {
            // zlib's crc32 is the same sum, carried on from block to block.
            auto crc = static_cast<quint32>(crc32(0L, head + 4, 4));
            for (qint64 done = 0; done < length;) {
                const qint64 n = std::min<qint64>(static_cast<qint64>(block.size()), length - done);
                if (!readAt(fd, pos + 8 + done, n, block.data()))
                    return {"the file was cut short while it was read", {}};
                crc = static_cast<quint32>(crc32(crc, block.data(), static_cast<uInt>(n)));
                done += n;
            }
            uchar stored[4];
            if (!readAt(fd, pos + 8 + length, 4, stored))
                return {"the file was cut short while it was read", {}};
            if (crc != be32(stored))
                return {"the pixel data is damaged (a checksum does not match)", {}};
            pixelsSeen = true;
        }
        if (type == "IEND")
            return pixelsSeen ? PictureCompleteness{} : PictureCompleteness{"the file holds no pixel data", {}};
        pos += 12 + length;
    }
    return {pixelsSeen ? "the file is cut short before its closing chunk" : "the file is cut short before its pixel data",
            {}};
}

std::optional<PictureCompleteness> CheckPlainTiffFileCompleteness(int fd, qint64 size)
{
    uchar header[8];
    if (size < 8 || !readAt(fd, 0, 8, header))
        return std::nullopt;
    const bool big = header[0] == 'M';
    const auto u16 = [big](const uchar* p) { return big ? quint32((p[0] << 8) | p[1]) : quint32(p[0] | (p[1] << 8)); };
    const auto u32 = [big](const uchar* p) { return big ? be32(p) : le32(p); };
    if (u16(header + 2) != 42)
        return std::nullopt;
    const qint64 directory = u32(header + 4);
    uchar countBytes[2];
    if (directory + 2 > size || !readAt(fd, directory, 2, countBytes))
        return std::nullopt; // the whole check names what is missing
    const qint64 entries = u16(countBytes);
    std::vector<uchar> table(static_cast<size_t>(entries) * 12);
    if (directory + 2 + entries * 12 > size || !readAt(fd, directory + 2, entries * 12, table.data()))
        return std::nullopt;
    // The values of a SHORT or LONG entry, read from the file; nothing when they lie outside it.
    const auto values = [&](const uchar* entry) -> std::optional<std::vector<qint64>> {
        const quint32 type = u16(entry + 2);
        const qint64 count = u32(entry + 4);
        const int width = type == 3 ? 2 : type == 4 ? 4 : 0;
        if (width == 0 || count <= 0 || count > (qint64{1} << 24))
            return std::nullopt;
        const qint64 bytes = count * width;
        std::vector<uchar> raw(static_cast<size_t>(bytes));
        if (bytes <= 4)
            std::memcpy(raw.data(), entry + 8, static_cast<size_t>(bytes));
        else if (static_cast<qint64>(u32(entry + 8)) + bytes > size || !readAt(fd, u32(entry + 8), bytes, raw.data()))
            return std::nullopt;
        std::vector<qint64> out(static_cast<size_t>(count));
        for (qint64 i = 0; i < count; ++i)
            out[static_cast<size_t>(i)] = width == 2 ? u16(&raw[static_cast<size_t>(2 * i)]) : u32(&raw[static_cast<size_t>(4 * i)]);
        return out;
    };
    std::vector<qint64> offsets, counts;
    const char* parts = "strips";
    qint64 compression = 1;
    for (qint64 i = 0; i < entries; ++i) {
        const uchar* entry = &table[static_cast<size_t>(i * 12)];
        const quint32 tag = u16(entry);
        if (tag == 259) { // Compression
            const auto v = values(entry);
            compression = v && v->size() == 1 ? v->front() : 0;
        } else if (tag == 273 || tag == 324 || tag == 279 || tag == 325) {
            const auto v = values(entry);
            if (!v)
                return std::nullopt;
            (tag == 273 || tag == 324 ? offsets : counts) = *v;
            if (tag == 324)
                parts = "tiles";
        }
    }
    if (compression != 1 || offsets.empty() || offsets.size() != counts.size())
        return std::nullopt;
    qint64 held = 0;
    for (size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i] + counts[i] <= size)
            ++held;
    if (held == static_cast<qint64>(offsets.size()))
        return PictureCompleteness{};
    return PictureCompleteness{
        QString("the file is cut short: it holds %1 of the picture's %2 %3").arg(held).arg(offsets.size()).arg(parts), {}};
}

PictureCompleteness CheckPictureCompleteness(const QByteArray& data)
{
    if (data.startsWith("BM"))
        return CheckBmpCompleteness(data);
    if (data.startsWith("\xFF\xD8\xFF"))
        return CheckJpegCompleteness(data);
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return CheckGifCompleteness(data);
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return CheckPngCompleteness(data);
    if (data.startsWith("II*") || data.startsWith(QByteArray("MM\0*", 4)))
        return CheckTiffCompleteness(data);
    return {};
}

} // namespace tintara

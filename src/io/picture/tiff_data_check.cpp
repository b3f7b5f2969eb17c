#include "io/picture/tiff_data_check.h"

#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tintara {

namespace {

// The file's bytes as libtiff reads them.
struct MemoryFile {
    const QByteArray& data;
    toff_t at = 0;
};

tmsize_t readBytes(thandle_t handle, void* into, tmsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    const auto total = static_cast<toff_t>(file->data.size());
    if (size <= 0 || file->at >= total)
        return 0;
    const tmsize_t n = static_cast<tmsize_t>(std::min<toff_t>(static_cast<toff_t>(size), total - file->at));
    std::memcpy(into, file->data.constData() + file->at, static_cast<size_t>(n));
    file->at += static_cast<toff_t>(n);
    return n;
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t) { return 0; }

toff_t seekTo(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = file->at;
    else if (whence == SEEK_END)
        base = static_cast<toff_t>(file->data.size());
    file->at = base + offset;
    return file->at;
}

int closeNothing(thandle_t) { return 0; }

toff_t sizeOf(thandle_t handle) { return static_cast<toff_t>(static_cast<MemoryFile*>(handle)->data.size()); }

int mapNothing(thandle_t, void**, toff_t*) { return 0; }

void unmapNothing(thandle_t, void*, toff_t) {}

// What libtiff said while a strip or tile was decoded; nothing it says reaches the error stream.
struct Said {
    bool decoding = false; // only what it says while decoding counts against the data
    QString first;
};

int heard(TIFF*, void* userData, const char* module, const char* format, va_list arguments)
{
    auto* said = static_cast<Said*>(userData);
    if (said->decoding && said->first.isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        said->first = module && *module ? QString("%1: %2").arg(QString::fromLocal8Bit(module), QString::fromLocal8Bit(text))
                                        : QString::fromLocal8Bit(text);
    }
    return 1; // handled: not passed on to the global handler
}

// Why a Deflate stream is not whole, empty when it is: libtiff stops inflating once it has the
// pixels it expects, so the stream's checksum at its end, which tells garbled data from good, is
// never looked at. zlib checks it when the stream is inflated to its end.
QString deflateFault(std::vector<unsigned char>& raw)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    stream.next_in = raw.data();
    stream.avail_in = static_cast<uInt>(raw.size());
    unsigned char scratch[1 << 15];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = scratch;
        stream.avail_out = sizeof scratch;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break; // the data ended first
        if (status == Z_BUF_ERROR)
            status = Z_OK; // only the output was full
    }
    const QString message = stream.msg ? QString::fromLatin1(stream.msg) : QString();
    inflateEnd(&stream);
    if (status == Z_STREAM_END)
        return {};
    if (status == Z_BUF_ERROR || status == Z_OK)
        return "Deflate: its compressed data ends early";
    return "Deflate: its compressed data is damaged" + (message.isEmpty() ? QString() : " (" + message + ")");
}

struct CloseTiff {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

struct FreeOptions {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

} // namespace

// No single buffer beyond what a picture the program takes could need.
constexpr tmsize_t kMaxTiffPartBytes = tmsize_t{1} << 30;

QString TiffDataFault(const QByteArray& data)
{
    MemoryFile file{data};
    Said said;
    const std::unique_ptr<TIFFOpenOptions, FreeOptions> options(TIFFOpenOptionsAlloc());
    if (!options)
        return {};
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), heard, &said);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), heard, &said);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxTiffPartBytes);
    const std::unique_ptr<TIFF, CloseTiff> tiff(TIFFClientOpenExt("picture", "rm", &file, readBytes, writeNothing, seekTo,
                                                                  closeNothing, sizeOf, mapNothing, unmapNothing,
                                                                  options.get()));
    if (!tiff)
        return {};
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_NONE)
        return {};
    const bool tiled = TIFFIsTiled(tiff.get()) != 0;
    const uint32_t parts = tiled ? TIFFNumberOfTiles(tiff.get()) : TIFFNumberOfStrips(tiff.get());
    const tmsize_t partBytes = tiled ? TIFFTileSize(tiff.get()) : TIFFStripSize(tiff.get());
    // A part larger than any single buffer allowed above is left to the decoder and its own
    // limits: a header that claims one must not make this check take the memory it names.
    if (parts == 0 || partBytes <= 0 || partBytes > kMaxTiffPartBytes)
        return {};
    std::vector<unsigned char> buffer;
    try {
        buffer.resize(static_cast<size_t>(partBytes));
    } catch (const std::bad_alloc&) {
        return {};
    }
    const char* kind = tiled ? "tile" : "strip";
    const auto fault = [&](uint32_t k, const QString& why) {
        return QString("%1 %2 of its %3 does not decode: %4").arg(kind).arg(k + 1).arg(parts).arg(why);
    };
    const bool deflate = compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE;
    std::vector<unsigned char> raw;
    for (uint32_t k = 0; k < parts; ++k) {
        said.decoding = true;
        const tmsize_t got = tiled ? TIFFReadEncodedTile(tiff.get(), k, buffer.data(), partBytes)
                                   : TIFFReadEncodedStrip(tiff.get(), k, buffer.data(), partBytes);
        said.decoding = false;
        if (got < 0 || !said.first.isEmpty())
            return fault(k, said.first.isEmpty() ? QString("its data is damaged") : said.first);
        if (deflate) {
            const uint64_t length = TIFFGetStrileByteCount(tiff.get(), k);
            if (length == 0 || length > static_cast<uint64_t>(data.size()))
                continue; // what the places of the parts say is checked before
            raw.resize(static_cast<size_t>(length));
            said.decoding = true;
            const tmsize_t read = tiled ? TIFFReadRawTile(tiff.get(), k, raw.data(), static_cast<tmsize_t>(length))
                                        : TIFFReadRawStrip(tiff.get(), k, raw.data(), static_cast<tmsize_t>(length));
            said.decoding = false;
            if (read != static_cast<tmsize_t>(length))
                continue;
            if (const QString why = deflateFault(raw); !why.isEmpty())
                return fault(k, why);
        }
    }
    return {};
}

} // namespace tintara

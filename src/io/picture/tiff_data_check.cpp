#include "io/picture/tiff_data_check.h"

#include <tiffio.h>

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

struct CloseTiff {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

struct FreeOptions {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

} // namespace

QString TiffDataFault(const QByteArray& data)
{
    MemoryFile file{data};
    Said said;
    const std::unique_ptr<TIFFOpenOptions, FreeOptions> options(TIFFOpenOptionsAlloc());
    if (!options)
        return {};
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), heard, &said);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), heard, &said);
    // No single buffer beyond what a picture the program takes could need.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t{1} << 30);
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
    if (parts == 0 || partBytes <= 0)
        return {};
    std::vector<unsigned char> buffer;
    try {
        buffer.resize(static_cast<size_t>(partBytes));
    } catch (const std::bad_alloc&) {
        return {};
    }
    const char* kind = tiled ? "tile" : "strip";
    for (uint32_t k = 0; k < parts; ++k) {
        said.decoding = true;
        const tmsize_t got = tiled ? TIFFReadEncodedTile(tiff.get(), k, buffer.data(), partBytes)
                                   : TIFFReadEncodedStrip(tiff.get(), k, buffer.data(), partBytes);
        said.decoding = false;
        if (got < 0 || !said.first.isEmpty())
            return QString("%1 %2 of its %3 does not decode: %4")
                .arg(kind)
                .arg(k + 1)
                .arg(parts)
                .arg(said.first.isEmpty() ? QString("its data is damaged") : said.first);
    }
    return {};
}

} // namespace tintara

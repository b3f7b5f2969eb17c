#include "io/slide/tiled_tiff_reader.h"

#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include <sys/stat.h>

// The tiles are decoded straight into 32-bit pixels, which libjpeg-turbo's extended colour spaces give.
#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo (libjpeg62-turbo-dev) is needed: its extended colour spaces are used"
#endif

namespace tintara {

// ---- the shared tiles -------------------------------------------------------------------------

SlideTileCache::Tile SlideTileCache::find(uint64_t key)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto it = tiles_.find(key);
    if (it == tiles_.end())
        return nullptr;
    order_.splice(order_.begin(), order_, it->second.place);
    return it->second.tile;
}

void SlideTileCache::keep(uint64_t key, Tile tile)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (tiles_.count(key) != 0)
        return; // another thread decoded it meanwhile
    const size_t bytes = tile->size() * sizeof(uint32_t);
    order_.push_front(key);
    tiles_.emplace(key, Entry{std::move(tile), order_.begin()});
    bytes_ += bytes;
    ++stored_;
    while (bytes_ > maxBytes_ && order_.size() > 1) {
        const auto last = tiles_.find(order_.back());
        bytes_ -= last->second.tile->size() * sizeof(uint32_t);
        tiles_.erase(last);
        order_.pop_back();
    }
}

size_t SlideTileCache::stored() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return stored_;
}

// ---- the reader -------------------------------------------------------------------------------

struct TiledTiffReader::Level {
    tdir_t directory = 0;
    int64_t width = 0, height = 0;
    uint32_t tileWidth = 0, tileHeight = 0;
    uint16_t compression = COMPRESSION_NONE;
    bool ycbcr = false;          // JPEG tiles whose colour is YCbCr (else RGB)
    std::vector<uint8_t> tables; // the JPEG tables the tiles share, when the file has them
};

namespace {

TIFF* tiffOf(void* handle) { return static_cast<TIFF*>(handle); }

// Why the current directory cannot be decoded here; empty when it can.
std::string unsupported(TIFF* tif)
{
    if (!TIFFIsTiled(tif))
        return "a level is stored in strips rather than tiles";
    uint16_t bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG, photometric = 0, compression = 0;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        return "a level lacks its colour (photometric) tag";
    if (bits != 8 || samples != 3 || planar != PLANARCONFIG_CONTIG)
        return "a level is not 8-bit RGB with its samples together";
    if (orientation != ORIENTATION_TOPLEFT)
        return "a level is not stored top row first";
    const bool jpeg = compression == COMPRESSION_JPEG;
    if (!jpeg && compression != COMPRESSION_NONE && compression != COMPRESSION_ADOBE_DEFLATE &&
        compression != COMPRESSION_DEFLATE && compression != COMPRESSION_LZW)
        return "a level's compression (" + std::to_string(compression) + ") is not JPEG, Deflate, LZW or none";
    if (photometric != PHOTOMETRIC_RGB && !(jpeg && photometric == PHOTOMETRIC_YCBCR))
        return "a level's colour is neither RGB nor JPEG's YCbCr";
    uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    if (tileWidth == 0 || tileHeight == 0 || tileWidth > 8192 || tileHeight > 8192)
        return "a level's tiles are of no usable size";
    return {};
}

// What libjpeg says, and the way back out of it.
struct JpegFailure {
    jpeg_error_mgr manager{};
    std::jmp_buf back{};
    char message[JMSG_LENGTH_MAX] = {};
    bool warned = false;
};

[[noreturn]] void jpegFails(j_common_ptr info)
{
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    (*info->err->format_message)(info, failure->message);
    std::longjmp(failure->back, 1);
}

// A warning (corrupt data, data ending early) means libjpeg filled in what it could not read:
// the tile is damaged, and its guess is not to be measured.
void jpegSays(j_common_ptr info, int level)
{
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    if (level < 0 && !failure->warned) {
        (*info->err->format_message)(info, failure->message);
        failure->warned = true;
    }
}

// Decodes one JPEG tile of width by height into dest (rows of stride pixels) as 0xFFRRGGBB, its
// colour as the file says: YCbCr converted to RGB, RGB as it is. Nothing but plain data between
// setjmp and longjmp.
bool decodeJpeg(const std::vector<uint8_t>& tables, const uint8_t* data, size_t size, bool ycbcr, uint32_t width,
                uint32_t height, uint32_t* dest, size_t stride, std::string& error)
{
    jpeg_decompress_struct info{};
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFails;
    failure.manager.emit_message = jpegSays;
    if (setjmp(failure.back)) {
        jpeg_destroy_decompress(&info);
        error = failure.message;
        return false;
    }
    jpeg_create_decompress(&info);
    if (!tables.empty()) {
        jpeg_mem_src(&info, tables.data(), static_cast<unsigned long>(tables.size()));
        jpeg_read_header(&info, FALSE);
    }
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.jpeg_color_space = ycbcr ? JCS_YCbCr : JCS_RGB;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    info.out_color_space = JCS_EXT_ARGB; // 0xFFRRGGBB as a 32-bit word
#else
    info.out_color_space = JCS_EXT_BGRA;
#endif
    jpeg_start_decompress(&info);
    if (info.output_width != width || info.output_height != height || info.output_components != 4) {
        std::snprintf(failure.message, sizeof failure.message, "its picture is %u x %u pixels, not the tile's %u x %u",
                      info.output_width, info.output_height, width, height);
        jpeg_destroy_decompress(&info);
        error = failure.message;
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(dest + static_cast<size_t>(info.output_scanline) * stride);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (failure.warned) {
        error = failure.message;
        return false;
    }
    return true;
}

} // namespace

std::string TileDataBeyondBounds(uint64_t offset, uint64_t byteCount, uint64_t fileBytes, uint32_t tileWidth,
                                 uint32_t tileHeight)
{
    if (offset > fileBytes || byteCount > fileBytes - offset)
        return "its data (" + std::to_string(byteCount) + " bytes from byte " + std::to_string(offset) +
               ") runs past the end of the file, which is " + std::to_string(fileBytes) + " bytes long";
    if (byteCount > MostTileBytes(tileWidth, tileHeight))
        return "its data is " + std::to_string(byteCount) + " bytes long, more than a compressed tile of " +
               std::to_string(tileWidth) + " x " + std::to_string(tileHeight) + " pixels can take";
    return {};
}

uint64_t MostTileBytes(uint32_t tileWidth, uint32_t tileHeight)
{
    return uint64_t{8} * 3 * tileWidth * tileHeight + (uint64_t{1} << 20);
}

TiledTiffReader::TiledTiffReader() = default;

TiledTiffReader::~TiledTiffReader()
{
    if (tiff_)
        TIFFClose(tiffOf(tiff_));
}

bool TiledTiffReader::open(const std::string& path, const std::vector<std::pair<int64_t, int64_t>>& levelSizes,
                           std::string& whyNot, bool missingTilesBlank)
{
    missingTilesBlank_ = missingTilesBlank;
    // "m": read with read(), not a mapping, so a file cut short while it is read is an error and
    // never a bus error.
    TIFF* tif = TIFFOpen(path.c_str(), "rm");
    if (!tif) {
        whyNot = "libtiff cannot open it";
        return false;
    }
    tiff_ = tif;
    struct stat info {};
    fileBytes_ = ::fstat(TIFFFileno(tif), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    struct Found {
        tdir_t directory;
        int64_t width, height;
    };
    std::vector<Found> directories;
    for (tdir_t k = 0;; ++k) {
        if (!TIFFSetDirectory(tif, k))
            break;
        uint32_t width = 0, height = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        if (TIFFIsTiled(tif))
            directories.push_back({k, width, height});
        if (k > 1000)
            break;
    }
    for (const auto& size : levelSizes) {
        const auto width = size.first;
        const auto height = size.second;
        const auto it = std::find_if(directories.begin(), directories.end(),
                                     [&](const Found& f) { return f.width == width && f.height == height; });
        if (it == directories.end() || !TIFFSetDirectory(tif, it->directory)) {
            whyNot = "a level has no tiled directory of its size";
            return false;
        }
        if (std::string why = unsupported(tif); !why.empty()) {
            whyNot = why;
            return false;
        }
        Level level;
        level.directory = it->directory;
        level.width = width;
        level.height = height;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &level.tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &level.tileHeight);
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &level.compression);
        uint16_t photometric = 0;
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        level.ycbcr = photometric == PHOTOMETRIC_YCBCR;
        if (level.compression == COMPRESSION_JPEG) {
            uint32_t count = 0;
            void* tables = nullptr;
            if (TIFFGetField(tif, TIFFTAG_JPEGTABLES, &count, &tables) && tables && count > 0) {
                const auto* bytes = static_cast<const uint8_t*>(tables);
                level.tables.assign(bytes, bytes + count);
            }
        }
        levels_.push_back(std::move(level));
    }
    current_ = -1;
    if (!cache_)
        cache_ = std::make_shared<SlideTileCache>();
    return true;
}

std::string TiledTiffReader::compression(int level) const
{
    if (level < 0 || static_cast<size_t>(level) >= levels_.size())
        return {};
    switch (levels_[static_cast<size_t>(level)].compression) {
    case COMPRESSION_JPEG:
        return "JPEG";
    case COMPRESSION_LZW:
        return "LZW";
    case COMPRESSION_NONE:
        return "none";
    default:
        return "Deflate";
    }
}

bool TiledTiffReader::setDirectory(const Level& level, std::string& error)
{
    if (current_ == static_cast<int>(level.directory))
        return true;
    if (!TIFFSetDirectory(tiffOf(tiff_), level.directory)) {
        current_ = -1;
        error = "its directory " + std::to_string(level.directory) + " cannot be read again";
        return false;
    }
    current_ = static_cast<int>(level.directory);
    return true;
}

bool TiledTiffReader::decodeTile(const Level& level, uint32_t column, uint32_t row, uint32_t* dest, size_t stride,
                                 std::string& error)
{
    TIFF* tif = tiffOf(tiff_);
    const auto where = [&] {
        return "the tile at column " + std::to_string(column) + ", row " + std::to_string(row) + " of directory " +
               std::to_string(level.directory) + " is damaged: ";
    };
    if (!setDirectory(level, error))
        return false;
    const ttile_t index = TIFFComputeTile(tif, column * level.tileWidth, row * level.tileHeight, 0, 0);
    if (missingTilesBlank_ && TIFFGetStrileByteCount(tif, index) == 0) {
        for (uint32_t y = 0; y < level.tileHeight; ++y)
            std::fill_n(dest + static_cast<size_t>(y) * stride, level.tileWidth, 0xFFFFFFFFu);
        return true;
    }
    if (level.compression == COMPRESSION_JPEG) {
        const uint64_t size = TIFFGetStrileByteCount(tif, index);
        const uint64_t offset = TIFFGetStrileOffset(tif, index);
        if (size == 0) {
            error = where() + "it holds no data";
            return false;
        }
        // The buffer is as large as the tile's byte count says, so the count is believed only as
        // far as the file really holds that many bytes and a tile of its size could need them.
        if (const std::string why = TileDataBeyondBounds(offset, size, fileBytes_, level.tileWidth, level.tileHeight);
            !why.empty()) {
            error = where() + why;
            return false;
        }
        raw_.resize(static_cast<size_t>(size));
        const tmsize_t got = TIFFReadRawTile(tif, index, raw_.data(), static_cast<tmsize_t>(size));
        if (got <= 0) {
            error = where() + "its data cannot be read";
            return false;
        }
        std::string why;
        if (!decodeJpeg(level.tables, raw_.data(), static_cast<size_t>(got), level.ycbcr, level.tileWidth,
                        level.tileHeight, dest, stride, why)) {
            error = where() + why;
            return false;
        }
        return true;
    }
    const size_t pixels = static_cast<size_t>(level.tileWidth) * level.tileHeight;
    raw_.resize(pixels * 3);
    const tmsize_t got = TIFFReadEncodedTile(tif, index, raw_.data(), static_cast<tmsize_t>(raw_.size()));
    if (got != static_cast<tmsize_t>(raw_.size())) {
        error = where() + "libtiff cannot decode it";
        return false;
    }
    const uint8_t* rgb = raw_.data();
    for (uint32_t y = 0; y < level.tileHeight; ++y) {
        uint32_t* line = dest + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < level.tileWidth; ++x, rgb += 3)
            line[x] = 0xFF000000u | (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
    }
    return true;
}

bool TiledTiffReader::read(int levelIndex, int64_t x, int64_t y, int width, int height, uint32_t* dest, size_t stride,
                           std::string& error)
{
    if (levelIndex < 0 || static_cast<size_t>(levelIndex) >= levels_.size() || width <= 0 || height <= 0) {
        error = "no such level or region";
        return false;
    }
    const Level& level = levels_[static_cast<size_t>(levelIndex)];
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(x + width, level.width), bottom = std::min<int64_t>(y + height, level.height);
    if (left > x || top > y || right < x + width || bottom < y + height)
        for (int row = 0; row < height; ++row)
            std::fill_n(dest + static_cast<size_t>(row) * stride, width, 0xFFFFFFFFu); // empty glass
    if (left >= right || top >= bottom)
        return true;
    const int64_t tw = level.tileWidth, th = level.tileHeight;
    for (int64_t row = top / th; row * th < bottom; ++row)
        for (int64_t column = left / tw; column * tw < right; ++column) {
            const int64_t tx = column * tw, ty = row * th;
            // The part of the tile inside the level and inside the region.
            const int64_t x0 = std::max(tx, left), y0 = std::max(ty, top);
            const int64_t x1 = std::min(tx + tw, right), y1 = std::min(ty + th, bottom);
            uint32_t* at = dest + static_cast<size_t>(y0 - y) * stride + static_cast<size_t>(x0 - x);
            if (x0 == tx && y0 == ty && x1 == tx + tw && y1 == ty + th) {
                // Wholly inside: decoded in place.
                if (!decodeTile(level, static_cast<uint32_t>(column), static_cast<uint32_t>(row), at, stride, error))
                    return false;
                continue;
            }
            const uint64_t key = (static_cast<uint64_t>(levelIndex) << 56) | (static_cast<uint64_t>(row) << 28) |
                                 static_cast<uint64_t>(column);
            SlideTileCache::Tile tile = cache_->find(key);
            if (!tile) {
                auto decoded = std::make_shared<std::vector<uint32_t>>(static_cast<size_t>(tw * th));
                if (!decodeTile(level, static_cast<uint32_t>(column), static_cast<uint32_t>(row), decoded->data(),
                                static_cast<size_t>(tw), error))
                    return false;
                tile = decoded;
                cache_->keep(key, tile);
            }
            for (int64_t yy = y0; yy < y1; ++yy)
                std::memcpy(at + static_cast<size_t>(yy - y0) * stride,
                            tile->data() + static_cast<size_t>((yy - ty) * tw + (x0 - tx)),
                            static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
        }
    return true;
}

} // namespace tintara

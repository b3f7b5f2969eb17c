#pragma once
// The levels of a tiled TIFF pyramid (a generic tiled TIFF, or an SVS whose tiles are JPEG) read
// straight from their tiles with libtiff and libjpeg, into the caller's pixels: each tile decoded
// once into place, the tiles on a region's border kept for the next region that shares them.
// What it does not take (other compressions, other sample layouts, stripped levels) is left to
// OpenSlide; accepts() says why.
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace tintara {

// Decoded tiles shared by the readers of one slide (one reader a thread): the tiles a region
// covers only in part, so that the region beside it, read by any thread, finds them decoded.
// Bounded by bytes, the least recently used leaving first.
class SlideTileCache {
public:
    explicit SlideTileCache(size_t maxBytes = size_t{64} << 20) : maxBytes_(maxBytes) {}

    using Tile = std::shared_ptr<const std::vector<uint32_t>>;
    Tile find(uint64_t key);
    void keep(uint64_t key, Tile tile);
    // For the tests: how many tiles were decoded into the cache.
    size_t stored() const;

private:
    mutable std::mutex mutex_;
    size_t maxBytes_;
    size_t bytes_ = 0;
    size_t stored_ = 0;
    std::list<uint64_t> order_; // most recent first
    struct Entry {
        Tile tile;
        std::list<uint64_t>::iterator place;
    };
    std::unordered_map<uint64_t, Entry> tiles_;
};

// The most bytes the compressed data of one tile of width by height 8-bit RGB pixels may take:
// eight times its pixels' bytes (JPEG's worst case, every code at its longest and every byte
// doubled by stuffing, is below that) and a megabyte for markers and tables.
uint64_t MostTileBytes(uint32_t tileWidth, uint32_t tileHeight);

// Why a tile's data, byteCount bytes from offset in a file of fileBytes bytes, is not to be read
// (it runs past the file's end, or is more than MostTileBytes); empty when it may be. A tile's
// byte count is the file's word, and the reader's buffer is made that large.
std::string TileDataBeyondBounds(uint64_t offset, uint64_t byteCount, uint64_t fileBytes, uint32_t tileWidth,
                                 uint32_t tileHeight);

class TiledTiffReader {
public:
    TiledTiffReader();
    ~TiledTiffReader();
    TiledTiffReader(const TiledTiffReader&) = delete;
    TiledTiffReader& operator=(const TiledTiffReader&) = delete;

    // Opens path and finds, for each size in levelSizes (width, height of each level, largest
    // first), the tiled directory of that size. False with whyNot saying why when any level is
    // not one this reader decodes: then the slide is OpenSlide's alone. missingTilesBlank: a tile
    // without data is empty glass (as Aperio's scanners leave them), else it is damage.
    bool open(const std::string& path, const std::vector<std::pair<int64_t, int64_t>>& levelSizes, std::string& whyNot,
              bool missingTilesBlank = false);

    // Shares decoded border tiles with the other readers of the same slide.
    void shareTiles(std::shared_ptr<SlideTileCache> cache) { cache_ = std::move(cache); }
    const std::shared_ptr<SlideTileCache>& tiles() const { return cache_; }

    // The region of level with its top left corner at (x, y) in that level's pixels, width by
    // height, as opaque 0xFFRRGGBB pixels into dest (rows of stride pixels): beyond the level's edge
    // white. False with error saying which tile is damaged and how.
    bool read(int level, int64_t x, int64_t y, int width, int height, uint32_t* dest, size_t stride, std::string& error);

    // The compression each level's tiles have ("JPEG", "Deflate", "LZW", "none"), for the tests.
    std::string compression(int level) const;

private:
    struct Level;
    bool decodeTile(const Level& level, uint32_t column, uint32_t row, uint32_t* dest, size_t stride, std::string& error);
    bool setDirectory(const Level& level, std::string& error);

    void* tiff_ = nullptr; // TIFF*
    std::vector<Level> levels_;
    int current_ = -1; // the directory libtiff is in
    bool missingTilesBlank_ = false;
    uint64_t fileBytes_ = 0; // the file's length when it was opened
    std::vector<uint8_t> raw_;
    std::shared_ptr<SlideTileCache> cache_;
};

} // namespace tintara

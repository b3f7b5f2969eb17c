#pragma once
// A whole scanned slide read through OpenSlide: its levels, and any region of a level as an
// opaque picture, so that memory follows the region asked for and never the slide's size. Where
// the slide is a tiled TIFF pyramid of a kind TiledTiffReader decodes (a generic tiled TIFF, or an
// SVS with JPEG, Deflate, LZW or uncompressed tiles), its regions are read from the tiles
// directly, giving the same pixels as OpenSlide at a fraction of the cost; OpenSlide reads every
// other slide, and the regions the own reader cannot place on whole pixels.
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tintara {

struct SlideLevel {
    int64_t width = 0;
    int64_t height = 0;
    double downsample = 1; // level-0 pixels per pixel of this level
};

class TiledTiffReader;

// How a slide's regions are read: by the fastest reader that takes the slide, or by OpenSlide
// alone (to compare the two).
enum class SlideReading { Fastest, OpenSlideOnly };

// How slides are read when open() is not told: the fastest reader, unless set otherwise (to
// compare whole runs over the two readers).
SlideReading DefaultSlideReading();
void SetDefaultSlideReading(SlideReading reading);

class SlideFile {
public:
    SlideFile();
    ~SlideFile();
    SlideFile(const SlideFile&) = delete;
    SlideFile& operator=(const SlideFile&) = delete;

    // Opens the slide; false with error() saying why (OpenSlide's own words where it has any).
    bool open(const std::string& path, SlideReading reading = DefaultSlideReading());
    bool isOpen() const;
    const std::string& error() const { return error_; }

    // Level 0 is the full resolution; higher levels are ever smaller.
    const std::vector<SlideLevel>& levels() const { return levels_; }
    // The format OpenSlide recognised ("aperio", "hamamatsu", "generic-tiff", ...), or empty.
    const std::string& vendor() const { return vendor_; }
    // Whether the file is tiled (OpenSlide names its tile size).
    bool tiled() const { return tiled_; }

    // The region of level whose top left corner is (x, y) in that level's pixels, width by
    // height, as an opaque RGB32 picture: what the scanner left transparent (outside the scanned
    // area, or beyond the slide's edge) comes out white, as empty glass looks. A null picture
    // when it cannot be read, with error() saying why; a slide that failed once stays failed.
    QImage readRegion(int level, int64_t x, int64_t y, int width, int height);
    // The same into picture, whose pixels are reused when it has the region's size and holds
    // them alone (a field buffer kept from one field to the next). False with error() saying why,
    // picture then null.
    bool readRegionInto(int level, int64_t x, int64_t y, int width, int height, QImage& picture);

    // Whether regions are read from the tiles directly; when not, why the own reader left the
    // slide to OpenSlide (empty when it was not asked to read it).
    bool readsTilesItself() const { return static_cast<bool>(tiles_); }
    const std::string& ownReaderRefusal() const { return ownRefusal_; }
    // Shares the tiles decoded on a region's border with another reading of the same slide (each
    // thread has its own reading), so a tile two neighbouring fields cover is decoded once.
    void shareTilesWith(const SlideFile& other);

    // A property OpenSlide gives for the slide ("openslide.mpp-x", "tiff.ResolutionUnit", ...),
    // empty when it gives none or no slide is open.
    std::string property(const std::string& name) const;

    // Level 0's microns per pixel: the mean of openslide.mpp-x and openslide.mpp-y (the one
    // given, when only one is); for a generic TIFF without them, from its resolution tags when
    // they count pixels per centimetre (10000 / resolution). 0 when the slide does not say.
    double micronsPerPixel() const;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::unique_ptr<TiledTiffReader> tiles_;
    std::string ownRefusal_;
    std::vector<SlideLevel> levels_;
    std::string vendor_;
    std::string error_;
    bool tiled_ = false;
};

// The most pixels a one-level TIFF may have and still be read whole as a picture: 1 GB.
inline constexpr int64_t kLargestWholeTiff = int64_t{1} << 28;

// Whether a picture given to the batch is taken for a whole slide: its extension is .svs, .ndpi,
// .mrxs or .scn (any case), which only OpenSlide reads; or it is a .tif/.tiff that OpenSlide
// opens and that holds more than one level or more than kLargestWholeTiff pixels. Any other
// TIFF, striped or tiled, stays a picture for the picture reader.
bool IsWholeSlide(const std::string& path);

// A scan holds at most this many pixels of its full resolution for each byte of its files: even
// empty glass, compressed as well as a scanner's formats allow, takes more than a byte for every
// thousand pixels. A slide claiming more is a header over a few repeated tiles, and would keep
// a run busy for hours.
inline constexpr int64_t kMostSlidePixelsPerByte = 10'000;

// The bytes of a slide's files on the disk: the file, and for a .mrxs the files of the folder of
// its name beside it, where that format keeps its pictures. A sparse file counts what it holds, not
// its length.
uint64_t SlideFileBytes(const std::string& path);

// Why a slide of width by height pixels at full resolution in files of SlideFileBytes(path) bytes
// cannot be a scan, naming both figures; empty when it can.
std::string ImplausibleSlide(const std::string& path, int64_t width, int64_t height);

// Why fields of fieldWidth by fieldHeight pixels, threads of them in memory at once, cannot be
// held when a picture may have at most maxPicturePixels pixels; empty when they can.
std::string FieldBeyondMemory(int64_t fieldWidth, int64_t fieldHeight, unsigned threads, int64_t maxPicturePixels);

// Opaque RGB of OpenSlide's premultiplied ARGB, laid over white.
uint32_t OpaqueOverWhite(uint32_t premultipliedArgb);

} // namespace tintara

namespace tintara {

// The share of a picture's pixels that are near-white (red, green and blue each at least 220),
// as empty glass is: 0 to 1; 1 for an empty picture.
double NearWhiteShare(const QImage& picture);

} // namespace tintara

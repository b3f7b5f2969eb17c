#include "io/slide/slide_file.h"

#include "io/slide/openslide_library.h"
#include "io/slide/tiled_tiff_reader.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <limits>
#include <new>

#include <sys/stat.h>

namespace tintara {

struct SlideFile::Handle {
    const OpenSlideCalls* openslide = nullptr;
    openslide_t* osr = nullptr;
    ~Handle()
    {
        if (osr)
            openslide->close(osr);
    }
};

namespace {

std::string lowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// A property's number, written with a point whatever the locale; 0 when it is none or not above 0.
double positiveNumber(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value > 0 && value < std::numeric_limits<double>::infinity() ? value
                                                                                                         : 0;
}

// Whether path names a regular file (through any links), found without opening it: OpenSlide opens
// what it is given, and a pipe or a device would keep it waiting for ever.
bool isRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

namespace {
std::atomic<SlideReading> defaultReading{SlideReading::Fastest};
} // namespace

SlideReading DefaultSlideReading() { return defaultReading.load(); }
void SetDefaultSlideReading(SlideReading reading) { defaultReading.store(reading); }

SlideFile::SlideFile() = default;
SlideFile::~SlideFile() = default;

bool SlideFile::isOpen() const { return handle_ && handle_->osr && error_.empty(); }

bool SlideFile::open(const std::string& path, SlideReading reading)
{
    handle_.reset();
    tiles_.reset();
    ownRefusal_.clear();
    levels_.clear();
    vendor_.clear();
    error_.clear();
    tiled_ = false;
    if (!isRegularFile(path)) {
        struct stat info {};
        error_ = ::stat(path.c_str(), &info) != 0 ? "the file does not exist or cannot be reached"
                                                  : "not a regular file (a pipe, a device or a folder), so it cannot hold a slide";
        return false;
    }
    const OpenSlideCalls* openslide = OpenSlide(error_);
    if (!openslide)
        return false;
    if (const char* vendor = openslide->detectVendor(path.c_str()))
        vendor_ = vendor;
    auto handle = std::make_unique<Handle>();
    handle->openslide = openslide;
    handle->osr = openslide->open(path.c_str());
    if (!handle->osr) {
        error_ = "not a slide OpenSlide can read";
        return false;
    }
    if (const char* why = openslide->getError(handle->osr)) {
        error_ = std::string("the slide cannot be read: ") + why;
        return false;
    }
    const int32_t count = openslide->getLevelCount(handle->osr);
    for (int32_t k = 0; k < count; ++k) {
        SlideLevel level;
        openslide->getLevelDimensions(handle->osr, k, &level.width, &level.height);
        level.downsample = openslide->getLevelDownsample(handle->osr, k);
        levels_.push_back(level);
    }
    if (const char* why = openslide->getError(handle->osr)) {
        error_ = std::string("the slide cannot be read: ") + why;
        levels_.clear();
        return false;
    }
    if (levels_.empty() || levels_[0].width <= 0 || levels_[0].height <= 0) {
        error_ = "the slide holds no picture";
        levels_.clear();
        return false;
    }
    tiled_ = handle->openslide->getPropertyValue(handle->osr, "openslide.level[0].tile-width") != nullptr;
    // OpenSlide 3.4 scrambles a level narrower or lower than its tile (unless the tiles are JPEG,
    // which it decodes itself). Slide writers keep one tile size down the pyramid, so the smallest
    // levels are often such; they are left out, and the smallest level offered reads back as
    // written. Level 0 always stays.
    auto tileSide = [&handle](size_t k, const char* side) {
        const std::string name = "openslide.level[" + std::to_string(k) + "].tile-" + side;
        const char* value = handle->openslide->getPropertyValue(handle->osr, name.c_str());
        return value ? positiveNumber(value) : 0.0;
    };
    for (size_t k = 1; k < levels_.size(); ++k) {
        const double tileWidth = tileSide(k, "width"), tileHeight = tileSide(k, "height");
        if (static_cast<double>(levels_[k].width) < tileWidth || static_cast<double>(levels_[k].height) < tileHeight) {
            levels_.resize(k);
            break;
        }
    }
    handle_ = std::move(handle);
    if (reading == SlideReading::Fastest) {
        if (vendor_ == "generic-tiff" || vendor_ == "aperio") {
            std::vector<std::pair<int64_t, int64_t>> sizes;
            for (const SlideLevel& level : levels_)
                sizes.emplace_back(level.width, level.height);
            auto own = std::make_unique<TiledTiffReader>();
            if (own->open(path, sizes, ownRefusal_, /*missingTilesBlank=*/vendor_ == "aperio"))
                tiles_ = std::move(own);
        } else {
            ownRefusal_ = vendor_.empty() ? "not a format the own reader knows" : "a " + vendor_ + " slide";
        }
    }
    return true;
}

void SlideFile::shareTilesWith(const SlideFile& other)
{
    if (tiles_ && other.tiles_)
        tiles_->shareTiles(other.tiles_->tiles());
}

uint32_t OpaqueOverWhite(uint32_t p)
{
    // Premultiplied: each channel already holds its share of alpha, so over white it gains the
    // white that shows through.
    const uint32_t clear = 255 - (p >> 24);
    const uint32_t r = std::min<uint32_t>(255, ((p >> 16) & 0xFF) + clear);
    const uint32_t g = std::min<uint32_t>(255, ((p >> 8) & 0xFF) + clear);
    const uint32_t b = std::min<uint32_t>(255, (p & 0xFF) + clear);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

QImage SlideFile::readRegion(int level, int64_t x, int64_t y, int width, int height)
{
    QImage region;
    readRegionInto(level, x, y, width, height, region);
    return region;
}

bool SlideFile::readRegionInto(int level, int64_t x, int64_t y, int width, int height, QImage& region)
{
    if (!isOpen()) {
        if (error_.empty())
            error_ = "no slide is open";
        region = QImage();
        return false;
    }
    if (level < 0 || static_cast<size_t>(level) >= levels_.size()) {
        error_ = "the slide has no level " + std::to_string(level);
        region = QImage();
        return false;
    }
    if (width <= 0 || height <= 0) {
        region = QImage();
        return false;
    }
    if (region.width() != width || region.height() != height || region.format() != QImage::Format_RGB32 ||
        !region.isDetached()) {
        region = QImage(); // its pixels go before the new ones come
        region = QImage(width, height, QImage::Format_RGB32);
    }
    if (region.isNull())
        throw std::bad_alloc();
    // OpenSlide takes the corner in level-0 pixels and writes rows without padding, which an
    // RGB32 picture of Qt has as well (4 bytes a pixel, rows aligned to 4).
    const double downsample = levels_[static_cast<size_t>(level)].downsample;
    const auto x0 = static_cast<int64_t>(static_cast<double>(x) * downsample);
    const auto y0 = static_cast<int64_t>(static_cast<double>(y) * downsample);
    auto* pixels = reinterpret_cast<uint32_t*>(region.bits());
    // OpenSlide places the region at x0 / downsample on the level; where that is not a whole
    // pixel it blends neighbouring pixels, which only it does. Elsewhere the tiles are read here.
    if (tiles_ && static_cast<double>(x0) / downsample == static_cast<double>(x) &&
        static_cast<double>(y0) / downsample == static_cast<double>(y)) {
        std::string why;
        if (!tiles_->read(level, x, y, width, height, pixels, static_cast<size_t>(region.bytesPerLine() / 4), why)) {
            error_ = "the slide cannot be read: " + why;
            region = QImage();
            return false;
        }
        return true; // opaque as decoded: nothing to lay over white
    }
    handle_->openslide->readRegion(handle_->osr, pixels, x0, y0, level, width, height);
    if (const char* why = handle_->openslide->getError(handle_->osr)) {
        error_ = std::string("the slide cannot be read: ") + why;
        region = QImage();
        return false;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t k = 0; k < count; ++k)
        pixels[k] = OpaqueOverWhite(pixels[k]);
    return true;
}

std::string SlideFile::property(const std::string& name) const
{
    if (!isOpen())
        return {};
    const char* value = handle_->openslide->getPropertyValue(handle_->osr, name.c_str());
    return value ? std::string(value) : std::string();
}

double SlideFile::micronsPerPixel() const
{
    const auto mean = [](double x, double y) { return x > 0 && y > 0 ? (x + y) / 2 : (x > 0 ? x : y); };
    const double microns =
        mean(positiveNumber(property("openslide.mpp-x")), positiveNumber(property("openslide.mpp-y")));
    if (microns > 0 || vendor_ != "generic-tiff" || property("tiff.ResolutionUnit") != "centimeter")
        return microns;
    const double x = positiveNumber(property("tiff.XResolution"));
    const double y = positiveNumber(property("tiff.YResolution"));
    return mean(x > 0 ? 10000 / x : 0, y > 0 ? 10000 / y : 0);
}

namespace {

// The bytes a file holds on the disk: its length, or less where it is sparse (a file of 200 GB
// whose blocks were never written holds nothing there).
uint64_t heldBytes(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return std::min(static_cast<uint64_t>(info.st_size), static_cast<uint64_t>(info.st_blocks) * 512);
}

} // namespace

uint64_t SlideFileBytes(const std::string& path)
{
    uint64_t bytes = heldBytes(path);
    if (lowerExtension(path) == "mrxs") {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::path(path).replace_extension();
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            bytes += heldBytes(it->path().string());
    }
    return bytes;
}

std::string ImplausibleSlide(const std::string& path, int64_t width, int64_t height)
{
    const uint64_t bytes = std::max<uint64_t>(1, SlideFileBytes(path));
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    if (pixels <= static_cast<double>(kMostSlidePixelsPerByte) * static_cast<double>(bytes))
        return {};
    return "the slide claims " + std::to_string(width) + " x " + std::to_string(height) + " pixels in " +
           std::to_string(bytes) + " bytes of files, " + std::to_string(static_cast<int64_t>(pixels / static_cast<double>(bytes))) +
           " pixels a byte: no scan is compressed beyond " + std::to_string(kMostSlidePixelsPerByte) +
           " pixels a byte, so it is not analysed";
}

std::string FieldBeyondMemory(int64_t fieldWidth, int64_t fieldHeight, unsigned threads, int64_t maxPicturePixels)
{
    const int64_t pixels = fieldWidth * fieldHeight;
    const int64_t each = maxPicturePixels / std::max(1u, threads);
    if (pixels <= each)
        return {};
    return "a field of " + std::to_string(fieldWidth) + " x " + std::to_string(fieldHeight) + " pixels (" +
           std::to_string(pixels) + ") is larger than a picture may be with " + std::to_string(threads) +
           (threads == 1 ? " field" : " fields") + " in memory at once (" + std::to_string(std::max<int64_t>(each, 0)) +
           " pixels each, from the memory free now); choose a smaller --field or fewer --jobs";
}

bool IsWholeSlide(const std::string& path)
{
    const std::string ext = lowerExtension(path);
    if (ext == "svs" || ext == "ndpi" || ext == "mrxs" || ext == "scn")
        return true; // only OpenSlide reads these; what it cannot open is a slide that failed
    if (ext != "tif" && ext != "tiff")
        return false;
    // Anything but a regular file is left to the picture reader, which refuses it without opening it.
    if (!isRegularFile(path))
        return false;
    // Without OpenSlide no TIFF is taken for a slide; the picture reader says what it makes of it.
    std::string unloaded;
    const OpenSlideCalls* openslide = OpenSlide(unloaded);
    if (!openslide || !openslide->detectVendor(path.c_str()))
        return false;
    SlideFile slide;
    if (!slide.open(path, SlideReading::OpenSlideOnly)) // its levels are all that is asked
        return true; // OpenSlide claims it: its failure says more than the picture reader's would
    // A tiled picture of one level is what the picture reader reads whole, as it always has,
    // unless it would take more than a gigabyte at 4 bytes a pixel.
    const SlideLevel& full = slide.levels().front();
    return slide.levels().size() > 1 || full.width * full.height > kLargestWholeTiff;
}

} // namespace tintara

namespace tintara {

double NearWhiteShare(const QImage& picture)
{
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return 1;
    const QImage rgb = picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    int64_t white = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (qRed(line[x]) >= 220 && qGreen(line[x]) >= 220 && qBlue(line[x]) >= 220)
                ++white;
    }
    return static_cast<double>(white) / (static_cast<double>(rgb.width()) * static_cast<double>(rgb.height()));
}

} // namespace tintara

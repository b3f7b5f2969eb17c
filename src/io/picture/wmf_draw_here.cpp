#include "io/picture/wmf_render.h"

#include "io/picture/picture_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

extern "C" {
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/ipa.h>
#include <libwmf/gd/gd.h>
}

// The drawing itself, with libwmf: in the drawing process, or in the calling process when asked.
// Only the programs that call these link libwmf; the others reach the drawing through the process.

namespace tintara {

namespace {

// libwmf allocates the gd image it draws into and never frees it when the output is an image.
void freeGdImage(gdImage* im)
{
    if (!im)
        return;
    if (im->pixels) {
        for (int y = 0; y < im->sy; ++y)
            std::free(im->pixels[y]);
        std::free(im->pixels);
    }
    if (im->_tpixels) {
        std::free(im->_tpixels);
        std::free(im->tpixels);
    } else if (im->tpixels) {
        for (int y = 0; y < im->sy; ++y)
            std::free(im->tpixels[y]);
        std::free(im->tpixels);
    }
    std::free(im->polyInts);
    std::free(im->style);
    if (im->clip) {
        std::free(im->clip->list);
        std::free(im->clip);
    }
    std::free(im);
}

// Owns one libwmf session.
class WmfSession {
public:
    explicit WmfSession(unsigned long flags, wmfAPI_Options* options) { ok_ = wmf_api_create(&api_, flags, options) == wmf_E_None; }
    ~WmfSession()
    {
        if (!api_)
            return;
        if (wmf_gd_t* gd = WMF_GD_GetData(api_))
            freeGdImage(static_cast<gdImage*>(gd->gd_image));
        if (open_)
            wmf_mem_close(api_);
        wmf_api_destroy(api_);
    }
    WmfSession(const WmfSession&) = delete;
    WmfSession& operator=(const WmfSession&) = delete;

    bool ok() const { return ok_ && api_; }
    wmfAPI* api() const { return api_; }
    void markOpen() { open_ = true; }

private:
    wmfAPI* api_ = nullptr;
    bool ok_ = false;
    bool open_ = false;
};

// libwmf draws a bitmap record by visiting every pixel of its destination at the canvas's scale,
// inside the canvas or not, and that scale comes from the box its scan found round the drawing.
// A record drawn where the scan did not look (a 282-byte file asked for some 850 million pixels,
// minutes of work) would keep the reader busy without end. The bitmaps of one file together may
// visit a few canvases' worth of pixels, and no more: a record beyond that is not drawn and the
// file is refused.
struct BitmapDrawBudget {
    double left = 0; // pixel visits still allowed
    bool exceeded = false;
    void (*draw)(wmfAPI*, wmfBMP_Draw_t*) = nullptr;
};

thread_local BitmapDrawBudget* bitmapDrawBudget = nullptr;

// The pixels the gd layer visits for a draw: one more than the destination's width in canvas
// pixels by one more than its height, rounded up; a side below 0 wraps round to billions there.
double bitmapDrawPixels(const wmf_gd_t& gd, const wmfBMP_Draw_t& draw)
{
    const double boxWidth = static_cast<double>(gd.bbox.BR.x) - static_cast<double>(gd.bbox.TL.x);
    const double boxHeight = static_cast<double>(gd.bbox.BR.y) - static_cast<double>(gd.bbox.TL.y);
    const double width =
        1.0 + static_cast<double>(static_cast<float>(draw.crop.w * draw.pixel_width * gd.width / boxWidth));
    const double height =
        1.0 + static_cast<double>(static_cast<float>(draw.crop.h * draw.pixel_height * gd.height / boxHeight));
    if (!(width >= 0) || !(height >= 0)) // NaN included
        return std::numeric_limits<double>::infinity();
    return std::ceil(width) * std::ceil(height);
}

void boundedBitmapDraw(wmfAPI* api, wmfBMP_Draw_t* draw)
{
    BitmapDrawBudget* budget = bitmapDrawBudget;
    const wmf_gd_t* gd = WMF_GD_GetData(api);
    if (!budget || !budget->draw || !gd || budget->exceeded)
        return;
    const double pixels = bitmapDrawPixels(*gd, *draw);
    if (!(pixels <= budget->left)) {
        budget->exceeded = true;
        return;
    }
    budget->left -= pixels;
    budget->draw(api, draw);
}

// Puts the budget in place of the gd layer's bitmap drawing for one play, and takes it away.
class BitmapDrawBound {
public:
    BitmapDrawBound(wmfAPI* api, double canvasPixels)
        : functions_(static_cast<wmfFunctionReference*>(api->function_reference))
    {
        budget_.left = 4.0 * canvasPixels + static_cast<double>(1 << 24);
        if (functions_) {
            budget_.draw = functions_->bmp_draw;
            functions_->bmp_draw = boundedBitmapDraw;
        }
        bitmapDrawBudget = &budget_;
    }
    ~BitmapDrawBound()
    {
        if (functions_)
            functions_->bmp_draw = budget_.draw;
        bitmapDrawBudget = nullptr;
    }
    BitmapDrawBound(const BitmapDrawBound&) = delete;
    BitmapDrawBound& operator=(const BitmapDrawBound&) = delete;
    bool exceeded() const { return budget_.exceeded; }

private:
    wmfFunctionReference* functions_;
    BitmapDrawBudget budget_;
};

} // namespace

bool DrawMetafileHere(const std::string& wmf, double dpi, QString& detail, int frameWidth, int frameHeight,
              const std::function<bool(unsigned, unsigned, const int*)>& take)
{
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_gd_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    WmfSession session(flags, &options);
    if (!session.ok()) {
        detail = "the metafile renderer could not start";
        return false;
    }
    wmfAPI* api = session.api();
    std::vector<unsigned char> bytes(wmf.begin(), wmf.end());
    if (wmf_mem_open(api, bytes.data(), static_cast<long>(bytes.size())) != wmf_E_None) {
        detail = "damaged metafile";
        return false;
    }
    session.markOpen();
    wmfD_Rect bbox;
    if (wmf_scan(api, 0, &bbox) != wmf_E_None) {
        detail = "damaged metafile";
        return false;
    }
    unsigned int width = 0, height = 0;
    if (wmf_display_size(api, &width, &height, dpi, dpi) != wmf_E_None || width == 0 || height == 0) {
        detail = "the metafile has no size";
        return false;
    }
    if (frameWidth > 0 && frameHeight > 0) {
        width = static_cast<unsigned>(frameWidth);
        height = static_cast<unsigned>(frameHeight);
    }
    if (width > static_cast<unsigned>(kMaxPictureSide) || height > static_cast<unsigned>(kMaxPictureSide) ||
        static_cast<qint64>(width) * height > MaxPicturePixels()) {
        detail = QString("%1x%2 pixels is too large to be held in memory").arg(width).arg(height);
        return false;
    }
    wmf_gd_t* gd = WMF_GD_GetData(api);
    gd->type = wmf_gd_image;
    gd->bbox = bbox;
    gd->width = width;
    gd->height = height;
    const BitmapDrawBound bound(api, static_cast<double>(width) * static_cast<double>(height));
    if (wmf_play(api, 0, &bbox) != wmf_E_None || !gd->gd_image) {
        detail = "damaged metafile";
        return false;
    }
    if (bound.exceeded()) {
        detail = "a bitmap record draws over far more than the picture";
        return false;
    }
    const int* pixels = wmf_gd_image_pixels(gd->gd_image);
    if (!pixels) {
        detail = "the metafile drew nothing";
        return false;
    }
    return take(width, height, pixels);
}

namespace {

bool writeAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeFailure(const QString& detail)
{
    const QByteArray text = detail.toUtf8();
    const uint32_t header[kMetafileDrawingHeaderWords] = {kMetafileDrawingMagic, 0, static_cast<uint32_t>(text.size()), 0};
    return writeAll(STDOUT_FILENO, header, sizeof header) && writeAll(STDOUT_FILENO, text.constData(), static_cast<size_t>(text.size()));
}

int positiveNumber(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end && *end == '\0' && value > 0 && value < (1L << 30) ? static_cast<int>(value) : 0;
}

QImage renderHere(const std::string& wmf, double dpi, QString& detail, int frameWidth, int frameHeight)
{
    QImage image;
    DrawMetafileHere(wmf, dpi, detail, frameWidth, frameHeight, [&](unsigned width, unsigned height, const int* pixels) {
        image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
        if (image.isNull()) {
            detail = "not enough memory";
            return false;
        }
        for (unsigned int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
            for (unsigned int x = 0; x < width; ++x)
                line[x] = 0xFF000000u | (static_cast<unsigned>(pixels[y * width + x]) & 0x00FFFFFFu);
        }
        return true;
    });
    return image;
}

} // namespace

void DrawMetafilesInThisProcess(bool on) { SetMetafileDrawerHere(on ? renderHere : nullptr); }

int RunMetafileDrawingProcess(int argc, char** argv)
{
    // Should the program that asked for the drawing end, the drawing ends with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 1;
    if (argc != 6)
        return 2;
    double dpi = 0;
    const char* dpiEnd = argv[1] + std::strlen(argv[1]);
    if (std::from_chars(argv[1], dpiEnd, dpi).ptr != dpiEnd || !(dpi > 0))
        return 2;
    const int width = positiveNumber(argv[2]), height = positiveNumber(argv[3]);
    const int cpuSeconds = positiveNumber(argv[4]), megabytes = positiveNumber(argv[5]);
    if (cpuSeconds == 0 || megabytes == 0)
        return 2;
    // Processor time: SIGXCPU at the limit, SIGKILL a second later should it be caught.
    const rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds) + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !TINTARA_HAS_SANITIZER
    // A sanitizer reserves terabytes of address space for itself; its builds go without.
    const rlim_t bytes = static_cast<rlim_t>(megabytes) << 20;
    const rlimit memory{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    std::string wmf;
    try {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return 3;
            if (n == 0)
                break;
            if (wmf.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxPictureFileBytes))
                return writeFailure("the metafile is too long") ? 0 : 3;
            wmf.append(buffer, static_cast<size_t>(n));
        }
        QString detail;
        bool written = false;
        const bool drawn = DrawMetafileHere(wmf, dpi, detail, width, height, [&](unsigned w, unsigned h, const int* pixels) {
            const uint32_t header[kMetafileDrawingHeaderWords] = {kMetafileDrawingMagic, 1, w, h};
            if (!writeAll(STDOUT_FILENO, header, sizeof header))
                return false;
            std::vector<uint32_t> line(w);
            for (unsigned y = 0; y < h; ++y) {
                for (unsigned x = 0; x < w; ++x)
                    line[x] = 0xFF000000u | (static_cast<uint32_t>(pixels[static_cast<size_t>(y) * w + x]) & 0x00FFFFFFu);
                if (!writeAll(STDOUT_FILENO, line.data(), line.size() * sizeof(uint32_t)))
                    return false;
            }
            written = true;
            return true;
        });
        if (drawn)
            return written ? 0 : 3;
        return writeFailure(detail.isEmpty() ? QString("damaged metafile") : detail) ? 0 : 3;
    } catch (const std::bad_alloc&) {
        return writeFailure("drawing it needs more memory than it may take") ? 0 : 3;
    }
}

} // namespace tintara

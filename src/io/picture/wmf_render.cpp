#include "io/picture/wmf_render.h"

#include "io/picture/picture_file.h"

#include <QBuffer>
#include <QImageReader>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

extern "C" {
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/ipa.h>
#include <libwmf/gd/gd.h>
}

namespace tintara {

namespace {

void putLe16(QByteArray& b, uint16_t v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

void putLe32(QByteArray& b, uint32_t v)
{
    putLe16(b, static_cast<uint16_t>(v & 0xFFFF));
    putLe16(b, static_cast<uint16_t>(v >> 16));
}

uint32_t le32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

// A BMP file around a DIB as stored in a metafile record.
QByteArray bmpFileOf(const std::string& dib)
{
    if (dib.size() < 40)
        return {};
    const uint32_t headerSize = le32(dib, 0);
    const uint16_t bitCount = static_cast<uint16_t>(le32(dib, 14) & 0xFFFF);
    const uint32_t compression = le32(dib, 16);
    uint32_t colours = le32(dib, 32);
    if (colours == 0 && bitCount <= 8)
        colours = 1u << bitCount;
    uint32_t masks = (compression == 3 && headerSize == 40) ? 12 : 0;
    const uint32_t bitsOffset = 14 + headerSize + masks + colours * 4;
    QByteArray file;
    file.append("BM");
    putLe32(file, static_cast<uint32_t>(14 + dib.size()));
    putLe32(file, 0);
    putLe32(file, bitsOffset);
    file.append(dib.data(), static_cast<qsizetype>(dib.size()));
    return file;
}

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

QImage DecodeFrameBitmap(const std::string& wmf, int width, int height)
{
    const auto record = FindFrameBitmap(wmf);
    if (!record)
        return {};
    QByteArray file = bmpFileOf(record->dib);
    if (file.isEmpty())
        return {};
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() * static_cast<qint64>(size.height()) > MaxPicturePixels())
        return {};
    // Only a record that copies the whole bitmap is the picture as stored.
    if (record->srcX != 0 || record->srcY != 0 || record->srcWidth != size.width() ||
        record->srcHeight != size.height())
        return {};
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_RGB32);
    if (width > 0 && height > 0 && image.size() != QSize(width, height))
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage RenderWmf(const std::string& wmf, double dpi, QString& detail, int frameWidth, int frameHeight)
{
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_gd_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    WmfSession session(flags, &options);
    if (!session.ok()) {
        detail = "the metafile renderer could not start";
        return {};
    }
    wmfAPI* api = session.api();
    std::vector<unsigned char> bytes(wmf.begin(), wmf.end());
    if (wmf_mem_open(api, bytes.data(), static_cast<long>(bytes.size())) != wmf_E_None) {
        detail = "damaged metafile";
        return {};
    }
    session.markOpen();
    wmfD_Rect bbox;
    if (wmf_scan(api, 0, &bbox) != wmf_E_None) {
        detail = "damaged metafile";
        return {};
    }
    unsigned int width = 0, height = 0;
    if (wmf_display_size(api, &width, &height, dpi, dpi) != wmf_E_None || width == 0 || height == 0) {
        detail = "the metafile has no size";
        return {};
    }
    if (frameWidth > 0 && frameHeight > 0) {
        width = static_cast<unsigned>(frameWidth);
        height = static_cast<unsigned>(frameHeight);
    }
    if (width > static_cast<unsigned>(kMaxPictureSide) || height > static_cast<unsigned>(kMaxPictureSide) ||
        static_cast<qint64>(width) * height > MaxPicturePixels()) {
        detail = QString("%1x%2 pixels is too large to be held in memory").arg(width).arg(height);
        return {};
    }
    wmf_gd_t* gd = WMF_GD_GetData(api);
    gd->type = wmf_gd_image;
    gd->bbox = bbox;
    gd->width = width;
    gd->height = height;
    const BitmapDrawBound bound(api, static_cast<double>(width) * static_cast<double>(height));
    if (wmf_play(api, 0, &bbox) != wmf_E_None || !gd->gd_image) {
        detail = "damaged metafile";
        return {};
    }
    if (bound.exceeded()) {
        detail = "a bitmap record draws over far more than the picture";
        return {};
    }
    const int* pixels = wmf_gd_image_pixels(gd->gd_image);
    if (!pixels) {
        detail = "the metafile drew nothing";
        return {};
    }
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull()) {
        detail = "not enough memory";
        return {};
    }
    for (unsigned int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (unsigned int x = 0; x < width; ++x)
            line[x] = 0xFF000000u | (static_cast<unsigned>(pixels[y * width + x]) & 0x00FFFFFFu);
    }
    return image;
}

} // namespace tintara

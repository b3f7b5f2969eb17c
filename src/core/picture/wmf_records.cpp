#include "core/picture/wmf_records.h"

#include "core/base/numbers.h"

#include <cmath>
#include <cstdlib>

namespace tintara {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kHeaderSize = 18;
constexpr uint32_t kSrcCopy = 0x00CC0020u;

enum : uint16_t {
    kMetaEof = 0x0000,
    kMetaDibCreatePatternBrush = 0x0142,
    kMetaSetDibToDev = 0x0D33,
    kMetaSetWindowOrg = 0x020B,
    kMetaSetWindowExt = 0x020C,
    kMetaDibBitBlt = 0x0940,
    kMetaDibStretchBlt = 0x0B41,
    kMetaStretchDib = 0x0F43,
};

uint16_t u16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                 (static_cast<unsigned char>(b[at + 1]) << 8));
}

int16_t s16(const std::string& b, size_t at) { return static_cast<int16_t>(u16(b, at)); }

uint32_t u32(const std::string& b, size_t at) { return u16(b, at) | (static_cast<uint32_t>(u16(b, at + 2)) << 16); }

// Offset of the first record, or 0 when the headers are damaged.
size_t firstRecord(const std::string& bytes, WmfFrame& frame)
{
    size_t at = 0;
    if (bytes.size() >= 4 && u32(bytes, 0) == kPlaceableKey) {
        if (bytes.size() < kPlaceableSize)
            return 0;
        frame.placeable = true;
        frame.left = s16(bytes, 6);
        frame.top = s16(bytes, 8);
        frame.right = s16(bytes, 10);
        frame.bottom = s16(bytes, 12);
        frame.unitsPerInch = u16(bytes, 14);
        at = kPlaceableSize;
    }
    if (bytes.size() < at + kHeaderSize)
        return 0;
    const uint16_t type = u16(bytes, at);
    const uint16_t headerWords = u16(bytes, at + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        return 0;
    return at + kHeaderSize;
}

// Calls visit(function, parameter offset, parameter bytes) for every record until the end record;
// false when a record runs past the end of the data.
template <typename Visit>
bool forEachRecord(const std::string& bytes, size_t at, Visit visit)
{
    while (at + 6 <= bytes.size()) {
        const uint64_t words = u32(bytes, at);
        const uint16_t function = u16(bytes, at + 4);
        if (function == kMetaEof)
            return true;
        if (words < 3 || at + words * 2 > bytes.size())
            return false;
        if (!visit(function, at + 6, static_cast<size_t>(words * 2 - 6)))
            return true;
        at += static_cast<size_t>(words * 2);
    }
    return true;
}

struct Scan {
    WmfFrame frame;
    bool windowOrg = false;
    bool windowExt = false;
    int orgX = 0, orgY = 0, extX = 0, extY = 0;
    size_t records = 0;
    bool ok = false;

    WmfFrame effectiveFrame() const
    {
        WmfFrame f = frame;
        if (windowExt) {
            f.left = windowOrg ? orgX : 0;
            f.top = windowOrg ? orgY : 0;
            f.right = f.left + extX;
            f.bottom = f.top + extY;
        }
        return f;
    }
};

Scan scanWindow(const std::string& bytes)
{
    Scan scan;
    scan.records = firstRecord(bytes, scan.frame);
    if (scan.records == 0)
        return scan;
    scan.ok = forEachRecord(bytes, scan.records, [&](uint16_t function, size_t p, size_t n) {
        if (function == kMetaSetWindowOrg && n >= 4) {
            scan.windowOrg = true;
            scan.orgY = s16(bytes, p);
            scan.orgX = s16(bytes, p + 2);
        } else if (function == kMetaSetWindowExt && n >= 4) {
            scan.windowExt = true;
            scan.extY = s16(bytes, p);
            scan.extX = s16(bytes, p + 2);
        }
        return true;
    });
    return scan;
}

} // namespace

bool LooksLikeWmf(const std::string& bytes)
{
    WmfFrame frame;
    return firstRecord(bytes, frame) != 0;
}

std::optional<WmfFrame> ReadWmfFrame(const std::string& bytes)
{
    const Scan scan = scanWindow(bytes);
    if (!scan.ok)
        return std::nullopt;
    return scan.effectiveFrame();
}

std::optional<WmfBitmapRecord> FindFrameBitmap(const std::string& bytes)
{
    const Scan scan = scanWindow(bytes);
    if (!scan.ok)
        return std::nullopt;
    const WmfFrame frame = scan.effectiveFrame();
    std::optional<WmfBitmapRecord> found;
    forEachRecord(bytes, scan.records, [&](uint16_t function, size_t p, size_t n) {
        int dstX = 0, dstY = 0, dstW = 0, dstH = 0;
        size_t dib = 0;
        WmfBitmapRecord rec;
        const bool withBitmap = n != static_cast<size_t>(function >> 8) * 2;
        if (function == kMetaStretchDib && n > 22) {
            if (u16(bytes, p + 4) != 0) // palette-index colours cannot be decoded on their own
                return true;
            rec.srcHeight = s16(bytes, p + 6);
            rec.srcWidth = s16(bytes, p + 8);
            rec.srcY = s16(bytes, p + 10);
            rec.srcX = s16(bytes, p + 12);
            dstH = s16(bytes, p + 14);
            dstW = s16(bytes, p + 16);
            dstY = s16(bytes, p + 18);
            dstX = s16(bytes, p + 20);
            dib = 22;
        } else if (function == kMetaDibStretchBlt && withBitmap && n > 20) {
            rec.srcHeight = s16(bytes, p + 4);
            rec.srcWidth = s16(bytes, p + 6);
            rec.srcY = s16(bytes, p + 8);
            rec.srcX = s16(bytes, p + 10);
            dstH = s16(bytes, p + 12);
            dstW = s16(bytes, p + 14);
            dstY = s16(bytes, p + 16);
            dstX = s16(bytes, p + 18);
            dib = 20;
        } else if (function == kMetaDibBitBlt && withBitmap && n > 16) {
            rec.srcY = s16(bytes, p + 4);
            rec.srcX = s16(bytes, p + 6);
            dstH = rec.srcHeight = s16(bytes, p + 8);
            dstW = rec.srcWidth = s16(bytes, p + 10);
            dstY = s16(bytes, p + 12);
            dstX = s16(bytes, p + 14);
            dib = 16;
        } else {
            return true;
        }
        if (u32(bytes, p) != kSrcCopy)
            return true;
        if (dstX != frame.left || dstY != frame.top || dstW != frame.right - frame.left ||
            dstH != frame.bottom - frame.top || dstW <= 0 || dstH <= 0)
            return true;
        rec.dib = bytes.substr(p + dib, n - dib);
        found = std::move(rec);
        return false;
    });
    return found;
}

namespace {

// Where the device-independent bitmap of a record begins within its parameters; 0 for records
// that carry none.
size_t dibOffset(uint16_t function)
{
    switch (function) {
    case kMetaStretchDib: return 22;      // raster operation, colour use, source and destination
    case kMetaDibStretchBlt: return 20;   // raster operation, source and destination
    case kMetaDibBitBlt: return 16;       // raster operation, source origin, destination
    case kMetaSetDibToDev: return 18;     // colour use, scan lines, source and destination
    case kMetaDibCreatePatternBrush: return 4; // style, colour use
    default: return 0;
    }
}

// The part of the bitmap a record draws: x, y, width, height; all 0 for a pattern brush, which
// takes the whole bitmap.
struct SourceRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool given = false;
};

SourceRect sourceOf(const std::string& bytes, uint16_t function, size_t p)
{
    SourceRect r;
    r.given = true;
    switch (function) {
    case kMetaStretchDib:
        r.height = s16(bytes, p + 6), r.width = s16(bytes, p + 8), r.y = s16(bytes, p + 10), r.x = s16(bytes, p + 12);
        break;
    case kMetaDibStretchBlt:
        r.height = s16(bytes, p + 4), r.width = s16(bytes, p + 6), r.y = s16(bytes, p + 8), r.x = s16(bytes, p + 10);
        break;
    case kMetaDibBitBlt:
        r.y = s16(bytes, p + 4), r.x = s16(bytes, p + 6), r.height = s16(bytes, p + 8), r.width = s16(bytes, p + 10);
        break;
    case kMetaSetDibToDev:
        r.y = s16(bytes, p + 6), r.x = s16(bytes, p + 8), r.height = s16(bytes, p + 10), r.width = s16(bytes, p + 12);
        break;
    default:
        r.given = false;
    }
    return r;
}

std::string bitmapProblem(const std::string& bytes, size_t p, size_t n, const SourceRect& source, long long maxPixels,
                          long long& budget)
{
    const uint32_t headerSize = u32(bytes, p);
    long long width = 0, height = 0;
    unsigned bitCount = 0, compression = 0;
    if (headerSize == 12) {
        width = u16(bytes, p + 4);
        height = u16(bytes, p + 6);
        bitCount = u16(bytes, p + 10);
    } else if (headerSize >= 40 && n >= 40) {
        width = static_cast<int32_t>(u32(bytes, p + 4));
        height = static_cast<int32_t>(u32(bytes, p + 8));
        bitCount = u16(bytes, p + 14);
        compression = u32(bytes, p + 16);
    } else {
        return "a bitmap record has a damaged header";
    }
    if (height < 0)
        height = -height;
    if (width <= 0 || height <= 0)
        return "a bitmap record has no size";
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return "a bitmap record has an unknown bit depth";
    // Plain bits, run lengths of 8 or 4 bits, or bit fields of 16 or 32: what a bitmap in a
    // metafile can hold.
    const bool knownCompression = compression == 0 || (compression == 1 && bitCount == 8) ||
                                  (compression == 2 && bitCount == 4) ||
                                  (compression == 3 && (bitCount == 16 || bitCount == 32));
    if (!knownCompression)
        return "a bitmap record has an unknown compression";
    const long long pixels = width * height;
    budget -= pixels;
    if (pixels > maxPixels || budget < 0)
        return "a bitmap record declares " + std::to_string(width) + "x" + std::to_string(height) +
               " pixels, more than a picture may have";
    // A part reaching outside the bitmap makes the drawing library size its copy from a negative
    // remainder.
    if (source.given && (source.x < 0 || source.y < 0 || source.width < 0 || source.height < 0 ||
                         source.x + source.width > width || source.y + source.height > height))
        return "a bitmap record draws outside its bitmap";
    if (compression == 0 || compression == 3) {
        long long colours = headerSize >= 40 ? u32(bytes, p + 32) : 0;
        if (colours == 0 && bitCount <= 8)
            colours = 1LL << bitCount;
        const long long tableBytes = colours * (headerSize == 12 ? 3 : 4) + (compression == 3 && headerSize == 40 ? 12 : 0);
        const long long stride = (width * bitCount + 31) / 32 * 4;
        if (headerSize + tableBytes + stride * height > static_cast<long long>(n))
            return "a bitmap record is cut short";
    }
    return {};
}

} // namespace

std::string WmfDrawingProblem(const std::string& bytes, long long maxPixels)
{
    WmfFrame frame;
    const size_t first = firstRecord(bytes, frame);
    if (first == 0)
        return {};
    // The header's largest record, in 16-bit words, sizes the buffer every record is read into.
    const uint64_t largestRecord = u32(bytes, first - kHeaderSize + 12);
    if (largestRecord * 2 > bytes.size())
        return "the header declares a record larger than the file";
    // Every bitmap of the file together may hold a few pictures' worth, not more.
    long long budget = 4 * maxPixels;
    // Records as the drawing library plays them: it ends at a closing record of three words only,
    // and plays on past a record of function 0 and any other size, so every record up to the
    // data's end is looked at.
    for (size_t at = first; at + 6 <= bytes.size();) {
        const uint64_t words = u32(bytes, at);
        const uint16_t function = u16(bytes, at + 4);
        if (function == kMetaEof && words == 3)
            break;
        if (words < 3 || at + words * 2 > bytes.size())
            break; // the library stops at a record it cannot hold
        const size_t p = at + 6, n = static_cast<size_t>(words * 2 - 6);
        // A blit of the size the format gives its form without a bitmap paints a pattern; any
        // other bitmap record holds its bitmap's header, which the drawing library reads whole even
        // where the record ends first (it then reads what an earlier record left in its buffer).
        const size_t dib = dibOffset(function);
        const bool withoutBitmap = (function == kMetaDibBitBlt || function == kMetaDibStretchBlt) &&
                                   words == static_cast<uint64_t>(function >> 8) + 3;
        if (dib != 0 && !withoutBitmap) {
            if (n < dib + 12)
                return "a bitmap record is cut short";
            std::string problem = bitmapProblem(bytes, p + dib, n - dib, sourceOf(bytes, function, p), maxPixels, budget);
            if (!problem.empty())
                return problem;
        }
        at += static_cast<size_t>(words * 2);
    }
    return {};
}

void WmfFramePixels(const WmfFrame& frame, double dpi, int& width, int& height)
{
    width = height = 0;
    if (frame.unitsPerInch <= 0)
        return;
    const double scale = dpi / frame.unitsPerInch;
    width = static_cast<int>(roundHalfEven(std::abs(frame.right - frame.left) * scale));
    height = static_cast<int>(roundHalfEven(std::abs(frame.bottom - frame.top) * scale));
}

} // namespace tintara

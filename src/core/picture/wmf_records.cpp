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

#include "core/picture/picture_filters.h"

#include "core/picture/colour_table_lookup.h"
#include "core/base/numbers.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tintara {

namespace {

// Columns are handled in strips, and inside a strip row by row, so that memory is read in
// order; progress is still reported column by column.
constexpr int kStripColumns = 256;

// One pixel's share of an error: blue, green, red and a place that stays 0.
struct alignas(8) Share {
    std::array<int16_t, 4> c{};
};

// A table colour as its three bytes (and a 0) and as four 16-bit numbers.
struct TableColour {
    std::array<uint8_t, 4> bytes{};
    alignas(8) std::array<int16_t, 4> wide{};
};

inline int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

bool fits(const PixelBuffer& source, const PixelBuffer& destination)
{
    return !source.IsEmpty() && source.Width() == destination.Width() && source.Height() == destination.Height();
}

void reportColumns(ProgressSink* owner, int x0, int x1, int n)
{
    if (!owner)
        return;
    for (int x = x0; x < x1; ++x) {
        const double value = 3.0 * x / (n + 30) * 100;
        owner->setProgressValue(value);
        owner->setProgressText(ProgressText(roundHalfEven(value)));
    }
}

void reportEnd(ProgressSink* owner)
{
    if (!owner)
        return;
    owner->setProgressValue(100);
    owner->setProgressText(ProgressText(100));
}

// The colour of every table index, blue, green, red; index 0 (no nearest entry) is black, as the
// table's components outside it are.
std::vector<TableColour> coloursOf(const ColourTable& palette)
{
    std::vector<TableColour> colours(static_cast<size_t>(palette.Count()) + 1);
    for (int k = 0; k <= palette.Count(); ++k) {
        TableColour& c = colours[static_cast<size_t>(k)];
        c.bytes = {static_cast<uint8_t>(palette.Blue(k)), static_cast<uint8_t>(palette.Green(k)),
                   static_cast<uint8_t>(palette.Red(k)), 0};
        for (size_t i = 0; i < 4; ++i)
            c.wide[i] = c.bytes[i];
    }
    return colours;
}

// How many rows a strip walks at once. A pixel waits for the error of its left neighbour and of
// the pixel below it; with each row one pixel behind the row below, the pixels of one step wait
// for nothing of each other, and the processor works on them side by side.
constexpr int kBandRows = 4;

// The pixel colour after the shares, its table colour, and the shares it passes on.
#if defined(__SSE2__)
// The share into the right neighbour stays in a register. The pixel is read as four bytes, the
// fourth masked off: every pixel handled here but the one of a picture one pixel wide has a pixel
// after it in its row, and that one has a byte of padding.
using Carry = __m128i;
inline Carry loadCarry(const Share& s) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.c.data())); }
inline void storeCarry(Share& s, Carry c) { _mm_storel_epi64(reinterpret_cast<__m128i*>(s.c.data()), c); }

template <typename Lookup>
inline void diffusePixel(const Lookup& lookup, const TableColour* colours, const uint8_t* p, uint8_t* q, Carry& left,
                         Share& below)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_setr_epi16(255, 255, 255, 0, 0, 0, 0, 0);
    uint32_t bytes;
    std::memcpy(&bytes, p, 4);
    __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes & 0xFFFFFFu)), zero);
    v = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(v, left), zero), top);
    v = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(v, loadCarry(below)), zero), top);
    const uint32_t packed = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, zero)));
    const TableColour& c = colours[lookup.ClosestIndex(static_cast<int>(packed >> 16), static_cast<int>((packed >> 8) & 255),
                                                       static_cast<int>(packed & 255))];
    std::memcpy(q, c.bytes.data(), 3);
    const __m128i e = _mm_sub_epi16(v, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c.wide.data())));
    // An error of 3 or less in all goes nowhere.
    const __m128i size = _mm_sad_epu8(_mm_max_epi16(e, _mm_sub_epi16(zero, e)), zero);
    const __m128i keep = _mm_cmpgt_epi16(_mm_shufflelo_epi16(size, 0), _mm_set1_epi16(3));
    // e * 7 / 16 and e / 4, the quotients truncated toward zero.
    const __m128i seven = _mm_mullo_epi16(e, _mm_set1_epi16(7));
    const __m128i toRight = _mm_srai_epi16(_mm_add_epi16(seven, _mm_and_si128(_mm_srai_epi16(seven, 15), _mm_set1_epi16(15))), 4);
    const __m128i upward = _mm_srai_epi16(_mm_add_epi16(e, _mm_and_si128(_mm_srai_epi16(e, 15), _mm_set1_epi16(3))), 2);
    left = _mm_and_si128(toRight, keep);
    storeCarry(below, _mm_and_si128(upward, keep));
}
#else
using Carry = Share;
inline Carry loadCarry(const Share& s) { return s; }
inline void storeCarry(Share& s, Carry c) { s = c; }

template <typename Lookup>
inline void diffusePixel(const Lookup& lookup, const TableColour* colours, const uint8_t* p, uint8_t* q, Carry& left,
                         Share& below)
{
    int v[3];
    for (size_t i = 0; i < 3; ++i)
        v[i] = clamp255(clamp255(p[i] + left.c[i]) + below.c[i]);
    const TableColour& c = colours[lookup.ClosestIndex(v[2], v[1], v[0])];
    std::memcpy(q, c.bytes.data(), 3);
    int e[3];
    for (size_t i = 0; i < 3; ++i)
        e[i] = v[i] - c.bytes[i];
    // An error of 3 or less in all goes nowhere.
    const bool keep = std::abs(e[0]) + std::abs(e[1]) + std::abs(e[2]) > 3;
    for (size_t i = 0; i < 3; ++i) {
        left.c[i] = static_cast<int16_t>(keep ? e[i] * 7 / 16 : 0);
        below.c[i] = static_cast<int16_t>(keep ? e[i] / 4 : 0);
    }
}
#endif

// Where the errors go: a pixel's error reaches its right neighbour and the pixel above it, but
// only pixels of the inner columns 1 .. width - 2 receive any, so the first and last columns
// are done apart with their own colours (the first one passing its error to the right). A pixel
// first gets its left neighbour's share, then the one from below, each sum clamped. The share
// from below waits in fromBelow (one per column of the strip) until the row above comes to its
// column; the share into the strip's first column, from the strip before, waits in fromLeft
// (one per row). src and dst may be the same: a pixel is read only before it is written.
template <typename Lookup>
void diffuseStrip(const Lookup& lookup, const TableColour* colours, const uint8_t* src, uint8_t* dst,
                  int stride, int width, int height, int x0, int x1, Share* fromBelow, Share* fromLeft)
{
    const auto srcRow = [&](int y) { return src + static_cast<size_t>(y) * stride; };
    const auto dstRow = [&](int y) { return dst + static_cast<size_t>(y) * stride; };
    int begin = x0;
    if (x0 == 0) {
        for (int y = 0; y < height; ++y) {
            Carry left = loadCarry(fromLeft[y]);
            Share none;
            diffusePixel(lookup, colours, srcRow(y), dstRow(y), left, none);
            storeCarry(fromLeft[y], left);
        }
        begin = 1;
    }
    const int end = std::min(x1, width - 1);
    int y = 0;
    if (end - begin >= kBandRows)
        for (; y + kBandRows <= height; y += kBandRows) {
            const uint8_t* const p = srcRow(y);
            uint8_t* const q = dstRow(y);
            Carry left[kBandRows];
            for (int k = 0; k < kBandRows; ++k)
                left[k] = loadCarry(fromLeft[y + k]);
            const auto pixel = [&](int k, int x) {
                const size_t at = static_cast<size_t>(k) * stride + 3 * static_cast<size_t>(x);
                diffusePixel(lookup, colours, p + at, q + at, left[k], fromBelow[x - x0]);
            };
            // Row k does column s - k at step s: first the rows start one by one, then all go
            // along together, then they finish one by one.
            for (int s = begin; s < begin + kBandRows - 1; ++s)
                for (int k = 0; k <= s - begin; ++k)
                    pixel(k, s - k);
            for (int s = begin + kBandRows - 1; s < end; ++s)
                [&]<size_t... K>(std::index_sequence<K...>) {
                    (pixel(static_cast<int>(K), s - static_cast<int>(K)), ...);
                }(std::make_index_sequence<kBandRows>{});
            for (int s = end; s < end + kBandRows - 1; ++s)
                for (int k = s - end + 1; k < kBandRows; ++k)
                    pixel(k, s - k);
            for (int k = 0; k < kBandRows; ++k)
                storeCarry(fromLeft[y + k], left[k]);
        }
    for (; y < height; ++y) {
        Carry left = loadCarry(fromLeft[y]);
        for (int x = begin; x < end; ++x)
            diffusePixel(lookup, colours, srcRow(y) + 3 * x, dstRow(y) + 3 * x, left, fromBelow[x - x0]);
        storeCarry(fromLeft[y], left);
    }
    if (x1 == width && width > 1)
        for (int y = 0; y < height; ++y) {
            const uint8_t* last = srcRow(y) + 3 * (width - 1);
            const TableColour& c = colours[lookup.ClosestIndex(last[2], last[1], last[0])];
            std::memcpy(dstRow(y) + 3 * (width - 1), c.bytes.data(), 3);
        }
}

template <typename Lookup>
void nearestStrip(const Lookup& lookup, const TableColour* colours, const uint8_t* src, uint8_t* dst,
                  int stride, int height, int x0, int x1)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = src + static_cast<size_t>(y) * stride + 3 * x0;
        uint8_t* q = dst + static_cast<size_t>(y) * stride + 3 * x0;
        for (int x = x0; x < x1; ++x, p += 3, q += 3)
            std::memcpy(q, colours[lookup.ClosestIndex(p[2], p[1], p[0])].bytes.data(), 3);
    }
}

// Writes the table colours into dst (which may be src); the caller sees to the padding.
template <typename Lookup>
void applyWith(const Lookup& lookup, const ColourTable& palette, const uint8_t* src, uint8_t* dst, int width, int height,
               int stride, bool diffuse, ProgressSink* owner)
{
    const auto colours = coloursOf(palette);
    std::vector<Share> fromBelow(static_cast<size_t>(kStripColumns));
    std::vector<Share> fromLeft(diffuse ? static_cast<size_t>(height) : 0);
    for (int x0 = 0; x0 < width; x0 += kStripColumns) {
        const int x1 = std::min(width, x0 + kStripColumns);
        if (diffuse) {
            std::fill(fromBelow.begin(), fromBelow.end(), Share{});
            diffuseStrip(lookup, colours.data(), src, dst, stride, width, height, x0, x1, fromBelow.data(),
                         fromLeft.data());
        } else {
            nearestStrip(lookup, colours.data(), src, dst, stride, height, x0, x1);
        }
        reportColumns(owner, x0, x1, 3 * (width - 1));
    }
    reportEnd(owner);
}

void applyPalette(const ColourTable& palette, const uint8_t* src, uint8_t* dst, int width, int height, int stride,
                  bool diffuse, ProgressSink* owner)
{
    if (palette.Count() <= SmallPaletteLookup::kMaxEntries) {
        // About 25 KB of tables: on the heap, not on the stack.
        const auto lookup = std::make_unique<SmallPaletteLookup>(palette);
        applyWith(*lookup, palette, src, dst, width, height, stride, diffuse, owner);
    } else {
        applyWith(PaletteLookup(palette), palette, src, dst, width, height, stride, diffuse, owner);
    }
}

} // namespace

void PictureFilters::ApplyPalette(PixelBuffer& source, PixelBuffer& destination, const ColourTable& palette,
                                    bool diffuse, ProgressSink* owner)
{
    if (!fits(source, destination))
        return;
    const int stride = source.BytesPerScanLine();
    applyPalette(palette, source.Bits(), destination.Bits(), source.Width(),
                 source.Height(), stride, diffuse, owner);
    std::memcpy(source.Bits(), destination.Bits(),
                static_cast<size_t>(stride) * static_cast<size_t>(source.Height()));
}

void PictureFilters::ReducePalette(PixelBuffer& buffer, const ColourTable& palette, bool diffuse, ProgressSink* owner)
{
    if (buffer.IsEmpty())
        return;
    const int width = buffer.Width(), height = buffer.Height(), stride = buffer.BytesPerScanLine();
    applyPalette(palette, buffer.Bits(), buffer.Bits(), width, height, stride, diffuse,
                 owner);
    // The padding a new buffer would have brought along.
    for (int y = 0; y < height; ++y)
        std::memset(buffer.StorageRow(y) + 3 * width, 0, static_cast<size_t>(stride - 3 * width));
}

void PictureFilters::ApplyPalettePlain(PixelBuffer& source, PixelBuffer& destination, const ColourTable& palette,
                                         bool diffuse, ProgressSink* owner)
{
    if (!fits(source, destination))
        return;
    const int width = source.Width();
    const int height = source.Height();
    const int stride = source.BytesPerScanLine();
    const int n = 3 * (width - 1); // byte offset of the last column
    const auto addShare = [](uint8_t* channel, int error, int parts) {
        *channel = static_cast<uint8_t>(clampChannel(*channel + intDiv(error * parts, 16)));
    };
    for (int x = 0; x < width; ++x) {
        const int offset = 3 * x;
        for (int y = 0; y < height; ++y) {
            uint8_t* p = source.StorageRow(y) + offset;
            uint8_t* q = destination.StorageRow(y) + offset;
            const int k = palette.ClosestIndex(p[2], p[1], p[0]);
            q[0] = static_cast<uint8_t>(palette.Blue(k));
            q[1] = static_cast<uint8_t>(palette.Green(k));
            q[2] = static_cast<uint8_t>(palette.Red(k));
            if (!diffuse)
                continue;
            const int e[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
            if (std::abs(e[0]) + std::abs(e[1]) + std::abs(e[2]) <= 3)
                continue;
            for (int c = 0; c < 3; ++c) {
                if (offset < n - 3)
                    addShare(p + 3 + c, e[c], 7);
                if (y < height - 1) {
                    // The three pixels above, the diagonal ones with no weight; a pixel at byte
                    // offset 0 or n or beyond is left out.
                    const int weights[3] = {0, 4, 0};
                    for (int d = -1; d <= 1; ++d) {
                        const int at = offset + 3 * d;
                        if (at > 0 && at < n)
                            addShare(p + stride + 3 * d + c, e[c], weights[d + 1]);
                    }
                }
            }
        }
        reportColumns(owner, x, x + 1, n);
    }
    reportEnd(owner);
    std::memcpy(source.Bits(), destination.Bits(),
                static_cast<size_t>(stride) * static_cast<size_t>(height));
}

} // namespace tintara

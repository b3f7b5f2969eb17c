#include "core/picture/brightness_contrast.h"

#include "core/picture/pixel_buffer.h"
#include "core/base/numbers.h"

#include <array>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TINTARA_TABLE_AVX2 1
#endif

namespace tintara {

namespace {

using ByteMap = std::array<uint8_t, 256>;

bool fits(const PixelBuffer& source, const PixelBuffer& destination)
{
    return !source.IsEmpty() && source.Width() == destination.Width() && source.Height() == destination.Height();
}

// Every channel byte maps the same way, so the mapping is worked out once per value.
ByteMap mapOf(double contrast, int32_t brightness)
{
    ByteMap map{};
    for (int v = 0; v < 256; ++v) {
        double t = (v - 128) * contrast + 128 + brightness;
        if (t > 255)
            t = 255;
        if (t < 0)
            t = 0;
        map[static_cast<size_t>(v)] = static_cast<uint8_t>(roundHalfEven(t));
    }
    return map;
}

// Whole groups of three bytes along the stride: padding of three bytes is treated like a pixel,
// which nobody sees.
int groupBytes(const PixelBuffer& source) { return source.BytesPerScanLine() / 3 * 3; }

// Eight bytes are read and written as one word: the table look-ups then are the only memory
// accesses per byte.
void mapBytes(const ByteMap& map, const uint8_t* from, uint8_t* to, int from0, int n)
{
    int i = from0;
    for (; i + 8 <= n; i += 8) {
        uint64_t in;
        std::memcpy(&in, from + i, 8);
        uint64_t out = 0;
        for (int k = 0; k < 8; ++k)
            out |= static_cast<uint64_t>(map[(in >> (8 * k)) & 255]) << (8 * k);
        std::memcpy(to + i, &out, 8);
    }
    for (; i < n; ++i)
        to[i] = map[from[i]];
}

#ifdef TINTARA_TABLE_AVX2
// Thirty-two bytes at a time: the table as sixteen rows of sixteen, each looked up by the low
// four bits with a byte shuffle; a byte whose high four bits name another row is pushed to 128
// or above, which the shuffle turns into 0. Returns how many bytes it did.
__attribute__((target("avx2"))) int mapBytesAvx2(const ByteMap& map, const uint8_t* from, uint8_t* to, int n)
{
    __m256i rows[16];
    for (int k = 0; k < 16; ++k)
        rows[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(map.data() + 16 * k)));
    const __m256i push = _mm256_set1_epi8(0x70);
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        __m256i out = _mm256_setzero_si256();
        for (int k = 0; k < 16; ++k) {
            const __m256i index = _mm256_adds_epu8(_mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(k << 4))), push);
            out = _mm256_or_si256(out, _mm256_shuffle_epi8(rows[k], index));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), out);
    }
    return i;
}

#define TINTARA_TABLE_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi2")))

// Sixty-four bytes mapped with two 128-entry byte permutes, one per half of the table, the high
// bit choosing between them.
TINTARA_TABLE_VBMI __attribute__((always_inline)) inline __m512i mapped(const __m512i* table, __m512i v)
{
    const __m512i low = _mm512_permutex2var_epi8(table[0], v, table[1]);
    const __m512i high = _mm512_permutex2var_epi8(table[2], v, table[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

// The whole row, its end through masked loads and stores.
TINTARA_TABLE_VBMI void mapBytesVbmi(const ByteMap& map, const uint8_t* from, uint8_t* to, int n)
{
    __m512i table[4];
    for (int k = 0; k < 4; ++k)
        table[k] = _mm512_loadu_si512(map.data() + 64 * k);
    int i = 0;
    for (; i + 64 <= n; i += 64)
        _mm512_storeu_si512(to + i, mapped(table, _mm512_loadu_si512(from + i)));
    if (i < n) {
        const __mmask64 rest = _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(n - i));
        _mm512_mask_storeu_epi8(to + i, rest, mapped(table, _mm512_maskz_loadu_epi8(rest, from + i)));
    }
}
#endif

} // namespace

std::array<uint8_t, 256> BrightnessContrastFilter::ChannelMap() const { return mapOf(contrast_, brightness_); }

void BrightnessContrastFilter::AdjustPlain(const PixelBuffer& source, PixelBuffer& destination) const
{
    if (!fits(source, destination))
        return;
    const ByteMap map = mapOf(contrast_, brightness_);
    const int n = groupBytes(source);
    for (int row = 0; row < source.Height(); ++row) {
        const uint8_t* from = source.StorageRow(row);
        uint8_t* to = destination.StorageRow(row);
        for (int i = 0; i < n; ++i)
            to[i] = map[from[i]];
    }
}

void BrightnessContrastFilter::Adjust(const PixelBuffer& source, PixelBuffer& destination) const
{
    if (!fits(source, destination))
        return;
#ifdef TINTARA_TABLE_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool vbmi = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
                             __builtin_cpu_supports("bmi2");
#endif
    const ByteMap map = mapOf(contrast_, brightness_);
    const int n = groupBytes(source);
    for (int row = 0; row < source.Height(); ++row) {
        const uint8_t* from = source.StorageRow(row);
        uint8_t* to = destination.StorageRow(row);
        int done = 0;
#ifdef TINTARA_TABLE_AVX2
        if (vbmi) {
            mapBytesVbmi(map, from, to, n);
            continue;
        }
        if (avx2)
            done = mapBytesAvx2(map, from, to, n);
#endif
        mapBytes(map, from, to, done, n);
    }
}

} // namespace tintara

#include "core/picture/picture_filters.h"

#include "core/picture/filter_kernels.h"
#include "core/picture/picture_error.h"
#include "core/base/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tintara {

const std::string PictureFilters::kErrorSource = "tintara.cImageProcess";

namespace {

// Columns are filtered in strips so that progress can be shown column by column while the rows
// of a strip are walked in memory order.
constexpr int kStripColumns = 128;

bool sameSize(const PixelBuffer& a, const PixelBuffer& b)
{
    return !a.IsEmpty() && a.Width() == b.Width() && a.Height() == b.Height();
}

void copyBytes(const PixelBuffer& from, PixelBuffer& to)
{
    std::memcpy(to.Bits(), from.Bits(),
                static_cast<size_t>(from.BytesPerScanLine()) * static_cast<size_t>(from.Height()));
}

void showFilterProgress(ProgressSink* owner, double value)
{
    if (!owner)
        return;
    owner->setProgressValue(value);
    owner->setProgressText(ProgressText(static_cast<long long>(std::floor(value)), kFilterProgressSpaces));
}

void finishFilter(ProgressSink* owner)
{
    if (!owner)
        return;
    owner->setProgressValue(100);
    owner->waitSeconds(1);
    owner->setProgressValue(0);
    owner->setProgressText(IdleProgressText());
}

// Copies every byte of from into to except the rectangle of columns x0 <= x < x1 of rows
// y0 <= y < y1, which the filter writes.
void copyAround(const PixelBuffer& from, PixelBuffer& to, int x0, int x1, int y0, int y1)
{
    if (x1 <= x0 || y1 <= y0) {
        copyBytes(from, to);
        return;
    }
    const size_t stride = static_cast<size_t>(from.BytesPerScanLine());
    for (int y = 0; y < from.Height(); ++y) {
        const uint8_t* source = from.StorageRow(y);
        uint8_t* target = to.StorageRow(y);
        if (y < y0 || y >= y1) {
            std::memcpy(target, source, stride);
            continue;
        }
        std::memcpy(target, source, static_cast<size_t>(3 * x0));
        std::memcpy(target + 3 * x1, source + 3 * x1, stride - static_cast<size_t>(3 * x1));
    }
}

// Runs filterColumns over columns first..last in strips, reporting progress after each column.
// Without a window to report to, one strip spans the picture: rows are then walked whole.
template <typename Filter, typename Value>
void byColumns(int first, int last, ProgressSink* owner, Filter filterColumns, Value progressOf)
{
    const int strip = owner ? kStripColumns : std::max(1, last - first + 1);
    for (int x0 = first; x0 <= last; x0 += strip) {
        const int x1 = std::min(last + 1, x0 + strip);
        filterColumns(x0, x1);
        for (int x = x0; x < x1; ++x)
            showFilterProgress(owner, progressOf(x));
    }
    finishFilter(owner);
}

} // namespace

PictureFilters::PictureFilters() = default;

void PictureFilters::FilterType(int32_t type)
{
    if (type < 1 || type > 17)
        throw ImagingError(kErrInvalidType, "Invalid filter types.", kErrorSource);
    filterType_ = type;
    BuildFilterKernel();
}

void PictureFilters::FilterArraySize(int32_t size)
{
    if (size % 2 == 0)
        throw ImagingError(kErrEvenSize, "Size must be an odd number", kErrorSource);
    if (static_cast<uint32_t>(size) > 9u)
        throw ImagingError(kErrInvalidType, "Invalid size.  Size should be an odd number from 3 to 9", kErrorSource);
    size_ = size;
    kernel_.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
}

int32_t PictureFilters::Kernel(int dx, int dy) const
{
    const int r = half();
    if (dx < -r || dx > r || dy < -r || dy > r || kernel_.empty())
        return 0;
    return kernel_[static_cast<size_t>((dy + r) * size_ + dx + r)];
}

void PictureFilters::BuildFilterKernel()
{
    weight_ = 0;
    switch (filterType_) {
    case kBlur:
    case kMinimum:
    case kMaximum:
    case 15:
    case 16:
    case 17:
        FilterArraySize(3);
        std::fill(kernel_.begin(), kernel_.end(), 1);
        break;
    case kBlurMore:
        FilterArraySize(5);
        std::fill(kernel_.begin(), kernel_.end(), 1);
        break;
    case kSharpen:
    case kSharpenMore: {
        FilterArraySize(3);
        const int corner = filterType_ == kSharpen ? -1 : 0;
        at(-1, -1) = at(1, -1) = at(-1, 1) = at(1, 1) = corner;
        at(0, -1) = at(-1, 0) = at(1, 0) = at(0, 1) = -1;
        at(0, 0) = filterType_ == kSharpen ? 15 : 5;
        break;
    }
    default:
        break; // the other types keep whatever kernel is set
    }
    weight_ = std::accumulate(kernel_.begin(), kernel_.end(), 0);
}

void PictureFilters::ProcessImage(PixelBuffer& image, PixelBuffer& work, ProgressSink* owner)
{
    const bool convolution = filterType_ == kBlur || filterType_ == kBlurMore || filterType_ == kSharpen ||
                             filterType_ == kSharpenMore;
    const bool rank = filterType_ == kMinimum || filterType_ == kMaximum;
    if ((!convolution && !rank) || !sameSize(image, work))
        return;
    // The filter writes the pixels at least r away from every edge (none when the kernel's
    // weight is 0); work takes the rest from image.
    const int r = rank ? 1 : half();
    const bool writes = rank || weight_ != 0;
    if (rank && !owner) {
        filters::RankIntoBoth(image, work, filterType_ == kMaximum);
        return;
    }
    if (owner || !writes) {
        if (writes)
            copyAround(image, work, r, image.Width() - r, r, image.Height() - r);
        else
            copyBytes(image, work);
        if (convolution)
            ConvolveImage(image, work, owner);
        else
            RankFilterImage(image, work, owner);
        copyBytes(work, image);
        return;
    }
    const int w = image.Width(), h = image.Height();
    if (w - r <= r || h - r <= r) {
        copyBytes(image, work);
        return;
    }
    // Without a window to report to, the rows go in bands, and each row of the result goes back
    // into image as soon as no later row reads it, while it is still in the cache. Work's edges
    // are copied band by band too, so that its rows are touched once, in order: a fresh buffer's
    // pages are then set up just before the filter writes them rather than in a pass of their own.
    constexpr int kBandRows = 32;
    const filters::ConvolutionKernel kernel{r, kernel_, weight_};
    const size_t stride = static_cast<size_t>(image.BytesPerScanLine());
    const size_t left = static_cast<size_t>(3 * r), right = static_cast<size_t>(3 * (w - r));
    for (int y = 0; y < r; ++y)
        std::memcpy(work.StorageRow(y), image.StorageRow(y), stride);
    int done = r; // image rows below this hold the result
    for (int y0 = r; y0 < h - r; y0 += kBandRows) {
        const int y1 = std::min(h - r, y0 + kBandRows);
        for (int y = y0; y < y1; ++y) {
            std::memcpy(work.StorageRow(y), image.StorageRow(y), left);
            std::memcpy(work.StorageRow(y) + right, image.StorageRow(y) + right, stride - right);
        }
        filters::ConvolveRows(image, work, kernel, r, w - r, y0, y1);
        const int free = y1 == h - r ? h - r : y1 - r;
        for (; done < free; ++done)
            std::memcpy(image.StorageRow(done), work.StorageRow(done), stride);
    }
    for (int y = h - r; y < h; ++y)
        std::memcpy(work.StorageRow(y), image.StorageRow(y), stride);
}

void PictureFilters::ConvolveImage(const PixelBuffer& image, PixelBuffer& work, ProgressSink* owner) const
{
    if (!sameSize(image, work))
        return;
    filters::ConvolutionKernel kernel{half(), kernel_, weight_};
    const int r = kernel.r;
    const int w = image.Width();
    byColumns(
        r, w - r - 1, owner, [&](int x0, int x1) { filters::ConvolveColumns(image, work, kernel, x0, x1); },
        [&](int x) {
            const int denominator = 3 * (w - r) - 3;
            return denominator == 0 ? 100.0 : (3.0 * x * 100) / denominator;
        });
}

void PictureFilters::RankFilterImage(const PixelBuffer& image, PixelBuffer& work, ProgressSink* owner) const
{
    if (!sameSize(image, work))
        return;
    const bool maximum = filterType_ == kMaximum;
    const int w = image.Width();
    byColumns(
        1, w - 2, owner, [&](int x0, int x1) { filters::RankColumns(image, work, maximum, x0, x1); },
        [&](int x) { return (3.0 * x * 100) / (3 * w - 6); });
}

void PictureFilters::GrayScalePlain(PixelBuffer& buffer)
{
    for (int row = 0; row < buffer.Height(); ++row) {
        uint8_t* p = buffer.StorageRow(row);
        for (int x = 0; x < buffer.Width(); ++x, p += 3) {
            // (222 R + 707 G + 71 B) / 1000 rounded, halves to even, in whole numbers.
            const int n = 222 * p[2] + 707 * p[1] + 71 * p[0];
            int g = n / 1000;
            const int rest = n % 1000;
            if (rest > 500 || (rest == 500 && g % 2 == 1))
                ++g;
            p[0] = p[1] = p[2] = static_cast<uint8_t>(g);
        }
    }
}

namespace {

// The grey value without a division or a branch: with t = n + 500 (at most 255500),
// t / 1000 = (t / 8) * 134218 / 2^24 for every such t, and a half is a t that 1000 divides, where
// an odd result goes one down.
inline uint32_t greyOf(uint32_t b, uint32_t g, uint32_t r)
{
    const uint32_t t = 222 * r + 707 * g + 71 * b + 500;
    uint32_t q = ((t >> 3) * 134218u) >> 24;
    q -= q & static_cast<uint32_t>(t == q * 1000);
    return q;
}

void greyPixels(uint8_t* p, int from, int to)
{
    for (int x = from; x < to; ++x) {
        uint8_t* px = p + 3 * x;
        const uint8_t g = static_cast<uint8_t>(greyOf(px[0], px[1], px[2]));
        px[0] = px[1] = px[2] = g;
    }
}

#if defined(__GNUC__) && defined(__x86_64__)
#define TINTARA_GREY_AVX2 1
// n + 500 of eight pixels (each 128-bit half takes four pixels, twelve bytes): blue and green
// spread into 16-bit pairs and red alone, and one multiply-add per pair gives the weighted sums.
__attribute__((target("avx2"), always_inline)) inline __m256i greySums(const uint8_t* at)
{
    const __m256i blueGreen = _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1, 0, -1, 1, -1, 3,
                                               -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
    const __m256i red = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 2, -1, -1, -1, 5,
                                         -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 12)), 1);
    return _mm256_add_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(v, blueGreen), _mm256_set1_epi32(71 | (707 << 16))),
                         _mm256_madd_epi16(_mm256_shuffle_epi8(v, red), _mm256_set1_epi32(222))),
        _mm256_set1_epi32(500));
}

// Sixteen, then eight pixels at a time. Returns how many pixels it did; it reads no byte beyond
// the row's pixels.
__attribute__((target("avx2"))) int greyPixelsAvx2(uint8_t* p, int w)
{
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1, 0, 0, 0, 4, 4, 4, 8,
                                            8, 8, 12, 12, 12, -1, -1, -1, -1);
    const __m256i multiplier = _mm256_set1_epi32(134218);
    const __m256i thousand = _mm256_set1_epi32(1000);
    const __m256i one = _mm256_set1_epi32(1);
    int x = 0;
    // Sixteen pixels at a time where the row has them: with t / 8 (at most 31937) packed into
    // 16 bits, t / 1000 = (t / 8) / 125 = ((t / 8) * 33555 / 2^16) / 2^6, and a half is a t with
    // no remainder by 8 whose t / 8 is 125 times the result.
    const __m256i spreadLow = _mm256_setr_epi8(0, 0, 0, 2, 2, 2, 4, 4, 4, 6, 6, 6, -1, -1, -1, -1, 0, 0, 0, 2, 2, 2, 4,
                                               4, 4, 6, 6, 6, -1, -1, -1, -1);
    const __m256i spreadHigh = _mm256_setr_epi8(8, 8, 8, 10, 10, 10, 12, 12, 12, 14, 14, 14, -1, -1, -1, -1, 8, 8, 8,
                                                10, 10, 10, 12, 12, 12, 14, 14, 14, -1, -1, -1, -1);
    const __m256i seven = _mm256_set1_epi32(7);
    const __m256i multiplier16 = _mm256_set1_epi16(static_cast<short>(33555));
    const __m256i hundredTwentyFive = _mm256_set1_epi16(125);
    const __m256i one16 = _mm256_set1_epi16(1);
    for (; 3 * x + 52 <= 3 * w; x += 16) {
        uint8_t* at = p + 3 * x;
        // a: pixels 0-3 and 4-7 in the two halves, b: pixels 8-11 and 12-15; packed, each half
        // holds four pixels of a then four of b.
        const __m256i ta = greySums(at), tb = greySums(at + 24);
        const __m256i eighths = _mm256_packus_epi32(_mm256_srli_epi32(ta, 3), _mm256_srli_epi32(tb, 3));
        __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(eighths, multiplier16), 6);
        const __m256i whole = _mm256_cmpeq_epi16(
            _mm256_packus_epi32(_mm256_and_si256(ta, seven), _mm256_and_si256(tb, seven)), _mm256_setzero_si256());
        const __m256i tie = _mm256_and_si256(whole, _mm256_cmpeq_epi16(_mm256_mullo_epi16(q, hundredTwentyFive), eighths));
        q = _mm256_sub_epi16(q, _mm256_and_si256(tie, _mm256_and_si256(q, one16)));
        const __m256i low = _mm256_shuffle_epi8(q, spreadLow), high = _mm256_shuffle_epi8(q, spreadHigh);
        // Each store's four spare bytes are covered by the next; nothing past pixel 15 is written.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 12), _mm256_extracti128_si256(low, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 24), _mm256_castsi256_si128(high));
        const __m128i last = _mm256_extracti128_si256(high, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 36), last);
        const int32_t tail = _mm_extract_epi32(last, 2);
        std::memcpy(at + 44, &tail, 4);
    }
    for (; 3 * x + 28 <= 3 * w; x += 8) {
        uint8_t* at = p + 3 * x;
        const __m256i t = greySums(at);
        __m256i q = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(t, 3), multiplier), 24);
        const __m256i tie = _mm256_cmpeq_epi32(t, _mm256_mullo_epi32(q, thousand));
        q = _mm256_sub_epi32(q, _mm256_and_si256(tie, _mm256_and_si256(q, one)));
        // The first half's twelve bytes go out with four spare ones, which the second half's
        // bytes then cover; nothing past the eighth pixel is written.
        const __m256i out = _mm256_shuffle_epi8(q, spread);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(out));
        const __m128i upper = _mm256_extracti128_si256(out, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 12), upper);
        const int32_t last = _mm_extract_epi32(upper, 2);
        std::memcpy(at + 20, &last, 4);
    }
    return x;
}

#define TINTARA_GREY_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi2")))

// Byte indices for the 512-bit grey scale, worked out once.
struct GreyIndices {
    alignas(64) uint8_t blueGreen[64]; // pixel k's blue and green into 16-bit words 2k and 2k + 1
    alignas(64) uint8_t red[64];       // pixel k's red into word 2k
    alignas(64) uint8_t spread[128];   // each pixel's grey, from its 16-bit word, into its three bytes
    GreyIndices()
    {
        for (int k = 0; k < 16; ++k) {
            const uint8_t in[4] = {static_cast<uint8_t>(3 * k), 0, static_cast<uint8_t>(3 * k + 1), 0};
            for (int b = 0; b < 4; ++b) {
                blueGreen[4 * k + b] = in[b];
                red[4 * k + b] = static_cast<uint8_t>(b == 0 ? 3 * k + 2 : 0);
            }
        }
        // The packed words hold, in each 128-bit lane L, pixels 4L..4L+3 of the first sixteen and
        // then the same of the second sixteen.
        for (int b = 0; b < 96; ++b) {
            const int pixel = b / 3, half = pixel / 16, k = pixel % 16;
            const int word = 8 * (k / 4) + 4 * half + k % 4;
            spread[b] = static_cast<uint8_t>(2 * word);
        }
    }
};

// Sixteen pixels' n + 500 from the 48 bytes at the start of v.
TINTARA_GREY_VBMI __attribute__((always_inline)) inline __m512i greySums16(__m512i v, const GreyIndices& index)
{
    constexpr __mmask64 pairs = 0x5555555555555555ull;     // bytes 2k
    constexpr __mmask64 evenWords = 0x1111111111111111ull; // bytes 4k
    const __m512i blueGreen = _mm512_maskz_permutexvar_epi8(pairs, _mm512_load_si512(index.blueGreen), v);
    const __m512i red = _mm512_maskz_permutexvar_epi8(evenWords, _mm512_load_si512(index.red), v);
    return _mm512_add_epi32(_mm512_add_epi32(_mm512_madd_epi16(blueGreen, _mm512_set1_epi32(71 | (707 << 16))),
                                             _mm512_madd_epi16(red, _mm512_set1_epi32(222))),
                            _mm512_set1_epi32(500));
}

// Thirty-two pixels' greys from their sums, in the packed word order.
TINTARA_GREY_VBMI __attribute__((always_inline)) inline __m512i greyWords(__m512i ta, __m512i tb)
{
    const __m512i eighths =
        _mm512_packus_epi32(_mm512_maskz_srli_epi32(0xffff, ta, 3), _mm512_maskz_srli_epi32(0xffff, tb, 3));
    const __m512i q = _mm512_srli_epi16(_mm512_mulhi_epu16(eighths, _mm512_set1_epi16(static_cast<short>(33555))), 6);
    const __m512i seven = _mm512_set1_epi32(7);
    const __mmask32 whole = _mm512_testn_epi16_mask(
        _mm512_packus_epi32(_mm512_and_si512(ta, seven), _mm512_and_si512(tb, seven)), _mm512_set1_epi16(-1));
    const __mmask32 tie = whole & _mm512_cmpeq_epi16_mask(_mm512_mullo_epi16(q, _mm512_set1_epi16(125)), eighths);
    return _mm512_mask_sub_epi16(q, tie, q, _mm512_and_si512(q, _mm512_set1_epi16(1)));
}

inline __mmask64 firstBytes(int n)
{
    return n >= 64 ? ~__mmask64{0} : n <= 0 ? __mmask64{0} : (__mmask64{1} << n) - 1;
}

// Thirty-two pixels at a time, the same arithmetic as the 256-bit loop's sixteen. Whole loads and
// stores while the row has 16 bytes to spare beyond the 96 (the second load reads 112), then
// masked ones, so nothing beyond the row's pixels is read or written; the masked ones stay out of
// the main loop, since a load overlapping an earlier masked store waits for it to reach the cache.
// Shifts, permutes and extracts are in their zero-masked forms with every lane kept: GCC 12 warns
// about the undefined vector the plain forms start from.
TINTARA_GREY_VBMI void greyPixelsVbmi(uint8_t* p, int w)
{
    static const GreyIndices index;
    const __m512i spreadLow = _mm512_load_si512(index.spread), spreadHigh = _mm512_load_si512(index.spread + 64);
    constexpr __mmask64 all = ~__mmask64{0};
    int x = 0;
    for (; 3 * (w - x) >= 112; x += 32) {
        uint8_t* at = p + 3 * x;
        const __m512i q = greyWords(greySums16(_mm512_loadu_si512(at), index),
                                    greySums16(_mm512_loadu_si512(at + 48), index));
        _mm512_storeu_si512(at, _mm512_maskz_permutexvar_epi8(all, spreadLow, q));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 64),
                            _mm512_maskz_extracti64x4_epi64(0xf, _mm512_maskz_permutexvar_epi8(all, spreadHigh, q), 0));
    }
    for (; x < w; x += 32) {
        uint8_t* at = p + 3 * x;
        const int bytes = 3 * std::min(32, w - x);
        const __m512i q = greyWords(greySums16(_mm512_maskz_loadu_epi8(firstBytes(std::min(bytes, 48)), at), index),
                                    greySums16(_mm512_maskz_loadu_epi8(firstBytes(bytes - 48), at + 48), index));
        _mm512_mask_storeu_epi8(at, firstBytes(bytes), _mm512_maskz_permutexvar_epi8(all, spreadLow, q));
        _mm512_mask_storeu_epi8(at + 64, firstBytes(bytes - 64), _mm512_maskz_permutexvar_epi8(all, spreadHigh, q));
    }
}
#endif

} // namespace

void PictureFilters::GrayScale(PixelBuffer& buffer)
{
#ifdef TINTARA_GREY_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool vbmi = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
                             __builtin_cpu_supports("bmi2");
#endif
    const int w = buffer.Width();
    for (int row = 0; row < buffer.Height(); ++row) {
        uint8_t* p = buffer.StorageRow(row);
        int done = 0;
#ifdef TINTARA_GREY_AVX2
        if (vbmi) {
            greyPixelsVbmi(p, w);
            continue;
        }
        if (avx2)
            done = greyPixelsAvx2(p, w);
#endif
        greyPixels(p, done, w);
    }
}

void PictureFilters::SpreadChannel(PixelBuffer& buffer, int channel)
{
    for (int row = 0; row < buffer.Height(); ++row) {
        uint8_t* p = buffer.StorageRow(row);
        for (int x = 0; x < buffer.Width(); ++x, p += 3) {
            const uint8_t v = channel == 1 ? p[2] : channel == 2 ? p[1] : channel == 3 ? p[0] : 0;
            p[0] = p[1] = p[2] = v;
        }
    }
}

} // namespace tintara

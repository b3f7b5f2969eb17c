#include "core/picture/filter_kernels.h"

#include "core/base/numbers.h"

#include <algorithm>
#include <cstring>

namespace tintara::filters {

void ConvolveColumnsPlain(const PixelBuffer& image, PixelBuffer& work, const ConvolutionKernel& kernel, int x0, int x1)
{
    const int r = kernel.r;
    for (int x = x0; x < x1; ++x)
        for (int y = r; y < image.Height() - r; ++y)
            for (int c = 0; c < 3; ++c) {
                long long sum = 0;
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx)
                        sum += static_cast<long long>(kernel.at(dx, dy)) * image.StorageRow(y + dy)[3 * (x + dx) + c];
                work.StorageRow(y)[3 * x + c] = static_cast<uint8_t>(clampChannel(intDiv(sum, kernel.weight)));
            }
}

namespace {

// The loops below work in fixed blocks so that the compiler turns each block into vector
// instructions without a run-time check; the rest of a row is done one byte at a time.
constexpr int kBlock = 16;

void addWeighted(int32_t* __restrict sums, const uint8_t* __restrict src, int32_t weight, int n)
{
    int i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (int j = 0; j < kBlock; ++j)
            sums[i + j] += weight * src[i + j];
    for (; i < n; ++i)
        sums[i] += weight * src[i];
}

void addBytes(int32_t* __restrict sums, const uint8_t* __restrict src, int n)
{
    int i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (int j = 0; j < kBlock; ++j)
            sums[i + j] += src[i + j];
    for (; i < n; ++i)
        sums[i] += src[i];
}

void addSums(int32_t* __restrict sums, const int32_t* __restrict more, int n)
{
    int i = 0;
    for (; i + kBlock <= n; i += kBlock)
        for (int j = 0; j < kBlock; ++j)
            sums[i + j] += more[i + j];
    for (; i < n; ++i)
        sums[i] += more[i];
}

struct Tap {
    int dy;
    int offset; // bytes
    int32_t weight;
};

// Every possible sum of a kernel maps to one result byte; a table replaces the division.
struct ResultTable {
    int32_t lowest = 0;
    std::vector<uint8_t> bytes;
    ResultTable(const ConvolutionKernel& kernel)
    {
        int32_t highest = 0;
        for (int32_t w : kernel.weights)
            (w < 0 ? lowest : highest) += 255 * w;
        bytes.resize(static_cast<size_t>(highest - lowest) + 1);
        for (int32_t s = lowest; s <= highest; ++s)
            bytes[static_cast<size_t>(s - lowest)] = static_cast<uint8_t>(clampChannel(intDiv(s, kernel.weight)));
    }
    uint8_t operator()(int32_t sum) const { return bytes[static_cast<size_t>(sum - lowest)]; }
};

bool allOnes(const ConvolutionKernel& kernel)
{
    return std::all_of(kernel.weights.begin(), kernel.weights.end(), [](int32_t w) { return w == 1; });
}

// All-ones kernels are sums over a square: add the rows first, then along the row.
void boxColumns(const PixelBuffer& image, PixelBuffer& work, int r, const ResultTable& table, int x0, int x1, int y0,
                int y1)
{
    const int b0 = 3 * x0, b1 = 3 * x1;
    const int from = b0 - 3 * r, to = b1 + 3 * r;
    std::vector<int32_t> columnSums(static_cast<size_t>(to - from));
    int32_t* sums = columnSums.data() - from;
    std::vector<int32_t> rowSums(static_cast<size_t>(b1 - b0));
    for (int y = y0; y < y1; ++y) {
        std::fill(columnSums.begin(), columnSums.end(), 0);
        for (int dy = -r; dy <= r; ++dy)
            addBytes(sums + from, image.StorageRow(y + dy) + from, to - from);
        std::fill(rowSums.begin(), rowSums.end(), 0);
        for (int dx = -r; dx <= r; ++dx)
            addSums(rowSums.data(), sums + b0 + 3 * dx, b1 - b0);
        uint8_t* out = work.StorageRow(y) + b0;
        for (int i = 0; i < b1 - b0; ++i)
            out[i] = table(rowSums[static_cast<size_t>(i)]);
    }
}

// The kernels the program uses have small sums: every sum (and every partial sum on the way, as
// it lies between the sum of the negative and of the positive weights) fits 16 bits, and a
// positive sum divided by a positive weight is a multiplication keeping the high 16 bits and a
// shift. Sixteen-bit lanes hold twice as many pixels per vector instruction as the 32-bit sums.
struct ShortSums {
    bool usable = false;
    bool whole = false; // weight 1: the sum itself
    uint16_t multiplier = 0;
    int shift = 0;

    explicit ShortSums(const ConvolutionKernel& kernel)
    {
        int32_t lowest = 0, highest = 0;
        for (int32_t w : kernel.weights)
            (w < 0 ? lowest : highest) += 255 * w;
        if (kernel.weight <= 0 || lowest < -32768 || highest > 32767)
            return;
        const uint32_t w = static_cast<uint32_t>(kernel.weight);
        if (w == 1) {
            usable = whole = true;
            return;
        }
        for (int sh = 0; sh < 16; ++sh) {
            const uint64_t m = ((uint64_t{1} << (16 + sh)) + w - 1) / w;
            if (m > 65535)
                break;
            bool exact = true;
            for (uint32_t sum = 1; sum <= static_cast<uint32_t>(highest) && exact; ++sum)
                exact = ((sum * static_cast<uint32_t>(m)) >> (16 + sh)) == sum / w;
            if (exact) {
                usable = true;
                multiplier = static_cast<uint16_t>(m);
                shift = sh;
                return;
            }
        }
    }
};

inline uint8_t divided(int16_t s, uint16_t m, int shift)
{
    const uint16_t positive = static_cast<uint16_t>(s > 0 ? s : 0);
    const uint16_t q = static_cast<uint16_t>(static_cast<uint16_t>((static_cast<uint32_t>(positive) * m) >> 16) >> shift);
    return static_cast<uint8_t>(q < 255 ? q : 255);
}

inline uint8_t clamped(int16_t s) { return static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s); }

// One output row of a (2R + 1)^2 kernel of ones: sums down the columns, then along the row, with
// the weight a compile-time count so that each loop becomes straight vector code.
template <int R>
inline void boxRow(const uint8_t* const* rows, int16_t* __restrict columns, uint8_t* __restrict out, int from, int to,
                   int b0, int b1, uint16_t m, int shift)
{
    for (int i = from; i < to; ++i) {
        int16_t s = 0;
        for (int k = 0; k < 2 * R + 1; ++k)
            s = static_cast<int16_t>(s + rows[k][i]);
        columns[i] = s;
    }
    for (int i = b0; i < b1; ++i) {
        int16_t s = 0;
        for (int k = -R; k <= R; ++k)
            s = static_cast<int16_t>(s + columns[i + 3 * k]);
        out[i] = divided(s, m, shift);
    }
}

// One output row of a general (2R + 1)^2 kernel, every tap in one pass; a Cross kernel has
// weights only in the middle row and column, and the others are left out.
template <int R, bool Whole, bool Cross = false>
inline void tapRow(const uint8_t* const* rows, const int16_t* weights, uint8_t* __restrict out, int b0, int b1,
                   uint16_t m, int shift)
{
    constexpr int n = 2 * R + 1;
    int16_t w[n * n];
    for (int k = 0; k < n * n; ++k)
        w[k] = weights[k];
    for (int i = b0; i < b1; ++i) {
        int16_t s = 0;
        for (int dy = 0; dy < n; ++dy)
            for (int dx = 0; dx < n; ++dx)
                if (!Cross || dy == R || dx == R)
                    s = static_cast<int16_t>(s + w[dy * n + dx] * rows[dy][i + 3 * (dx - R)]);
        out[i] = Whole ? clamped(s) : divided(s, m, shift);
    }
}

// Where the compiler can, the row loops are built twice, for the baseline processor and with
// 256-bit vectors (some a third time, with 512-bit ones), and the processor picks at load time;
// sanitizer builds keep one version.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__) &&             \
    !defined(__SANITIZE_ADDRESS__)
#define TINTARA_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#define TINTARA_WIDEST_VECTORS __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define TINTARA_WIDE_VECTORS
#define TINTARA_WIDEST_VECTORS
#endif

TINTARA_WIDE_VECTORS void boxRow1(const uint8_t* const* rows, int16_t* columns, uint8_t* out, int from, int to, int b0,
                                  int b1, uint16_t m, int shift)
{
    boxRow<1>(rows, columns, out, from, to, b0, b1, m, shift);
}

TINTARA_WIDE_VECTORS void boxRow2(const uint8_t* const* rows, int16_t* columns, uint8_t* out, int from, int to, int b0,
                                  int b1, uint16_t m, int shift)
{
    boxRow<2>(rows, columns, out, from, to, b0, b1, m, shift);
}

TINTARA_WIDEST_VECTORS void tapRow1(const uint8_t* const* rows, const int16_t* weights, uint8_t* out, int b0, int b1,
                                  uint16_t m, int shift)
{
    tapRow<1, false>(rows, weights, out, b0, b1, m, shift);
}

TINTARA_WIDEST_VECTORS void tapRow1Whole(const uint8_t* const* rows, const int16_t* weights, uint8_t* out, int b0, int b1,
                                       uint16_t m, int shift)
{
    tapRow<1, true>(rows, weights, out, b0, b1, m, shift);
}

TINTARA_WIDEST_VECTORS void crossRow1(const uint8_t* const* rows, const int16_t* weights, uint8_t* out, int b0, int b1,
                                    uint16_t m, int shift)
{
    tapRow<1, false, true>(rows, weights, out, b0, b1, m, shift);
}

TINTARA_WIDEST_VECTORS void crossRow1Whole(const uint8_t* const* rows, const int16_t* weights, uint8_t* out, int b0,
                                         int b1, uint16_t m, int shift)
{
    tapRow<1, true, true>(rows, weights, out, b0, b1, m, shift);
}

TINTARA_WIDEST_VECTORS void tapRow2(const uint8_t* const* rows, const int16_t* weights, uint8_t* out, int b0, int b1,
                                  uint16_t m, int shift)
{
    tapRow<2, false>(rows, weights, out, b0, b1, m, shift);
}

TINTARA_WIDEST_VECTORS void tapRow2Whole(const uint8_t* const* rows, const int16_t* weights, uint8_t* out, int b0, int b1,
                                       uint16_t m, int shift)
{
    tapRow<2, true>(rows, weights, out, b0, b1, m, shift);
}

// Kernels of half size 1 or 2 whose sums fit 16 bits.
bool shortRows(const PixelBuffer& image, PixelBuffer& work, const ConvolutionKernel& kernel, const ShortSums& divide,
               int x0, int x1, int y0, int y1)
{
    const int r = kernel.r;
    if (!divide.usable || (r != 1 && r != 2))
        return false;
    const int b0 = 3 * x0, b1 = 3 * x1;
    const uint8_t* rows[5];
    if (allOnes(kernel) && !divide.whole) {
        const int from = b0 - 3 * r, to = b1 + 3 * r;
        std::vector<int16_t> columnSums(static_cast<size_t>(to - from));
        int16_t* columns = columnSums.data() - from;
        for (int y = y0; y < y1; ++y) {
            for (int k = 0; k < 2 * r + 1; ++k)
                rows[k] = image.StorageRow(y - r + k);
            (r == 1 ? boxRow1 : boxRow2)(rows, columns, work.StorageRow(y), from, to, b0, b1, divide.multiplier,
                                         divide.shift);
        }
        return true;
    }
    std::vector<int16_t> weights;
    for (int32_t w : kernel.weights)
        weights.push_back(static_cast<int16_t>(w));
    const bool cross = r == 1 && kernel.at(-1, -1) == 0 && kernel.at(1, -1) == 0 && kernel.at(-1, 1) == 0 &&
                       kernel.at(1, 1) == 0;
    const auto row = cross      ? (divide.whole ? crossRow1Whole : crossRow1)
                     : r == 1 ? (divide.whole ? tapRow1Whole : tapRow1)
                              : (divide.whole ? tapRow2Whole : tapRow2);
    for (int y = y0; y < y1; ++y) {
        for (int k = 0; k < 2 * r + 1; ++k)
            rows[k] = image.StorageRow(y - r + k);
        row(rows, weights.data(), work.StorageRow(y), b0, b1, divide.multiplier, divide.shift);
    }
    return true;
}

} // namespace

void ConvolveRows(const PixelBuffer& image, PixelBuffer& work, const ConvolutionKernel& kernel, int x0, int x1, int y0,
                  int y1)
{
    const int r = kernel.r;
    y0 = std::max(y0, r);
    y1 = std::min(y1, image.Height() - r);
    if (x1 <= x0 || y1 <= y0 || kernel.weight == 0)
        return;
    if (shortRows(image, work, kernel, ShortSums(kernel), x0, x1, y0, y1))
        return;
    const ResultTable table(kernel);
    if (allOnes(kernel)) {
        boxColumns(image, work, r, table, x0, x1, y0, y1);
        return;
    }
    std::vector<Tap> taps;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (kernel.at(dx, dy) != 0)
                taps.push_back({dy, 3 * dx, kernel.at(dx, dy)});
    const int b0 = 3 * x0, n = 3 * (x1 - x0);
    std::vector<int32_t> sums(static_cast<size_t>(n));
    for (int y = y0; y < y1; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (const Tap& tap : taps)
            addWeighted(sums.data(), image.StorageRow(y + tap.dy) + b0 + tap.offset, tap.weight, n);
        uint8_t* out = work.StorageRow(y) + b0;
        for (int i = 0; i < n; ++i)
            out[i] = table(sums[static_cast<size_t>(i)]);
    }
}

void ConvolveColumns(const PixelBuffer& image, PixelBuffer& work, const ConvolutionKernel& kernel, int x0, int x1)
{
    ConvolveRows(image, work, kernel, x0, x1, kernel.r, image.Height() - kernel.r);
}

void RankColumnsPlain(const PixelBuffer& image, PixelBuffer& work, bool maximum, int x0, int x1)
{
    for (int x = x0; x < x1; ++x)
        for (int y = 1; y < image.Height() - 1; ++y)
            for (int c = 0; c < 3; ++c) {
                int v = maximum ? 0 : 255;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int p = image.StorageRow(y + dy)[3 * (x + dx) + c];
                        v = maximum ? std::max(v, p) : std::min(v, p);
                    }
                work.StorageRow(y)[3 * x + c] = static_cast<uint8_t>(v);
            }
}

namespace {

template <typename Pick>
inline void rankRow(const uint8_t* __restrict below, const uint8_t* __restrict here, const uint8_t* __restrict above,
                    uint8_t* __restrict best, uint8_t* __restrict out, int from, int to, int b0, int b1, Pick pick)
{
    for (int i = from; i < to; ++i)
        best[i] = pick(pick(below[i], here[i]), above[i]);
    for (int i = b0; i < b1; ++i)
        out[i] = pick(pick(best[i - 3], best[i]), best[i + 3]);
}

TINTARA_WIDE_VECTORS void minimumRow(const uint8_t* below, const uint8_t* here, const uint8_t* above, uint8_t* best,
                                     uint8_t* out, int from, int to, int b0, int b1)
{
    rankRow(below, here, above, best, out, from, to, b0, b1, [](uint8_t a, uint8_t b) { return a < b ? a : b; });
}

TINTARA_WIDE_VECTORS void maximumRow(const uint8_t* below, const uint8_t* here, const uint8_t* above, uint8_t* best,
                                     uint8_t* out, int from, int to, int b0, int b1)
{
    rankRow(below, here, above, best, out, from, to, b0, b1, [](uint8_t a, uint8_t b) { return a > b ? a : b; });
}

// The 3 x 3 rank filter is separable: the pick of three neighbours along each row first, then of
// three such rows. One pass per output row takes the pick along the next row (kept for the two
// rows after) and writes the result, so a row's original bytes are read before the row takes its
// result and no copy of them is needed.
template <typename Pick>
inline void pickRow(const uint8_t* __restrict next, uint8_t* __restrict alongNext, const uint8_t* __restrict alongPrevious,
                    const uint8_t* __restrict alongHere, uint8_t* __restrict image, uint8_t* __restrict work, int b0,
                    int b1, Pick pick)
{
    for (int i = b0; i < b1; ++i) {
        const uint8_t along = pick(pick(next[i - 3], next[i]), next[i + 3]);
        alongNext[i] = along;
        const uint8_t v = pick(pick(alongPrevious[i], alongHere[i]), along);
        image[i] = v;
        work[i] = v;
    }
}

template <typename Pick>
inline void pickAlong(const uint8_t* __restrict row, uint8_t* __restrict along, int b0, int b1, Pick pick)
{
    for (int i = b0; i < b1; ++i)
        along[i] = pick(pick(row[i - 3], row[i]), row[i + 3]);
}

inline uint8_t smaller(uint8_t a, uint8_t b) { return a < b ? a : b; }
inline uint8_t larger(uint8_t a, uint8_t b) { return a > b ? a : b; }

TINTARA_WIDE_VECTORS void minimumAlong(const uint8_t* row, uint8_t* along, int b0, int b1)
{
    pickAlong(row, along, b0, b1, smaller);
}

TINTARA_WIDE_VECTORS void maximumAlong(const uint8_t* row, uint8_t* along, int b0, int b1)
{
    pickAlong(row, along, b0, b1, larger);
}

// Each byte of these rows costs a few loads and stores and little else, so where the processor
// has them the 512-bit vectors halve the work.
TINTARA_WIDEST_VECTORS void minimumRowBoth(const uint8_t* next, uint8_t* alongNext, const uint8_t* alongPrevious,
                                           const uint8_t* alongHere, uint8_t* image, uint8_t* work, int b0, int b1)
{
    pickRow(next, alongNext, alongPrevious, alongHere, image, work, b0, b1, smaller);
}

TINTARA_WIDEST_VECTORS void maximumRowBoth(const uint8_t* next, uint8_t* alongNext, const uint8_t* alongPrevious,
                                           const uint8_t* alongHere, uint8_t* image, uint8_t* work, int b0, int b1)
{
    pickRow(next, alongNext, alongPrevious, alongHere, image, work, b0, b1, larger);
}

} // namespace

void RankIntoBoth(PixelBuffer& image, PixelBuffer& work, bool maximum)
{
    const int w = image.Width(), h = image.Height();
    const size_t stride = static_cast<size_t>(image.BytesPerScanLine());
    auto copyRow = [&](int y) { std::memcpy(work.StorageRow(y), image.StorageRow(y), stride); };
    if (w < 3 || h < 3) {
        for (int y = 0; y < h; ++y)
            copyRow(y);
        return;
    }
    const int n = 3 * w, b0 = 3, b1 = n - 3;
    std::vector<uint8_t> rows(static_cast<size_t>(3 * n));
    uint8_t* along[3] = {rows.data(), rows.data() + n, rows.data() + 2 * n};
    const auto alongRow = maximum ? maximumAlong : minimumAlong;
    const auto rowBoth = maximum ? maximumRowBoth : minimumRowBoth;
    alongRow(image.StorageRow(0), along[0], b0, b1);
    alongRow(image.StorageRow(1), along[1], b0, b1);
    copyRow(0);
    for (int y = 1; y < h - 1; ++y) {
        uint8_t* row = image.StorageRow(y);
        uint8_t* out = work.StorageRow(y);
        // The edge pixels and the padding keep image's bytes in work too.
        std::memcpy(out, row, static_cast<size_t>(b0));
        std::memcpy(out + b1, row + b1, stride - static_cast<size_t>(b1));
        rowBoth(image.StorageRow(y + 1), along[(y + 1) % 3], along[(y - 1) % 3], along[y % 3], row, out, b0, b1);
    }
    copyRow(h - 1);
}

void RankRows(const PixelBuffer& image, PixelBuffer& work, bool maximum, int x0, int x1, int y0, int y1)
{
    y0 = std::max(y0, 1);
    y1 = std::min(y1, image.Height() - 1);
    if (x1 <= x0 || y1 <= y0)
        return;
    const int b0 = 3 * x0, b1 = 3 * x1;
    const int from = b0 - 3, to = b1 + 3;
    std::vector<uint8_t> columnBest(static_cast<size_t>(to - from));
    uint8_t* best = columnBest.data() - from;
    const auto row = maximum ? maximumRow : minimumRow;
    for (int y = y0; y < y1; ++y)
        row(image.StorageRow(y - 1), image.StorageRow(y), image.StorageRow(y + 1), best, work.StorageRow(y), from, to,
            b0, b1);
}

void RankColumns(const PixelBuffer& image, PixelBuffer& work, bool maximum, int x0, int x1)
{
    RankRows(image, work, maximum, x0, x1, 1, image.Height() - 1);
}

} // namespace tintara::filters

#include "core/picture/filter_kernels.h"

#include "core/base/numbers.h"

#include <algorithm>

namespace tintara::filters {

void ConvolveColumnsPlain(const cDIBSection& image, cDIBSection& work, const ConvolutionKernel& kernel, int x0, int x1)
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
void boxColumns(const cDIBSection& image, cDIBSection& work, int r, const ResultTable& table, int x0, int x1)
{
    const int b0 = 3 * x0, b1 = 3 * x1;
    const int from = b0 - 3 * r, to = b1 + 3 * r;
    std::vector<int32_t> columnSums(static_cast<size_t>(to - from));
    int32_t* sums = columnSums.data() - from;
    std::vector<int32_t> rowSums(static_cast<size_t>(b1 - b0));
    for (int y = r; y < image.Height() - r; ++y) {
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

void toBytes(uint8_t* __restrict out, const int16_t* __restrict sums, const ShortSums& divide, int n)
{
    if (divide.whole) {
        for (int i = 0; i < n; ++i) {
            const int16_t s = sums[i];
            out[i] = static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
        }
        return;
    }
    const uint16_t m = divide.multiplier;
    const int shift = divide.shift;
    for (int i = 0; i < n; ++i) {
        const int16_t s = sums[i];
        const uint16_t positive = static_cast<uint16_t>(s > 0 ? s : 0);
        const uint16_t q = static_cast<uint16_t>(static_cast<uint16_t>((static_cast<uint32_t>(positive) * m) >> 16) >> shift);
        out[i] = static_cast<uint8_t>(q < 255 ? q : 255);
    }
}

void addWeightedShort(int16_t* __restrict sums, const uint8_t* __restrict src, int16_t weight, int n)
{
    for (int i = 0; i < n; ++i)
        sums[i] = static_cast<int16_t>(sums[i] + weight * src[i]);
}

void addBytesShort(int16_t* __restrict sums, const uint8_t* __restrict src, int n)
{
    for (int i = 0; i < n; ++i)
        sums[i] = static_cast<int16_t>(sums[i] + src[i]);
}

void addSumsShort(int16_t* __restrict sums, const int16_t* __restrict more, int n)
{
    for (int i = 0; i < n; ++i)
        sums[i] = static_cast<int16_t>(sums[i] + more[i]);
}

void boxColumnsShort(const cDIBSection& image, cDIBSection& work, int r, const ShortSums& divide, int x0, int x1)
{
    const int b0 = 3 * x0, b1 = 3 * x1;
    const int from = b0 - 3 * r, to = b1 + 3 * r;
    std::vector<int16_t> columnSums(static_cast<size_t>(to - from));
    int16_t* sums = columnSums.data() - from;
    std::vector<int16_t> rowSums(static_cast<size_t>(b1 - b0));
    for (int y = r; y < image.Height() - r; ++y) {
        std::fill(columnSums.begin(), columnSums.end(), 0);
        for (int dy = -r; dy <= r; ++dy)
            addBytesShort(sums + from, image.StorageRow(y + dy) + from, to - from);
        std::fill(rowSums.begin(), rowSums.end(), 0);
        for (int dx = -r; dx <= r; ++dx)
            addSumsShort(rowSums.data(), sums + b0 + 3 * dx, b1 - b0);
        toBytes(work.StorageRow(y) + b0, rowSums.data(), divide, b1 - b0);
    }
}

void tapColumnsShort(const cDIBSection& image, cDIBSection& work, const ConvolutionKernel& kernel,
                     const ShortSums& divide, int x0, int x1)
{
    const int r = kernel.r;
    const int b0 = 3 * x0, n = 3 * (x1 - x0);
    std::vector<int16_t> sums(static_cast<size_t>(n));
    for (int y = r; y < image.Height() - r; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (kernel.at(dx, dy) != 0)
                    addWeightedShort(sums.data(), image.StorageRow(y + dy) + b0 + 3 * dx,
                                     static_cast<int16_t>(kernel.at(dx, dy)), n);
        toBytes(work.StorageRow(y) + b0, sums.data(), divide, n);
    }
}

} // namespace

void ConvolveColumns(const cDIBSection& image, cDIBSection& work, const ConvolutionKernel& kernel, int x0, int x1)
{
    const int r = kernel.r;
    if (x1 <= x0 || image.Height() - r <= r || kernel.weight == 0)
        return;
    const ShortSums shortSums(kernel);
    if (shortSums.usable) {
        if (allOnes(kernel))
            boxColumnsShort(image, work, r, shortSums, x0, x1);
        else
            tapColumnsShort(image, work, kernel, shortSums, x0, x1);
        return;
    }
    const ResultTable table(kernel);
    if (allOnes(kernel)) {
        boxColumns(image, work, r, table, x0, x1);
        return;
    }
    std::vector<Tap> taps;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (kernel.at(dx, dy) != 0)
                taps.push_back({dy, 3 * dx, kernel.at(dx, dy)});
    const int b0 = 3 * x0, n = 3 * (x1 - x0);
    std::vector<int32_t> sums(static_cast<size_t>(n));
    for (int y = r; y < image.Height() - r; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (const Tap& tap : taps)
            addWeighted(sums.data(), image.StorageRow(y + tap.dy) + b0 + tap.offset, tap.weight, n);
        uint8_t* out = work.StorageRow(y) + b0;
        for (int i = 0; i < n; ++i)
            out[i] = table(sums[static_cast<size_t>(i)]);
    }
}

void RankColumnsPlain(const cDIBSection& image, cDIBSection& work, bool maximum, int x0, int x1)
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
void rankRows(const cDIBSection& image, cDIBSection& work, int x0, int x1, Pick pick)
{
    const int b0 = 3 * x0, b1 = 3 * x1;
    const int from = b0 - 3, to = b1 + 3;
    std::vector<uint8_t> columnBest(static_cast<size_t>(to - from));
    uint8_t* best = columnBest.data() - from;
    for (int y = 1; y < image.Height() - 1; ++y) {
        const uint8_t* below = image.StorageRow(y - 1);
        const uint8_t* here = image.StorageRow(y);
        const uint8_t* above = image.StorageRow(y + 1);
        for (int i = from; i < to; ++i)
            best[i] = pick(pick(below[i], here[i]), above[i]);
        uint8_t* out = work.StorageRow(y);
        for (int i = b0; i < b1; ++i)
            out[i] = pick(pick(best[i - 3], best[i]), best[i + 3]);
    }
}
} // namespace

void RankColumns(const cDIBSection& image, cDIBSection& work, bool maximum, int x0, int x1)
{
    if (x1 <= x0 || image.Height() < 3)
        return;
    if (maximum)
        rankRows(image, work, x0, x1, [](uint8_t a, uint8_t b) { return a > b ? a : b; });
    else
        rankRows(image, work, x0, x1, [](uint8_t a, uint8_t b) { return a < b ? a : b; });
}

} // namespace tintara::filters

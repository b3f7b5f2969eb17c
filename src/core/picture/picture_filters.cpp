#include "core/picture/picture_filters.h"

#include "core/picture/filter_kernels.h"
#include "core/picture/picture_error.h"
#include "core/base/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace tintara {

const std::string cColourReduceDIB::kErrorSource = "tintara.cImageProcess";

namespace {

// Columns are filtered in strips so that progress can be shown column by column while the rows
// of a strip are walked in memory order.
constexpr int kStripColumns = 128;

bool sameSize(const cDIBSection& a, const cDIBSection& b)
{
    return !a.IsEmpty() && a.Width() == b.Width() && a.Height() == b.Height();
}

void copyBytes(const cDIBSection& from, cDIBSection& to)
{
    std::memcpy(to.DIBSectionBitsPtr(), from.DIBSectionBitsPtr(),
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
void copyAround(const cDIBSection& from, cDIBSection& to, int x0, int x1, int y0, int y1)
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

cColourReduceDIB::cColourReduceDIB() = default;

void cColourReduceDIB::FilterType(int32_t type)
{
    if (type < 1 || type > 17)
        throw ImagingError(kErrInvalidType, "Invalid filter types.", kErrorSource);
    filterType_ = type;
    BuildFilterKernel();
}

void cColourReduceDIB::FilterArraySize(int32_t size)
{
    if (size % 2 == 0)
        throw ImagingError(kErrEvenSize, "Size must be an odd number", kErrorSource);
    if (static_cast<uint32_t>(size) > 9u)
        throw ImagingError(kErrInvalidType, "Invalid size.  Size should be an odd number from 3 to 9", kErrorSource);
    size_ = size;
    kernel_.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
}

int32_t cColourReduceDIB::Kernel(int dx, int dy) const
{
    const int r = half();
    if (dx < -r || dx > r || dy < -r || dy > r || kernel_.empty())
        return 0;
    return kernel_[static_cast<size_t>((dy + r) * size_ + dx + r)];
}

void cColourReduceDIB::BuildFilterKernel()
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

void cColourReduceDIB::ProcessImage(cDIBSection& image, cDIBSection& work, ProgressSink* owner)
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
    if (writes)
        copyAround(image, work, r, image.Width() - r, r, image.Height() - r);
    else
        copyBytes(image, work);
    if (owner || !writes) {
        if (convolution)
            ConvolveImage(image, work, owner);
        else
            RankFilterImage(image, work, owner);
        copyBytes(work, image);
        return;
    }
    // Without a window to report to, the rows go in bands, and each row of the result goes back
    // into image as soon as no later row reads it, while it is still in the cache.
    constexpr int kBandRows = 32;
    const filters::ConvolutionKernel kernel{r, kernel_, weight_};
    const bool maximum = filterType_ == kMaximum;
    const int w = image.Width(), h = image.Height();
    const size_t stride = static_cast<size_t>(image.BytesPerScanLine());
    int done = r; // image rows below this hold the result
    for (int y0 = r; y0 < h - r; y0 += kBandRows) {
        const int y1 = std::min(h - r, y0 + kBandRows);
        if (convolution)
            filters::ConvolveRows(image, work, kernel, r, w - r, y0, y1);
        else
            filters::RankRows(image, work, maximum, 1, w - 1, y0, y1);
        const int free = y1 == h - r ? h - r : y1 - r;
        for (; done < free; ++done)
            std::memcpy(image.StorageRow(done), work.StorageRow(done), stride);
    }
}

void cColourReduceDIB::ConvolveImage(const cDIBSection& image, cDIBSection& work, ProgressSink* owner) const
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

void cColourReduceDIB::RankFilterImage(const cDIBSection& image, cDIBSection& work, ProgressSink* owner) const
{
    if (!sameSize(image, work))
        return;
    const bool maximum = filterType_ == kMaximum;
    const int w = image.Width();
    byColumns(
        1, w - 2, owner, [&](int x0, int x1) { filters::RankColumns(image, work, maximum, x0, x1); },
        [&](int x) { return (3.0 * x * 100) / (3 * w - 6); });
}

void cColourReduceDIB::GrayScale(cDIBSection& buffer)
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

void cColourReduceDIB::pbMyFilter(cDIBSection& buffer, int channel)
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

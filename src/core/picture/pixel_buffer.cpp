/*
 * Owns the bytes of a bottom-up 24-bit bitmap and reads, writes and copies pixels in picture
 * coordinates by flipping rows: picture row y lies in storage row height - 1 - y. allocate is
 * where size, stride and bytes are set together, and Release clears all of them, so IsEmpty and a
 * zero size agree. CopyPixelRect does the clipped copying behind both CopyFrom and PaintPicture.
 */
#include "core/picture/pixel_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace tintara {

namespace {
// The window system refuses bitmaps whose image does not fit a signed 32-bit size.
constexpr int64_t kMaxImageBytes = std::numeric_limits<int32_t>::max();
} // namespace

bool PixelBuffer::Create(int32_t width, int32_t height) { return allocate(width, height, true); }

bool PixelBuffer::CreateUnfilled(int32_t width, int32_t height) { return allocate(width, height, false); }

bool PixelBuffer::allocate(int32_t width, int32_t height, bool filled)
{
    // Release comes first, so any failure below leaves the buffer empty rather than at its old
    // size.
    Release();
    if (width <= 0 || height <= 0)
        return false;
    // Width 5 gives 15 bytes, rounded up to a stride of 16.
    const int64_t stride = StrideFor(width);
    // The test divides instead of multiplying, so stride * height is never formed when it would
    // pass the 32-bit limit.
    if (stride > kMaxImageBytes / height)
        return false;
    try {
        if (filled)
            bits_.assign(static_cast<size_t>(stride * height), 0);
        else
            bits_.resize(static_cast<size_t>(stride * height));
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
    // Only the bytes past width * 3 in each row are zeroed, 1 byte a row at width 5.
    if (!filled && stride > int64_t{width} * 3)
        for (int64_t row = 0; row < height; ++row)
            std::memset(bits_.data() + row * stride + int64_t{width} * 3, 0, static_cast<size_t>(stride - int64_t{width} * 3));
    width_ = width;
    height_ = height;
    stride_ = static_cast<int32_t>(stride);
    return true;
}

void PixelBuffer::Release()
{
    // Swapping with an empty vector gives the memory back, which clear would keep.
    decltype(bits_)().swap(bits_);
    width_ = height_ = stride_ = 0;
}

ColorValue PixelBuffer::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return kOutsidePicture;
    // Bytes lie blue, green, red, hence p[2] is passed first as red.
    const uint8_t* p = StorageRow(height_ - 1 - y) + 3 * x;
    return rgbColor(p[2], p[1], p[0]);
}

void PixelBuffer::SetPixel(int x, int y, ColorValue colour)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    uint8_t* p = StorageRow(height_ - 1 - y) + 3 * x;
    p[0] = static_cast<uint8_t>(blueOf(colour));
    p[1] = static_cast<uint8_t>(greenOf(colour));
    p[2] = static_cast<uint8_t>(redOf(colour));
}

void PixelBuffer::fillRect(int left, int top, int right, int bottom, ColorValue colour)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    // right and bottom are exclusive and clamped, so a rectangle partly outside is filled only
    // where it overlaps.
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            SetPixel(x, y, colour);
}

void PixelBuffer::CopyFrom(const PixelBuffer& source, int left, int top, int width, int height)
{
    // The defaults come from this buffer's size, not from the source's.
    if (width < 0)
        width = width_;
    if (height < 0)
        height = height_;
    CopyPixelRect(source, left, top, *this, 0, 0, width, height);
}

void PixelBuffer::PaintPicture(PixelBuffer& destination, int left, int top, int width, int height,
                               int sourceLeft, int sourceTop) const
{
    if (width < 0)
        width = width_;
    if (height < 0)
        height = height_;
    CopyPixelRect(*this, sourceLeft, sourceTop, destination, left, top, width, height);
}

void CopyPixelRect(const PixelBuffer& source, int sx, int sy, PixelBuffer& destination, int dx, int dy,
                   int width, int height)
{
    if (source.IsEmpty() || destination.IsEmpty() || width <= 0 || height <= 0)
        return;
    // Clip against the left and top edges of both buffers, then the right and bottom ones.
    const int shiftX = std::max({0, -sx, -dx});
    const int shiftY = std::max({0, -sy, -dy});
    // Example: sx -2 and dx 0 shift both by 2, to 0 and 2, and take 2 off the width.
    sx += shiftX;
    dx += shiftX;
    sy += shiftY;
    dy += shiftY;
    width = std::min({width - shiftX, source.Width() - sx, destination.Width() - dx});
    height = std::min({height - shiftY, source.Height() - sy, destination.Height() - dy});
    if (width <= 0 || height <= 0)
        return;
    // A copy within one buffer goes through a copy of it, so overlapping rows are not read after
    // being overwritten.
    if (&source == &destination) {
        const PixelBuffer copy = source;
        CopyPixelRect(copy, sx, sy, destination, dx, dy, width, height);
        return;
    }
    // Copied row by row, because rows are flipped in storage and the padding between them is not
    // copied.
    for (int r = 0; r < height; ++r) {
        const uint8_t* from = source.StorageRow(source.Height() - 1 - (sy + r)) + 3 * sx;
        uint8_t* to = destination.StorageRow(destination.Height() - 1 - (dy + r)) + 3 * dx;
        std::memcpy(to, from, static_cast<size_t>(width) * 3);
    }
}

} // namespace tintara

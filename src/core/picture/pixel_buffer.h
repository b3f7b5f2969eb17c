#pragma once
// A 24-bit pixel buffer in the layout of a bottom-up device-independent bitmap: three bytes per
// pixel in the order blue, green, red, storage row 0 is the bottom row of the picture, and every
// row is padded to a multiple of 4 bytes. The image operations compute byte offsets from this
// layout, so it never changes.
#include "core/picture/pixel_source.h"
#include "core/picture/paint_surface.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tintara {

// Leaves a new byte as it lies in memory instead of setting it to zero, for buffers whose every
// byte is written before it is read.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    using std::allocator<T>::allocator;
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class PixelBuffer : public PixelSource, public PaintSurface {
public:
    // The row stride of a buffer of the given width: width * 3 rounded up to a multiple of 4.
    static int64_t StrideFor(int64_t width) { return (width * 3 + 3) & ~int64_t{3}; }

    // Releases any previous buffer and makes a new one of that size. A zero, negative or absurd
    // size, or exhausted memory, leaves the object empty and gives false.
    bool Create(int32_t width, int32_t height);
    // The same, but the pixels are not set (only the row padding is, to zero): for a caller that
    // writes every pixel at once, so a large picture is not first filled with zeros.
    bool CreateUnfilled(int32_t width, int32_t height);
    void Release();
    bool IsEmpty() const { return bits_.empty(); }

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t BytesPerScanLine() const { return stride_; }
    uint8_t* Bits() { return bits_.data(); }
    const uint8_t* Bits() const { return bits_.data(); }
    // The bytes of one storage row (0 = bottom row of the picture).
    uint8_t* StorageRow(int row) { return bits_.data() + static_cast<size_t>(row) * stride_; }
    const uint8_t* StorageRow(int row) const { return bits_.data() + static_cast<size_t>(row) * stride_; }

    // Pixels in picture coordinates: (0, 0) is the top-left pixel. Reading outside gives -1;
    // writing outside does nothing.
    ColorValue GetPixel(int x, int y) const;
    void SetPixel(int x, int y, ColorValue colour);

    // Copies the rectangle (left, top, width, height) of source into this buffer at (0, 0),
    // without stretching; a negative width or height means this buffer's own. Whatever falls
    // outside either buffer is not copied.
    void CopyFrom(const PixelBuffer& source, int left = 0, int top = 0, int width = -1, int height = -1);
    // Copies the rectangle (sourceLeft, sourceTop, width, height) of this buffer into
    // destination at (left, top); a negative width or height means this buffer's own.
    void PaintPicture(PixelBuffer& destination, int left, int top, int width = -1, int height = -1,
                      int sourceLeft = 0, int sourceTop = 0) const;

    // PixelSource
    int width() const override { return width_; }
    int height() const override { return height_; }
    ColorValue pixel(int x, int y) const override { return GetPixel(x, y); }

    // PaintSurface
    void fillRect(int left, int top, int right, int bottom, ColorValue colour) override;

private:
    bool allocate(int32_t width, int32_t height, bool filled);

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t stride_ = 0;
    std::vector<uint8_t, DefaultInitAllocator<uint8_t>> bits_;
};

// Copies a rectangle of width x height pixels from (sx, sy) of source to (dx, dy) of
// destination, both in picture coordinates, clipped to both buffers.
void CopyPixelRect(const PixelBuffer& source, int sx, int sy, PixelBuffer& destination, int dx, int dy,
                   int width, int height);

} // namespace tintara

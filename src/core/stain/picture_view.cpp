/*
 * Clips rectangles to a picture, narrows a view to a clipped rectangle, builds a view over a pixel
 * buffer and copies any pixel source into such a buffer. part relies on ClipRect, so a non-empty
 * part always starts at a pixel inside the picture. ViewOf and CopyToBuffer share one buffer
 * layout: storage rows bottom-up, three bytes a pixel in blue, green, red order. A buffer filled
 * by CopyToBuffer therefore reads back top-down, in source order, through ViewOf.
 */
#include "core/stain/picture_view.h"

#include <algorithm>

namespace tintara {

PixelRect ClipRect(const PixelRect& rect, int width, int height)
{
    // Sums are taken in long long so that left + width cannot overflow int, and a negative width
    // or height counts as 0; e.g. left -5, width 20 on a picture 10 wide gives left 0, right
    // min(15, 10) = 10, width 10.
    const long long left = std::max<long long>(rect.left, 0);
    const long long top = std::max<long long>(rect.top, 0);
    const long long right = std::min<long long>(static_cast<long long>(rect.left) + std::max(rect.width, 0), width);
    const long long bottom = std::min<long long>(static_cast<long long>(rect.top) + std::max(rect.height, 0), height);
    PixelRect clipped;
    // A rect wholly past the edge, e.g. left 12, width 5 on width 10, gives right 10 and width
    // max(-2, 0) = 0, with left held to 10.
    clipped.left = static_cast<int>(std::min<long long>(left, width));
    clipped.top = static_cast<int>(std::min<long long>(top, height));
    clipped.width = static_cast<int>(std::max<long long>(right - left, 0));
    clipped.height = static_cast<int>(std::max<long long>(bottom - top, 0));
    return clipped;
}

PictureView PictureView::part(const PixelRect& rect) const
{
    const PixelRect clipped = ClipRect(rect, width, height);
    PictureView view = *this;
    if (clipped.width == 0 || clipped.height == 0) {
        // A null topRow makes empty() true, so callers' loops over the part run zero times.
        view.topRow = nullptr;
        view.width = view.height = 0;
        return view;
    }
    // The part keeps this view's strides, so a part of a bottom-up view also steps back through
    // memory going down.
    view.topRow = pixel(clipped.left, clipped.top);
    view.width = clipped.width;
    view.height = clipped.height;
    return view;
}

PictureView ViewOf(const PixelBuffer& buffer)
{
    PictureView view;
    if (buffer.IsEmpty())
        return view;
    view.width = buffer.Width();
    view.height = buffer.Height();
    view.pixelStride = 3;
    // Storage row 0 is the bottom row: the top row is the last one, and going down the picture
    // goes back through memory.
    view.topRow = buffer.StorageRow(buffer.Height() - 1);
    view.rowStride = -static_cast<ptrdiff_t>(buffer.BytesPerScanLine());
    return view;
}

bool CopyToBuffer(const PixelSource& source, PixelBuffer& buffer)
{
    if (!buffer.CreateUnfilled(source.width(), source.height()))
        return false;
    for (int y = 0; y < source.height(); ++y) {
        // Source row y goes to storage row height-1-y, matching ViewOf's bottom-up reading.
        uint8_t* p = buffer.StorageRow(source.height() - 1 - y);
        for (int x = 0; x < source.width(); ++x, p += 3) {
            const ColorValue c = source.pixel(x, y);
            p[0] = static_cast<uint8_t>(blueOf(c));
            p[1] = static_cast<uint8_t>(greenOf(c));
            p[2] = static_cast<uint8_t>(redOf(c));
        }
    }
    return true;
}

} // namespace tintara

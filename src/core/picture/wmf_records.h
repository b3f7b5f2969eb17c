#pragma once
// Reading the structure of a Windows metafile without drawing it: its frame, and a bitmap record
// that paints exactly that frame. A renderer resamples such a bitmap with its own rounding, so the
// bitmap itself is the faithful picture of the file.
#include <cstdint>
#include <optional>
#include <string>

namespace tintara {

struct WmfFrame {
    bool placeable = false; // the file starts with the placeable header
    int left = 0;           // frame in logical units
    int top = 0;
    int right = 0;
    int bottom = 0;
    int unitsPerInch = 0;   // placeable files only; 0 when unknown
};

struct WmfBitmapRecord {
    std::string dib; // BITMAPINFOHEADER, colour table and bits, as stored
    int srcX = 0;
    int srcY = 0;
    int srcWidth = 0;
    int srcHeight = 0;
};

// True when the bytes begin like a metafile (placeable key, or a plain metafile header).
bool LooksLikeWmf(const std::string& bytes);

// The frame of the metafile: the window origin and extent when the records set them, else the
// placeable header's box. Nothing when the header is damaged.
std::optional<WmfFrame> ReadWmfFrame(const std::string& bytes);

// The first bitmap record (stretch DIB, DIB stretch blit or DIB blit) whose destination is the
// whole frame; nothing when there is none or the file is damaged.
std::optional<WmfBitmapRecord> FindFrameBitmap(const std::string& bytes);

// Why a metafile cannot be drawn safely, empty when it can: a header that declares a record
// larger than the whole file, or a bitmap record whose header declares more than maxPixels pixels
// (alone, or with the bitmaps of the records before it), a bit depth no bitmap has, uncompressed
// bits that are not all in the record, or a part to draw outside the bitmap. A drawing library
// handed such a file allocates what the headers declare and reads what is not there.
std::string WmfDrawingProblem(const std::string& bytes, long long maxPixels);

// Frame size in pixels at the given resolution, rounded; 0 × 0 when unknown.
void WmfFramePixels(const WmfFrame& frame, double dpi, int& width, int& height);

} // namespace tintara

#pragma once
// The rectangle the picture browser lays its preview out with. Width and Height read 30 and 100
// units less than the distance between the edges, while setting them puts the edge at exactly that
// distance; the preview's placement depends on this, so it stays.
#include <cstdint>

namespace tintara {

struct ControlRect {
    int left = 0, top = 0, width = 0, height = 0;
};

class PreviewRectangle {
public:
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left - 30; }
    int32_t Height() const { return Bottom - Top - 100; }
    void SetWidth(int32_t w) { Right = Left + w; }
    void SetHeight(int32_t h) { Bottom = Top + h; }

    void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetRectWH(int32_t left, int32_t top, int32_t width, int32_t height);
    void MoveTo(int32_t x, int32_t y);
    void Copy(const PreviewRectangle& other) { *this = other; }
    // The inner scale rectangle of a window (its scale left, top, width and height).
    void FitToWindow(double scaleLeft, double scaleTop, double scaleWidth, double scaleHeight);
    // 1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right corner of outer; 5 centred in outer
    // and 500 lower.
    void Reposition(int position, const PreviewRectangle& outer);
    // Where a control goes for this rectangle: 80 right, 300 up, the read width and height
    // (negative ones as 0).
    ControlRect SetControlRect() const;
};

} // namespace tintara

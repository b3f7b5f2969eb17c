#pragma once
// The selection rectangle drawn or moved with the mouse in the "Select area" mode. Pointer
// positions are taken at their whole-number parts; right = left + width and bottom = top + height
// hold after every finished gesture.
namespace tintara {

struct PixelRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

class SelectionRect {
public:
    // A press inside the rectangle starts moving it; anywhere else starts a new 1 x 1 one.
    void press(double x, double y);
    // A pointer move with the left button held.
    void drag(double x, double y);
    // The button is released: a move is applied, both gestures end.
    void release();

    bool drawing() const { return drawing_; }
    bool moving() const { return moving_; }
    bool strictlyInside(int x, int y) const { return left < x && x < right && top < y && y < bottom; }

    // Where the dotted box is shown now (shifted while a move is in progress).
    PixelRect box() const;
    // The rectangle itself.
    PixelRect rect() const { return {left, top, width, height}; }
    // The picture area copied into the selection buffer, and the buffer's size.
    PixelRect bufferSource() const { return {left + 1, top + 1, width - 2, height - 2}; }

    void reset() { *this = SelectionRect{}; }

    int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
    int originX = 0, originY = 0, currentX = 0, currentY = 0;

private:
    bool drawing_ = false;
    bool moving_ = false;
};

} // namespace tintara

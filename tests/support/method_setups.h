#pragma once
// Small sort-method setups the tests analyse with (method 3, balance border 0).
#include "core/base/numbers.h"
#include "core/colour/sort_methods.h"
#include "core/colour/sort_setup_file.h"

namespace tintara::testing {

// Red share: type 1 the reds, type 2 the blues, scored +2 / -1.
inline SortSetup RedBlueSetup()
{
    SortSetup s;
    s.method = 3;
    s.borderText = "0.0";
    const ColorValue red1 = rgbColor(150, 40, 30), red2 = rgbColor(240, 40, 40);
    const ColorValue blue1 = rgbColor(20, 30, 150), blue2 = rgbColor(20, 30, 170);
    s.left[0] = red1;
    s.right[0] = red2;
    s.left[1] = blue1;
    s.right[1] = blue2;
    s.leftValue[0] = formatReal(ReaderValue(red1, 3, 0));
    s.rightValue[0] = formatReal(ReaderValue(red2, 3, 0));
    s.leftValue[1] = formatReal(ReaderValue(blue1, 3, 0));
    s.rightValue[1] = formatReal(ReaderValue(blue2, 3, 0));
    s.signs = {"+", "-", "-", "-", "-", "-"};
    s.weights = {"2", "1", "0", "0", "0", "0"};
    return s;
}

// One type: pure red, scored +1.
inline SortSetup PureRedSetup()
{
    SortSetup s;
    s.method = 3;
    s.borderText = "0.0";
    s.left[0] = s.right[0] = rgbColor(255, 0, 0);
    s.leftValue[0] = s.rightValue[0] = formatReal(ReaderValue(rgbColor(255, 0, 0), 3, 0));
    s.signs = {"+", "-", "-", "-", "-", "-"};
    s.weights = {"1", "0", "0", "0", "0", "0"};
    return s;
}

} // namespace tintara::testing

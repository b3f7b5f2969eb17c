#pragma once
// The sort-method setup the batch benchmarks analyse with: red nuclei as the positive type and
// blue ones as the negative, under Red.
#include "core/base/numbers.h"
#include "core/colour/sort_methods.h"
#include "core/colour/sort_setup_file.h"

#include <string>

namespace tintara::bench {

inline void WriteRedBlueSortSetup(const std::string& path)
{
    SortSetup s;
    s.method = 3;
    s.borderText = "0.0";
    const ColorValue red = rgbColor(200, 30, 30), blue = rgbColor(40, 40, 160);
    s.left[0] = s.right[0] = red;
    s.left[1] = s.right[1] = blue;
    s.leftValue[0] = s.rightValue[0] = formatReal(ReaderValue(red, 3, 0));
    s.leftValue[1] = s.rightValue[1] = formatReal(ReaderValue(blue, 3, 0));
    s.signs = {"+", "-", "-", "-", "-", "-"};
    s.weights = {"3", "1", "0", "0", "0", "0"};
    WriteSortSetupFile(path, s);
}

} // namespace tintara::bench

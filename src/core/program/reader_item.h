#pragma once
// One reader's values for one sort method and type: the parameter value of the reader colour
// under that method and the half of the balance border the type lies on.
#include <cstdint>
#include <string>

namespace tintara {

struct ReaderItem {
    std::string methodTag;     // "ind" followed by the method number
    int16_t typeNumber = 0;  // type 1..6
    double readerValue = 0;  // 0 while the reader is empty
    int16_t borderHalf = 1;     // half of the balance border: 1 or 2
};

} // namespace tintara

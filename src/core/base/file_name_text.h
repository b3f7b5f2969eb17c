#pragma once
// The text of a file name. A name is what the file system holds, any bytes but "/" and NUL: most
// are UTF-8, but folders written on older systems hold Latin-1 names (a byte 0xE4 for "ä"). Such
// a name is opened by its bytes as they are; where it is shown, or becomes the name of files the
// program writes, it is read as text: UTF-8 where it is, every other byte as the Latin-1
// character of that number.
#include <string>
#include <string_view>

namespace tintara {

// The name as UTF-8 text, as above; a name that is UTF-8 comes back as it is.
std::string FileNameText(std::string_view bytes);

// Whether the bytes are UTF-8 throughout (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8Text(std::string_view bytes);

} // namespace tintara

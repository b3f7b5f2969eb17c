#include "core/main_window/slide_field.h"

#include <algorithm>

namespace tintara {

namespace {

// The longest base a field's file takes from the slide's name; with the field's part and the
// extension it stays far below what a file system allows in one name.
constexpr size_t kLongestBase = 100;

bool keptByte(unsigned char c)
{
    // Bytes of 0x80 and over are parts of non-ASCII characters in UTF-8, none of them a "/".
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c >= 0x80;
}

} // namespace

SlideField FitSlideField(SlideField field, int64_t levelWidth, int64_t levelHeight, int64_t maxPixels, int64_t maxSide,
                         SlideFieldKeep keep)
{
    levelWidth = std::max<int64_t>(levelWidth, 1);
    levelHeight = std::max<int64_t>(levelHeight, 1);
    maxPixels = std::max<int64_t>(maxPixels, 1);
    maxSide = std::max<int64_t>(maxSide, 1);
    int64_t w = std::clamp<int64_t>(field.width, 1, std::min(levelWidth, maxSide));
    int64_t h = std::clamp<int64_t>(field.height, 1, std::min(levelHeight, maxSide));
    if (h > maxPixels / w) {
        if (keep == SlideFieldKeep::Width) {
            w = std::min(w, maxPixels);
            h = std::max<int64_t>(1, maxPixels / w);
        } else {
            h = std::min(h, maxPixels);
            w = std::max<int64_t>(1, maxPixels / h);
        }
    }
    field.width = w;
    field.height = h;
    field.x = std::clamp<int64_t>(field.x, 0, levelWidth - w);
    field.y = std::clamp<int64_t>(field.y, 0, levelHeight - h);
    return field;
}

std::string SlideFieldCaption(const std::string& slideFileName, const SlideField& field)
{
    return slideFileName + " [level " + std::to_string(field.level) + ", " + std::to_string(field.x) + "," +
           std::to_string(field.y) + " " + std::to_string(field.width) + "x" + std::to_string(field.height) + "]";
}

std::string SlideFieldFileBase(const std::string& slidePath, const SlideField& field)
{
    const size_t slash = slidePath.find_last_of("/\\");
    std::string name = slash == std::string::npos ? slidePath : slidePath.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    for (char& c : name)
        if (!keptByte(static_cast<unsigned char>(c)))
            c = '_';
    if (name.size() > kLongestBase) {
        size_t cut = kLongestBase;
        // Never inside a character: continuation bytes are 10xxxxxx.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.erase(cut);
    }
    if (name.empty())
        name = "slide";
    return name + "_L" + std::to_string(field.level) + "_x" + std::to_string(field.x) + "_y" + std::to_string(field.y) +
           "_" + std::to_string(field.width) + "x" + std::to_string(field.height);
}

} // namespace tintara

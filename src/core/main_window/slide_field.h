#pragma once
// A field of a whole slide opened as the working picture: where it lies on which level, how
// large it may be, and the names the picture and its working file go by.
#include <cstdint>
#include <string>

namespace tintara {

// A rectangle of one level of a slide, in that level's pixels.
struct SlideField {
    int level = 0;
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
    bool operator==(const SlideField&) const = default;
};

// Which side of a field stays as asked when the field holds too many pixels.
enum class SlideFieldKeep { Width, Height };

// The field fitted into a level of levelWidth by levelHeight pixels: each side from 1 to the
// level's side and to maxSide, at most maxPixels pixels in all (the kept side stays as asked as
// far as the limit lets it, the other gives way), and its corner moved so that the whole field
// lies on the level.
SlideField FitSlideField(SlideField field, int64_t levelWidth, int64_t levelHeight, int64_t maxPixels, int64_t maxSide,
                         SlideFieldKeep keep = SlideFieldKeep::Width);

// The picture's name: the slide's file name and the field, "scan.svs [level 1, 4000,2000 2000x2000]".
std::string SlideFieldCaption(const std::string& slideFileName, const SlideField& field);

// The base of a file name for the field, "scan_L1_x4000_y2000_2000x2000": the slide's file name
// without its folder and extension, every character that is not a letter, a digit, "-", "_" or
// part of a non-ASCII letter replaced by "_", so that no name of a slide leads the file into
// another folder.
std::string SlideFieldFileBase(const std::string& slidePath, const SlideField& field);

} // namespace tintara

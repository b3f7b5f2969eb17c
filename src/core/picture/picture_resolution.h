#pragma once
// The size of a picture's pixels as its file records it, and the same written into a picture
// file the program makes.
//
// Read from what a microscope's software writes, as it is:
// - OME-TIFF: the OME-XML description's PhysicalSizeX in its PhysicalSizeXUnit (micrometres when
//   none is named), ahead of anything else the file records;
// - TIFF: a ResolutionUnit of none with an ImageJ description naming its unit (micron, um, nm,
//   mm, cm);
// and from the fields meant for printing only when the size is one a microscope gives
// (kMicroscopeMicronsLeast to kMicroscopeMicronsMost micrometres per pixel), else taken as none
// with a note naming the value (photo software writes 300 dots per inch, 84.67 micrometres):
// - TIFF: XResolution with a ResolutionUnit of inch or centimetre;
// - PNG: the pHYs chunk in pixels per metre;
// - JPEG: the JFIF density in dots per inch or per centimetre.
// A resolution of 72 or 96 dots per inch (and its rounding in the other units) is the default
// every screen program writes, not a measurement of the specimen, and is taken as none silently.
// BMP, GIF and everything else carry none.
#include <cstdint>
#include <functional>
#include <string>

namespace tintara {

// Reads count bytes of the file at offset into out (fewer at its end); false when it cannot.
using PictureByteReader = std::function<bool(std::uint64_t offset, std::size_t count, std::string& out)>;

struct PictureResolution {
    double micronsPerPixel = 0; // 0: the file records none
    std::string source;         // where it was read, for messages ("PNG pHYs", ...)
    std::string note;           // with none: why a recorded size was not used; empty otherwise
};

inline constexpr double kMicroscopeMicronsLeast = 0.05;
inline constexpr double kMicroscopeMicronsMost = 20;

// The resolution a picture file records, by its content.
PictureResolution ReadPictureResolution(const PictureByteReader& read);
PictureResolution ReadPictureResolutionOfFile(const std::string& path);
PictureResolution ReadPictureResolutionOfBytes(const std::string& bytes);

// Whether dots per inch are the screen default (72 or 96, to a rounding), which records nothing.
bool ScreenDefaultDpi(double dotsPerInch);

// The bytes of a BMP, JPEG, PNG or TIFF file the program encoded, with the resolution set to
// micronsPerPixel, or, at 0, with none (PNG: no pHYs chunk; JPEG: density 1:1 without a unit;
// BMP: 0 pixels per metre; TIFF: ResolutionUnit none at 1/1). A GIF, and anything not known, is
// given back as it is.
std::string WithPictureResolution(std::string bytes, double micronsPerPixel);

} // namespace tintara

// The pixel size a picture file records, read by the bytes of each format, and written into the
// files the program makes: the screen default is no pixel size, and none is ever made up.
#include "core/picture/picture_resolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace tintara;

namespace {

void bigEndian(std::string& b, uint32_t v, int bytes)
{
    for (int k = bytes - 1; k >= 0; --k)
        b += static_cast<char>((v >> (8 * k)) & 0xFF);
}

void littleEndian(std::string& b, uint32_t v, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        b += static_cast<char>((v >> (8 * k)) & 0xFF);
}

std::string chunk(const std::string& type, const std::string& data)
{
    std::string c;
    bigEndian(c, static_cast<uint32_t>(data.size()), 4);
    c += type + data;
    bigEndian(c, 0, 4); // the reader does not need the checksum
    return c;
}

// The head of a PNG: IHDR, then pHYs when perMetre is above 0, then IDAT.
std::string png(uint32_t perMetre, char unit = 1)
{
    std::string b = "\x89PNG\r\n\x1A\n";
    b += chunk("IHDR", std::string(13, '\0'));
    if (perMetre > 0) {
        std::string phys;
        bigEndian(phys, perMetre, 4);
        bigEndian(phys, perMetre, 4);
        phys += unit;
        b += chunk("pHYs", phys);
    }
    b += chunk("IDAT", "xx");
    return b + chunk("IEND", "");
}

std::string jpeg(int unit, uint32_t density)
{
    std::string b = "\xFF\xD8\xFF\xE0";
    bigEndian(b, 16, 2);
    b += std::string("JFIF\0", 5) + "\x01\x01";
    b += static_cast<char>(unit);
    bigEndian(b, density, 2);
    bigEndian(b, density, 2);
    b += std::string(2, '\0');
    b += "\xFF\xDA";
    bigEndian(b, 2, 2);
    return b + "\xFF\xD9";
}

// A TIFF of one IFD: XResolution as numerator/denominator, ResolutionUnit unit (none: left out),
// an ImageDescription when one is given.
std::string tiff(bool little, uint32_t numerator, uint32_t denominator, int unit, const std::string& description = "")
{
    const auto put = [&](std::string& b, uint32_t v, int bytes) {
        if (little)
            littleEndian(b, v, bytes);
        else
            bigEndian(b, v, bytes);
    };
    std::string b = little ? std::string("II*\0", 4) : std::string("MM\0*", 4);
    put(b, 8, 4);
    const int entries = 1 + (unit >= 0 ? 1 : 0) + (description.empty() ? 0 : 1);
    const uint32_t data = 8 + 2 + 12 * static_cast<uint32_t>(entries) + 4;
    put(b, static_cast<uint32_t>(entries), 2);
    if (!description.empty()) {
        put(b, 270, 2);
        put(b, 2, 2);
        put(b, static_cast<uint32_t>(description.size() + 1), 4);
        put(b, data + 8, 4);
    }
    put(b, 282, 2);
    put(b, 5, 2);
    put(b, 1, 4);
    put(b, data, 4);
    if (unit >= 0) {
        put(b, 296, 2);
        put(b, 3, 2);
        put(b, 1, 4);
        put(b, static_cast<uint32_t>(unit), 2);
        put(b, 0, 2);
    }
    put(b, 0, 4);
    put(b, numerator, 4);
    put(b, denominator, 4);
    return b + description + std::string(1, '\0');
}

} // namespace

TEST(PictureResolution, EachFormatGivesItsPixelSizeAndTheScreenDefaultIsNone)
{
    const struct {
        const char* what;
        std::string bytes;
        double microns; // 0: none
    } cases[] = {
        {"PNG 4000000 per metre", png(4000000), 0.25},
        {"PNG 96 dpi", png(3780), 0},
        {"PNG 72 dpi", png(2835), 0},
        {"PNG without a unit", png(4000000, 0), 0},
        {"PNG without pHYs", png(0), 0},
        {"JPEG 40000 per cm", jpeg(2, 40000), 0.25},
        {"JPEG 2540 dpi", jpeg(1, 2540), 10},
        {"JPEG 72 dpi", jpeg(1, 72), 0},
        {"JPEG 96 dpi", jpeg(1, 96), 0},
        {"JPEG 38 per cm (96 dpi)", jpeg(2, 38), 0},
        {"JPEG aspect ratio only", jpeg(0, 1), 0},
        {"TIFF little endian per cm", tiff(true, 40000, 1, 3), 0.25},
        {"TIFF big endian per inch", tiff(false, 50800, 1, 2), 0.5},
        {"TIFF fraction per cm", tiff(true, 20000000, 1000, 3), 0.5},
        {"TIFF 72 dpi", tiff(true, 72, 1, 2), 0},
        {"TIFF 96 dpi", tiff(false, 96, 1, 2), 0},
        {"TIFF without a unit", tiff(true, 4, 1, -1), 0},
        {"TIFF unit none", tiff(true, 4, 1, 1), 0},
        {"TIFF ImageJ in microns", tiff(false, 4, 1, 1, "ImageJ=1.54f\nunit=micron\n"), 0.25},
        {"TIFF ImageJ in nm", tiff(true, 1, 100, 1, "ImageJ=1.54f\nunit=nm\n"), 0.1},
        {"TIFF zero denominator", tiff(true, 4, 0, 3), 0},
        {"BMP", std::string("BM") + std::string(60, '\0'), 0},
        {"cut short", png(4000000).substr(0, 40), 0},
        {"empty", std::string(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureResolution r = ReadPictureResolutionOfBytes(c.bytes);
        EXPECT_NEAR(r.micronsPerPixel, c.microns, 1e-9);
        EXPECT_EQ(r.source.empty(), c.microns == 0) << r.source;
    }
}

TEST(PictureResolution, WrittenFilesCarryThePixelSizeOrNone)
{
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {{"PNG", png(3780)}, {"JPEG", jpeg(1, 96)}, {"TIFF", tiff(true, 96, 1, 2)}, {"TIFF big", tiff(false, 96, 1, 2)}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        for (const double microns : {0.25, 0.5, 1.7}) {
            const std::string with = WithPictureResolution(f.bytes, microns);
            EXPECT_NEAR(ReadPictureResolutionOfBytes(with).micronsPerPixel, microns, microns * 1e-4);
        }
        const std::string without = WithPictureResolution(f.bytes, 0);
        EXPECT_EQ(ReadPictureResolutionOfBytes(without).micronsPerPixel, 0);
    }
    // Without a pixel size a PNG has no pHYs at all, and the rest of it stays byte for byte.
    EXPECT_EQ(WithPictureResolution(png(3780), 0), png(0));
    // A JPEG's density is then 1:1 without a unit.
    EXPECT_EQ(WithPictureResolution(jpeg(1, 96), 0), jpeg(0, 1));
    // A BMP gives its pixels per metre, 0 for none.
    std::string bmp = std::string("BM") + std::string(60, '\0');
    const std::string calibrated = WithPictureResolution(bmp, 0.25);
    EXPECT_EQ(static_cast<unsigned char>(calibrated[38]) | static_cast<unsigned char>(calibrated[39]) << 8 |
                  static_cast<unsigned char>(calibrated[40]) << 16,
              4000000u);
    EXPECT_EQ(WithPictureResolution(calibrated, 0), bmp);
    // A GIF has no place for one.
    const std::string gif = "GIF89a" + std::string(20, '\x01');
    EXPECT_EQ(WithPictureResolution(gif, 0.25), gif);
}

// What photo software writes for paper (300 dots per inch) is no microscope's pixel size: it is
// not taken, and the note names the value. An OME-TIFF's own record is taken in its unit, ahead
// of any printing size the file also gives.
TEST(PictureResolution, PrintingSizesAreNoPixelSizeAndOmeXmlIsRead)
{
    const auto ome = [](const std::string& pixels) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OME xmlns=\"http://www.openmicroscopy.org/Schemas/OME/2016-06\">"
               "<Image ID=\"Image:0\" Name=\"a\"><Pixels BigEndian=\"false\" DimensionOrder=\"XYCZT\" ID=\"Pixels:0\" "
               "SizeC=\"3\" SizeT=\"1\" SizeX=\"512\" SizeY=\"512\" SizeZ=\"1\" Type=\"uint8\" " +
               pixels + "><Channel ID=\"Channel:0:0\" SamplesPerPixel=\"3\"/></Pixels></Image></OME>";
    };
    const struct {
        const char* what;
        std::string bytes;
        double microns; // 0: none
        const char* note; // in the note, empty for none
    } cases[] = {
        {"PNG 300 dpi", png(11811), 0, "PNG pHYs of 11811 pixels per metre (84.67 micrometres per pixel)"},
        {"JPEG 300 dpi", jpeg(1, 300), 0, "JPEG JFIF density of 300 dots per inch (84.67 micrometres per pixel)"},
        {"JPEG 300 per cm", jpeg(2, 300), 0, "300 dots per centimetre (33.33 micrometres per pixel)"},
        {"TIFF 300 dpi", tiff(true, 300, 1, 2), 0, "TIFF resolution of 300 dots per inch"},
        {"TIFF finer than light", tiff(true, 1000000, 1, 3), 0, "(0.01 micrometres"},
        {"TIFF 1270 dpi: 20 micrometres", tiff(true, 1270, 1, 2), 20, ""},
        {"TIFF 200000 per cm: 0.05 micrometres", tiff(true, 200000, 1, 3), 0.05, ""},
        {"OME-TIFF in micrometres over 300 dpi",
         tiff(true, 300, 1, 2, ome("PhysicalSizeX=\"0.325\" PhysicalSizeXUnit=\"\xC2\xB5m\" PhysicalSizeY=\"0.325\"")), 0.325,
         ""},
        {"OME-TIFF without a unit", tiff(false, 4, 0, -1, ome("PhysicalSizeX=\"0.5\"")), 0.5, ""},
        {"OME-TIFF in nanometres", tiff(true, 4, 0, -1, ome("PhysicalSizeX=\"250\" PhysicalSizeXUnit=\"nm\"")), 0.25, ""},
        {"OME-TIFF unit as an entity", tiff(true, 4, 0, -1, ome("PhysicalSizeXUnit=\"&#181;m\" PhysicalSizeX=\"2\"")), 2,
         ""},
        {"OME-TIFF in an unknown unit", tiff(true, 4, 0, -1, ome("PhysicalSizeX=\"2\" PhysicalSizeXUnit=\"furlong\"")), 0,
         "PhysicalSizeXUnit \"furlong\""},
        {"OME-TIFF size no number", tiff(true, 4, 0, -1, ome("PhysicalSizeX=\"a lot\"")), 0, "PhysicalSizeX \"a lot\""},
        {"OME-TIFF without a size", tiff(true, 4, 0, -1, ome("")), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureResolution r = ReadPictureResolutionOfBytes(c.bytes);
        EXPECT_NEAR(r.micronsPerPixel, c.microns, 1e-9);
        if (*c.note == '\0')
            EXPECT_TRUE(r.note.empty()) << r.note;
        else
            EXPECT_NE(r.note.find(c.note), std::string::npos) << r.note;
    }
}

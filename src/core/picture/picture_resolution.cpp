/*
 * Reads the pixel size a PNG, JPEG or TIFF file records, and writes one into BMP, JPEG, PNG or
 * TIFF bytes. Reading goes through a PictureByteReader, so a file on disk and bytes in memory
 * share one path. ReadPictureResolution picks a format by the leading bytes and walks its chunks,
 * segments or first directory. Each recorded value becomes micrometres per pixel through
 * resolution or printResolution, which keep it or drop it and explain a drop in note. Writing
 * rewrites the same fields the reading side looks at, so a size in the microscope range written to
 * a PNG, JPEG or TIFF reads back as given, up to rounding.
 */
#include "core/picture/picture_resolution.h"

#include <array>
#include <charconv>
#include <optional>
#include <utility>
#include <cmath>
#include <fstream>
#include <string_view>

namespace tintara {

namespace {

constexpr double kMicronsPerInch = 25400.0;
// An OME-XML description holds the whole file's metadata, and may run long.
constexpr uint32_t kMostDescriptionBytes = 4u << 20;

using namespace std::string_view_literals;
// Leading bytes that pick the format; the two TIFF heads differ in byte order and choose little-
// or big-endian reading. The sv suffix keeps the embedded zero bytes, which a plain literal would
// end at.
constexpr std::string_view kPng = "\x89PNG\r\n\x1A\n"sv;
constexpr std::string_view kJpeg = "\xFF\xD8"sv;
constexpr std::string_view kTiffLittle = "II*\0"sv;
constexpr std::string_view kTiffBig = "MM\0*"sv;

bool startsWith(const std::string& bytes, std::string_view head)
{
    // substr clamps to the string, so bytes shorter than head compare shorter and never match.
    return std::string_view(bytes).substr(0, head.size()) == head;
}

// A resolution of a file taken as micrometres per pixel when it is a plausible one: above 0 and
// finite, and not beyond a metre a pixel.
PictureResolution resolution(double microns, const char* source)
{
    // The negated test turns NaN away too; a size above 1e6 gives none with no note.
    if (!(microns > 0) || !std::isfinite(microns) || microns > 1e6)
        return {};
    return {microns, source, {}};
}

// A resolution written in fields meant for printing (dots per inch or centimetre, PNG's pixels
// per metre), which photo and office programs fill with what the paper wants (300 dots per inch
// is 84.67 micrometres a pixel): taken as a pixel size only when a microscope could have given
// it, else ignored with a note naming the value.
PictureResolution printResolution(double microns, const char* source, const std::string& value)
{
    if (!(microns > 0) || !std::isfinite(microns))
        return {};
    // Example: 2540 dots per inch gives 10 micrometres and is kept; 600 gives 42.33 and only ends
    // up in the note.
    if (microns >= kMicroscopeMicronsLeast && microns <= kMicroscopeMicronsMost)
        return {microns, source, {}};
    PictureResolution none;
    char text[32];
    // Rounded to hundredths for the note, and printed with six decimals instead of two when that
    // rounding is below 0.01.
    const double rounded = std::round(microns * 100) / 100;
    const auto end = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, rounded < 0.01 ? 6 : 2).ptr;
    none.note = "its " + std::string(source) + " of " + value + " (" + std::string(text, end) +
                " micrometres per pixel) is a printing size, not a microscope's pixel size (" +
                "0.05 to 20 micrometres), so it is not used; give --pixel-size for the real one";
    return none;
}

// A number as the note shows it: the shortest decimal.
std::string valueText(double v)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

// Reads bytes bytes at at, most significant first; the caller makes sure they are there. The bytes
// 00 00 0B 13 give 2835.
uint32_t bigEndian(const std::string& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(k)]);
    return v;
}

PictureResolution pngResolution(const PictureByteReader& read)
{
    std::string chunk;
    // Starts just past the 8-byte signature; each chunk is a 4-byte length, a 4-byte type, its
    // data and a 4-byte CRC, hence the step of 12 plus length.
    uint64_t at = 8;
    // The pHYs chunk comes before the first IDAT.
    for (int chunks = 0; chunks < 10000; ++chunks) {
        // Fewer than 8 bytes means the file ended before a chunk header, so nothing is recorded.
        if (!read(at, 8, chunk) || chunk.size() < 8)
            return {};
        const uint32_t length = bigEndian(chunk, 0, 4);
        const std::string type = chunk.substr(4, 4);
        if (type == "IDAT" || type == "IEND")
            return {};
        if (type == "pHYs") {
            std::string data;
            // A pHYs chunk must be exactly 9 bytes; only its first count and the unit byte after
            // both counts are used.
            if (length != 9 || !read(at + 8, 9, data) || data.size() < 9)
                return {};
            const uint32_t perMetre = bigEndian(data, 0, 4);
            // Only unit byte 1 is taken as per metre. 2835 or 3780 per metre are 72.0 and 96.0
            // dots per inch and give none without a note.
            if (data[8] != 1 || perMetre == 0 || ScreenDefaultDpi(perMetre * 0.0254))
                return {};
            // Example: 1,000,000 pixels per metre is 1 micrometre a pixel.
            return printResolution(1e6 / perMetre, "PNG pHYs", valueText(perMetre) + " pixels per metre");
        }
        // 12ull keeps the sum in 64 bits, so a length near the 32-bit limit cannot wrap the offset
        // back to an earlier chunk.
        at += 12ull + length;
    }
    return {};
}

PictureResolution jpegResolution(const PictureByteReader& read)
{
    std::string segment;
    // Starts after the 2 start bytes; each segment is FF, a marker and a 2-byte length that counts
    // itself but not the marker bytes, so the next segment is at at + 2 + length.
    uint64_t at = 2;
    for (int segments = 0; segments < 1000; ++segments) {
        // Anything other than FF where a segment should begin ends the walk with none.
        if (!read(at, 4, segment) || segment.size() < 4 || static_cast<unsigned char>(segment[0]) != 0xFF)
            return {};
        const auto marker = static_cast<unsigned char>(segment[1]);
        if (marker == 0xDA || marker == 0xD9) // the scan, or the end
            return {};
        const uint32_t length = bigEndian(segment, 2, 2);
        // A length of 16 or more keeps the 12 bytes read next inside the segment, since the length
        // includes its own 2 bytes.
        if (marker == 0xE0 && length >= 16) {
            std::string app;
            if (!read(at + 4, 12, app) || app.size() < 12)
                return {};
            if (startsWith(app, "JFIF\0"sv)) {
                // After the identifier, app[7] is the unit and app[8..9] the first density; unit 1
                // is per inch, 2 per centimetre, and any other unit gives none. Example: 1000 per
                // centimetre gives 10 micrometres.
                const int unit = static_cast<unsigned char>(app[7]);
                const uint32_t density = bigEndian(app, 8, 2);
                if (density == 0)
                    return {};
                if (unit == 1 && !ScreenDefaultDpi(density))
                    return printResolution(kMicronsPerInch / density, "JPEG JFIF density",
                                           valueText(density) + " dots per inch");
                if (unit == 2 && !ScreenDefaultDpi(density * 2.54))
                    return printResolution(1e4 / density, "JPEG JFIF density",
                                           valueText(density) + " dots per centimetre");
                return {};
            }
        }
        at += 2ull + length;
    }
    return {};
}

// Reads TIFF numbers in the file's byte order; number gives false when fewer than bytes bytes come
// back, and then leaves v untouched.
struct TiffReader {
    const PictureByteReader& read;
    bool little = true;
    bool number(uint64_t at, int bytes, uint32_t& v) const
    {
        std::string b;
        if (!read(at, static_cast<size_t>(bytes), b) || b.size() < static_cast<size_t>(bytes))
            return false;
        v = 0;
        for (int k = 0; k < bytes; ++k) {
            // Little-endian assembles from the last byte down: the bytes 2A 00 read as 42.
            const auto byte = static_cast<unsigned char>(b[static_cast<size_t>(little ? bytes - 1 - k : k)]);
            v = (v << 8) | byte;
        }
        return true;
    }
};

// The unit an ImageJ description names ("unit=micron"), in micrometres; 0 for none known.
double imageJUnit(const std::string& description)
{
    // rfind at 0 is a prefix test. The unit is looked for as a line of its own after the first
    // one, and runs to the next newline or the end.
    if (description.rfind("ImageJ=", 0) != 0)
        return 0;
    const size_t at = description.find("\nunit=");
    if (at == std::string::npos)
        return 0;
    const size_t end = description.find('\n', at + 1);
    const std::string unit = description.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
    // Only exact matches count, so a unit with spaces around it is unknown and gives 0. With
    // unit=nm the result is 0.001, turning pixels per nanometre into micrometres.
    if (unit == "micron" || unit == "um" || unit == "\xC2\xB5m" || unit == "\xCE\xBCm" || unit == "\\u00B5m")
        return 1;
    if (unit == "nm")
        return 1e-3;
    if (unit == "mm")
        return 1e3;
    if (unit == "cm")
        return 1e4;
    return 0;
}

// The value of attribute name in the tag text of an XML element (name="value"), entities of
// the units undone; none when it is not there.
std::optional<std::string> attribute(std::string_view element, std::string_view name)
{
    for (size_t at = element.find(name); at != std::string_view::npos; at = element.find(name, at + 1)) {
        // The name must start the text or follow whitespace, and only whitespace may come between
        // it and '=', so a search for PhysicalSizeX passes over PhysicalSizeXUnit.
        const char before = at > 0 ? element[at - 1] : ' ';
        if (before != ' ' && before != '\t' && before != '\n' && before != '\r')
            continue;
        size_t k = at + name.size();
        while (k < element.size() && (element[k] == ' ' || element[k] == '\t' || element[k] == '\n' || element[k] == '\r'))
            ++k;
        if (k >= element.size() || element[k] != '=')
            continue;
        ++k;
        while (k < element.size() && (element[k] == ' ' || element[k] == '\t' || element[k] == '\n' || element[k] == '\r'))
            ++k;
        if (k >= element.size() || (element[k] != '"' && element[k] != '\''))
            continue;
        // The value ends at the same quote character it opened with; an unclosed value ends the
        // search with none rather than trying a later match.
        const size_t end = element.find(element[k], k + 1);
        if (end == std::string_view::npos)
            return std::nullopt;
        std::string value(element.substr(k + 1, end - k - 1));
        // Each listed character reference is replaced, every occurrence in turn from the start, by
        // the bytes omeMicrons compares unit names against.
        for (const auto& [entity, text] : {std::pair<std::string, std::string>{"&#181;", "\xC2\xB5"},
                                           {"&#xB5;", "\xC2\xB5"}, {"&#xb5;", "\xC2\xB5"},
                                           {"&#956;", "\xCE\xBC"}, {"&#197;", "\xC3\x85"}})
            for (size_t e = value.find(entity); e != std::string::npos; e = value.find(entity))
                value.replace(e, entity.size(), text);
        return value;
    }
    return std::nullopt;
}

// A length in one of OME's units as micrometres (divided where the unit is smaller, so that
// 250 nm is exactly 0.25); 0 for a unit it does not know.
double omeMicrons(double value, const std::string& unit)
{
    // Names match exactly and case-sensitively; the result is value * times / over, so 2 mm gives
    // 2000 and 1 in gives 25400.
    static const struct {
        const char* name;
        double times, over;
    } units[] = {{"\xC2\xB5m", 1, 1},          {"\xCE\xBCm", 1, 1},         {"um", 1, 1},  {"nm", 1, 1e3},
                 {"pm", 1, 1e6},             {"\xC3\x85", 1, 1e4},        {"\xE2\x84\xAB", 1, 1e4},
                 {"mm", 1e3, 1},             {"cm", 1e4, 1},              {"m", 1e6, 1}, {"in", kMicronsPerInch, 1}};
    for (const auto& u : units)
        if (unit == u.name)
            return value * u.times / u.over;
    return 0;
}

// OME-XML, which an OME-TIFF keeps as its first picture's description: the PhysicalSizeX of its
// Pixels element, in its PhysicalSizeXUnit (micrometres where none is named). A microscope's own
// record, so it is taken as it is, ahead of any resolution of the TIFF.
PictureResolution omeResolution(std::string_view description)
{
    // Only the text after the first <OME is searched. The first <Pixels followed by whitespace is
    // taken, passing over longer tag names that begin the same way.
    const size_t ome = description.find("<OME");
    if (ome == std::string_view::npos)
        return {};
    size_t pixels = description.find("<Pixels", ome);
    while (pixels != std::string_view::npos && pixels + 7 < description.size() && description[pixels + 7] != ' ' &&
           description[pixels + 7] != '\n' && description[pixels + 7] != '\t' && description[pixels + 7] != '\r')
        pixels = description.find("<Pixels", pixels + 1);
    if (pixels == std::string_view::npos)
        return {};
    // The element runs to the next '>' or to the end of the text, and attributes are looked for
    // only inside it.
    const size_t close = description.find('>', pixels);
    const std::string_view element = description.substr(pixels, close == std::string_view::npos ? std::string_view::npos : close - pixels);
    const std::optional<std::string> size = attribute(element, "PhysicalSizeX");
    if (!size)
        return {};
    const std::optional<std::string> unitName = attribute(element, "PhysicalSizeXUnit");
    double value = 0;
    const char* end = size->data() + size->size();
    // The whole value must parse: "0.65" is taken, while "0.65 " or "abc" gives a note instead.
    const auto [ptr, ec] = std::from_chars(size->data(), end, value);
    PictureResolution none;
    if (ec != std::errc() || ptr != end || !(value > 0) || !std::isfinite(value)) {
        none.note = "its OME-XML PhysicalSizeX \"" + *size + "\" is no size, so it is not used";
        return none;
    }
    const double microns = unitName ? omeMicrons(value, *unitName) : value;
    // *unitName is reached only when a unit was named, because without one microns is the value,
    // which is already above 0.
    if (!(microns > 0)) {
        none.note = "its OME-XML PhysicalSizeXUnit \"" + *unitName + "\" is no unit of length known here, so its "
                    "PhysicalSizeX is not used";
        return none;
    }
    // resolution then drops a size above a metre with no note.
    return resolution(microns, "OME-XML PhysicalSizeX");
}

PictureResolution tiffResolution(const PictureByteReader& read, bool little)
{
    const TiffReader t{read, little};
    uint32_t ifd = 0, count = 0;
    // Only the first directory is read, its offset at byte 4; more than 4096 entries is taken as
    // no directory at all.
    if (!t.number(4, 4, ifd) || !t.number(ifd, 2, count) || count > 4096)
        return {};
    bool unitGiven = false;
    uint32_t unit = 2;
    double xResolution = 0;
    std::string description;
    for (uint32_t k = 0; k < count; ++k) {
        // Entries are 12 bytes each after the 2-byte count: tag, type, count, then at +8 an inline
        // value or an offset.
        const uint64_t entry = ifd + 2ull + 12ull * k;
        uint32_t tag = 0, type = 0, n = 0, value = 0;
        if (!t.number(entry, 2, tag) || !t.number(entry + 2, 2, type) || !t.number(entry + 4, 4, n))
            return {};
        // Tag 296 (type 3, two bytes inline) is the unit the branches below test: 1 none, 2 inch,
        // 3 centimetre. The default of 2 only matters together with unitGiven, which stays false
        // when the tag is absent.
        if (tag == 296 && type == 3 && t.number(entry + 8, 2, value)) {
            unitGiven = true;
            unit = value;
        } else if (tag == 282 && type == 5 && t.number(entry + 8, 4, value)) {
            uint32_t numerator = 0, denominator = 0;
            if (t.number(value, 4, numerator) && t.number(value + 4ull, 4, denominator) && denominator != 0)
                xResolution = static_cast<double>(numerator) / denominator;
        } else if (tag == 270 && type == 2 && n > 4 && n <= kMostDescriptionBytes && t.number(entry + 8, 4, value)) {
            read(value, n, description);
        }
    }
    // Without a usable XResolution, only the OME-XML can still give a size.
    if (!(xResolution > 0))
        return omeResolution(description);
    // OME-XML wins over XResolution whenever it gives a size or a note, so an unusable OME value
    // is reported rather than quietly replaced.
    if (const PictureResolution ome = omeResolution(description); ome.micronsPerPixel > 0 || !ome.note.empty())
        return ome;
    // An inch or centimetre unit at a screen default gives none, and because the unit is then 2 or
    // 3, the ImageJ branch is not tried either.
    if (unitGiven && unit == 2 && !ScreenDefaultDpi(xResolution))
        return printResolution(kMicronsPerInch / xResolution, "TIFF resolution",
                               valueText(xResolution) + " dots per inch");
    if (unitGiven && unit == 3 && !ScreenDefaultDpi(xResolution * 2.54))
        return printResolution(1e4 / xResolution, "TIFF resolution", valueText(xResolution) + " dots per centimetre");
    // With unit none or no unit tag, an ImageJ description supplies the unit: unit=micron with
    // XResolution 2 gives 0.5 micrometres a pixel. This path uses resolution, so the microscope
    // range does not apply.
    if (unit == 1 || !unitGiven)
        if (const double microns = imageJUnit(description); microns > 0)
            return resolution(microns / xResolution, "TIFF resolution (ImageJ unit)");
    return {};
}

// CRC-32 of PNG chunks.
uint32_t crc32(const std::string& bytes)
{
    // The table is built on the first call only, as a function-local static.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // pngWith passes the chunk's type and data, not its length, which is what the checksum covers.
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes)
        c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Appends v most significant byte first.
void putBigEndian(std::string& b, uint32_t v, int bytes)
{
    for (int k = bytes - 1; k >= 0; --k)
        b += static_cast<char>((v >> (8 * k)) & 0xFF);
}

// Overwrites bytes bytes at at in the chosen order, without growing b; the caller makes sure they
// lie inside it.
void setNumber(std::string& b, size_t at, uint32_t v, int bytes, bool little)
{
    for (int k = 0; k < bytes; ++k) {
        const int shift = 8 * (little ? k : bytes - 1 - k);
        b[at + static_cast<size_t>(k)] = static_cast<char>((v >> shift) & 0xFF);
    }
}

std::string pngWith(const std::string& bytes, double microns)
{
    // Rebuilds the file chunk by chunk: every existing pHYs is dropped, and with a size a new one
    // goes straight after IHDR, so at most one remains. A chunk reaching past the end returns the
    // input unchanged; a tail too short for a chunk header is copied as it is.
    std::string out = bytes.substr(0, 8);
    size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const uint32_t length = bigEndian(bytes, at, 4);
        if (at + 12 + length > bytes.size())
            return bytes;
        const std::string type = bytes.substr(at + 4, 4);
        if (type != "pHYs")
            out.append(bytes, at, 12 + length);
        if (type == "IHDR" && microns > 0) {
            // Example: 0.5 micrometres gives 2,000,000 per metre for both axes, with unit byte 1,
            // which pngResolution reads back as 0.5.
            const auto perMetre = static_cast<uint32_t>(std::lround(1e6 / microns));
            std::string chunk = "pHYs";
            putBigEndian(chunk, perMetre, 4);
            putBigEndian(chunk, perMetre, 4);
            chunk += '\x01';
            putBigEndian(out, 9, 4);
            out += chunk;
            putBigEndian(out, crc32(chunk), 4);
        }
        at += 12 + length;
    }
    out.append(bytes, at, std::string::npos);
    return out;
}

std::string jpegWith(std::string bytes, double microns)
{
    // Works only when the JFIF segment directly follows the start bytes. Its unit then sits at
    // byte 13 and its two densities at 14 and 16, the places jpegResolution reads as app[7] and
    // app[8] with the segment starting at 2.
    if (bytes.size() < 20 || std::string_view(bytes).substr(2, 2) != "\xFF\xE0"sv ||
        std::string_view(bytes).substr(6, 5) != "JFIF\0"sv)
        return bytes;
    // Per centimetre, rounded: 0.5 micrometres gives 20000, read back as 0.5. 0.1 gives 100000,
    // too large for two bytes, so the file gets unit 0 at 1:1, the same as no size.
    const double perCentimetre = microns > 0 ? std::round(1e4 / microns) : 0;
    const bool fits = perCentimetre >= 1 && perCentimetre <= 65535;
    const auto density = static_cast<uint32_t>(fits ? perCentimetre : 1);
    bytes[13] = fits ? '\x02' : '\x00';
    setNumber(bytes, 14, density, 2, false);
    setNumber(bytes, 16, density, 2, false);
    return bytes;
}

std::string bmpWith(std::string bytes, double microns)
{
    // At least 46 bytes, so both four-byte fields at 38 and 42 exist; they get pixels per metre,
    // little-endian, and 0 for none. Example: 0.5 micrometres gives 2,000,000.
    if (bytes.size() < 46)
        return bytes;
    const uint32_t perMetre = microns > 0 ? static_cast<uint32_t>(std::lround(1e6 / microns)) : 0;
    setNumber(bytes, 38, perMetre, 4, true);
    setNumber(bytes, 42, perMetre, 4, true);
    return bytes;
}

std::string tiffWith(std::string bytes, double microns, bool little)
{
    // Captures bytes by reference, so it reads the very string this function edits.
    const PictureByteReader read = [&](uint64_t offset, size_t count, std::string& out) {
        if (offset > bytes.size())
            return false;
        out = bytes.substr(static_cast<size_t>(offset), count);
        return true;
    };
    const TiffReader t{read, little};
    uint32_t ifd = 0, count = 0;
    if (!t.number(4, 4, ifd) || !t.number(ifd, 2, count))
        return bytes;
    // Pixels per centimetre as a fraction of thousandths.
    const double perCentimetre = microns > 0 ? std::round(1e7 / microns) : 0;
    // Example: 0.5 micrometres gives 20,000,000, written as 20000000/1000 per centimetre with unit
    // 3; tiffResolution reads that back as 20000 per centimetre and 0.5 micrometres. A value
    // outside 1 up to the 32-bit limit writes unit 1 at 1/1.
    const bool calibrated = perCentimetre >= 1 && perCentimetre < 4294967295.0;
    for (uint32_t k = 0; k < count; ++k) {
        const uint64_t entry = ifd + 2ull + 12ull * k;
        uint32_t tag = 0, type = 0, value = 0;
        if (!t.number(entry, 2, tag) || !t.number(entry + 2, 2, type) || !t.number(entry + 8, 4, value))
            return bytes;
        // Only fields already in the first directory are rewritten and none is added;
        // ResolutionUnit is a two-byte value held inline at +8.
        if (tag == 296 && type == 3)
            setNumber(bytes, static_cast<size_t>(entry + 8), calibrated ? 3 : 1, 2, little);
        // Tags 282 and 283 are handled alike: each rational is rewritten at its offset, and only
        // when all 8 bytes lie inside the file.
        if ((tag == 282 || tag == 283) && type == 5 && value + 8ull <= bytes.size()) {
            setNumber(bytes, value, calibrated ? static_cast<uint32_t>(perCentimetre) : 1, 4, little);
            setNumber(bytes, value + 4, calibrated ? 1000 : 1, 4, little);
        }
    }
    return bytes;
}

} // namespace

bool ScreenDefaultDpi(double dotsPerInch)
{
    // Within 0.6 of either value: 38 dots per centimetre is 96.52 dots per inch and counts, while
    // 28 is 71.12 and does not.
    return std::fabs(dotsPerInch - 72) < 0.6 || std::fabs(dotsPerInch - 96) < 0.6;
}

PictureResolution ReadPictureResolution(const PictureByteReader& read)
{
    // Eight bytes are needed to tell the formats apart, so any shorter file gives none.
    std::string head;
    if (!read(0, 8, head) || head.size() < 8)
        return {};
    if (startsWith(head, kPng))
        return pngResolution(read);
    if (startsWith(head, kJpeg))
        return jpegResolution(read);
    if (startsWith(head, kTiffLittle))
        return tiffResolution(read, true);
    if (startsWith(head, kTiffBig))
        return tiffResolution(read, false);
    return {};
}

PictureResolution ReadPictureResolutionOfFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    return ReadPictureResolution([&](uint64_t offset, size_t count, std::string& out) {
        // The state is cleared before each seek because a read that hit the end leaves the stream
        // failed, and the next seek would fail too. A read past the end still gives true with
        // fewer bytes, which every reader checks.
        file.clear();
        file.seekg(static_cast<std::streamoff>(offset));
        if (!file)
            return false;
        out.assign(count, '\0');
        file.read(out.data(), static_cast<std::streamsize>(count));
        out.resize(static_cast<size_t>(file.gcount()));
        return true;
    });
}

PictureResolution ReadPictureResolutionOfBytes(const std::string& bytes)
{
    return ReadPictureResolution([&](uint64_t offset, size_t count, std::string& out) {
        // An offset exactly at the end gives true and no bytes; one past it gives false.
        if (offset > bytes.size())
            return false;
        out = bytes.substr(static_cast<size_t>(offset), count);
        return true;
    });
}

std::string WithPictureResolution(std::string bytes, double micronsPerPixel)
{
    // A size that is not a positive finite number is written as none.
    const double microns = micronsPerPixel > 0 && std::isfinite(micronsPerPixel) ? micronsPerPixel : 0;
    // pngWith builds a new string from the bytes; the other writers edit their own moved-in copy
    // in place.
    if (startsWith(bytes, kPng))
        return pngWith(bytes, microns);
    if (startsWith(bytes, kJpeg))
        return jpegWith(std::move(bytes), microns);
    if (startsWith(bytes, "BM"sv))
        return bmpWith(std::move(bytes), microns);
    if (startsWith(bytes, kTiffLittle))
        return tiffWith(std::move(bytes), microns, true);
    if (startsWith(bytes, kTiffBig))
        return tiffWith(std::move(bytes), microns, false);
    return bytes;
}

} // namespace tintara

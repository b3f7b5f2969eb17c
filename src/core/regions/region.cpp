/*
 * Small helpers on regions: telling whether a class name marks an exclusion, building a readable
 * label, counting vertices, scaling every ring by one factor, printing coordinates and turning
 * pixel area into square millimetres.
 */
#include "core/regions/region.h"

#include <cctype>
#include <charconv>

namespace tintara {

namespace {

// Bytes are cast to unsigned char before std::tolower, so bytes above 127 are valid arguments.
bool startsWithIgnoringCase(std::string_view text, std::string_view start)
{
    if (text.size() < start.size())
        return false;
    for (size_t k = 0; k < start.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(text[k])) != std::tolower(static_cast<unsigned char>(start[k])))
            return false;
    return true;
}

RegionRing scaled(const RegionRing& ring, double factor)
{
    RegionRing out;
    out.reserve(ring.size());
    for (const RegionPoint& p : ring)
        out.push_back({p.x * factor, p.y * factor});
    return out;
}

} // namespace

// Any name starting with "ignore" counts, such as "Ignored". "exclude" counts only as the whole
// seven letters in any case, so "Excluded" does not.
bool IsExclusionClass(std::string_view className)
{
    return startsWithIgnoringCase(className, "ignore") ||
           (className.size() == 7 && startsWithIgnoringCase(className, "exclude"));
}

bool IsExclusion(const Region& region)
{
    return region.exclusion || IsExclusionClass(region.className);
}

// With file "a.geojson", feature 3, no name and class "Tumor", the label is a.geojson, feature 3
// ("Tumor"). With no file it starts with "region 3".
std::string RegionLabel(const Region& region)
{
    std::string label = region.sourceFile.empty()
                            ? "region " + std::to_string(region.sourceFeature)
                            : region.sourceFile + ", feature " + std::to_string(region.sourceFeature);
    const std::string& called = region.name.empty() ? region.className : region.name;
    if (!called.empty())
        label += " (\"" + called + "\")";
    return label;
}

// Counts points as they are stored, so a square outline closed by repeating its first point counts
// five.
size_t VertexCount(const Region& region)
{
    size_t n = 0;
    for (const RegionPolygon& p : region.polygons) {
        n += p.outline.size();
        for (const RegionRing& hole : p.holes)
            n += hole.size();
    }
    return n;
}

Region ScaledRegion(const Region& region, double factor)
{
    Region out = region;
    for (RegionPolygon& p : out.polygons) {
        p.outline = scaled(p.outline, factor);
        for (RegionRing& hole : p.holes)
            hole = scaled(hole, factor);
    }
    return out;
}

std::string CoordinateText(double v)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, v);
    return std::string(text, result.ptr);
}

double AreaMm2(double areaPx, double micrometresPerPixelX, double micrometresPerPixelY)
{
    return areaPx * micrometresPerPixelX * micrometresPerPixelY / 1e6;
}

} // namespace tintara

/*
 * Builds the GeoJSON text for a list of regions by appending to strings, with no JSON tree in
 * between. RegionsGeoJson writes each region in list order as one Feature and calls the geometry,
 * polygon and ring helpers for its coordinates. It calls StableRegionId when a region has no id,
 * and ClassColour when a classed region has no colour of its own. Both come from SHA-256 digests,
 * so the same regions and seed give the same text on every run.
 */
#include "core/regions/regions_geojson_writer.h"

#include "core/base/json_value.h"
#include "core/base/sha256.h"

#include <cmath>

namespace tintara {

namespace {

std::string number(double v)
{
    // JSON has no literal for NaN or infinity, so such a coordinate is written as null.
    return std::isfinite(v) ? CoordinateText(v) : "null";
}

void ring(std::string& out, const RegionRing& points)
{
    out += '[';
    for (size_t k = 0; k < points.size(); ++k) {
        if (k)
            out += ',';
        // Each point becomes a two-element [x,y] array.
        out += '[' + number(points[k].x) + ',' + number(points[k].y) + ']';
    }
    out += ']';
}

void polygon(std::string& out, const RegionPolygon& p)
{
    out += '[';
    // The outline comes first and each hole follows it, as a GeoJSON polygon orders its rings.
    ring(out, p.outline);
    for (const RegionRing& hole : p.holes) {
        out += ',';
        ring(out, hole);
    }
    out += ']';
}

std::string geometry(const Region& region)
{
    std::string out;
    // A region of exactly one polygon is written as a Polygon. Any other count, zero included,
    // gives a MultiPolygon, and zero gives an empty coordinates array.
    if (region.polygons.size() == 1) {
        out = "{\"type\":\"Polygon\",\"coordinates\":";
        polygon(out, region.polygons.front());
    } else {
        out = "{\"type\":\"MultiPolygon\",\"coordinates\":[";
        for (size_t k = 0; k < region.polygons.size(); ++k) {
            if (k)
                out += ',';
            polygon(out, region.polygons[k]);
        }
        out += ']';
    }
    return out + '}';
}

std::string colourArray(const std::array<int, 3>& rgb)
{
    return "[" + std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]) + "]";
}

struct StandardClass {
    const char* name;
    std::array<int, 3> colour;
};
// QuPath's standard classes and their colours.
constexpr StandardClass kStandardClasses[] = {
    {"Tumor", {200, 0, 0}},          {"Stroma", {150, 200, 150}}, {"Immune cells", {160, 90, 160}},
    {"Necrosis", {50, 50, 50}},      {"Other", {255, 200, 0}},    {"Region*", {0, 0, 180}},
    {"Ignore*", {180, 180, 180}},    {"Positive", {200, 50, 50}}, {"Negative", {112, 112, 225}},
};

} // namespace

std::array<int, 3> ClassColour(std::string_view className)
{
    // The match is exact and case-sensitive, so "Region*" and "Ignore*" match only with the
    // asterisk written.
    for (const StandardClass& c : kStandardClasses)
        if (className == c.name)
            return c.colour;
    // An exclusion class that is not in the table takes the same grey as "Ignore*".
    if (IsExclusionClass(className))
        return {180, 180, 180};
    // A steady colour from the name: the first bytes of its hash, kept away from black and white.
    Sha256 hash;
    hash.add(className);
    const auto digest = hash.finish();
    // Each byte modulo 176 lies in 0..175, so each channel lies in 40..215. For example, a byte of
    // 250 gives 250 % 176 = 74, and 40 + 74 = 114.
    return {40 + digest[0] % 176, 40 + digest[1] % 176, 40 + digest[2] % 176};
}

std::string StableRegionId(std::string_view seed, size_t index)
{
    Sha256 hash;
    // The fixed prefix and the newline keep the seed and the index apart. Seed "a1" with index 2
    // hashes "a1\n2", while seed "a" with index 12 hashes "a\n12", so the two ids differ.
    hash.add("tintara region\n");
    hash.add(seed);
    hash.add("\n");
    hash.add(std::to_string(index));
    auto d = hash.finish();
    // These two lines overwrite the high nibble of byte 6 and the top two bits of byte 8; the rest
    // of the digest is kept as it is.
    d[6] = static_cast<uint8_t>((d[6] & 0x0F) | 0x80); // version 8: made by a rule of its own
    d[8] = static_cast<uint8_t>((d[8] & 0x3F) | 0x80); // the variant of RFC 9562
    static const char hex[] = "0123456789abcdef";
    std::string id;
    // Only the first 16 digest bytes are used, two hex digits each. Dashes go before bytes 4, 6, 8
    // and 10, which gives the 8-4-4-4-12 form of 36 characters.
    for (size_t k = 0; k < 16; ++k) {
        if (k == 4 || k == 6 || k == 8 || k == 10)
            id += '-';
        id += hex[d[k] >> 4];
        id += hex[d[k] & 15];
    }
    return id;
}

std::string RegionsGeoJson(const std::vector<Region>& regions, std::string_view idSeed)
{
    std::string out = "{\"type\":\"FeatureCollection\",\"features\":[";
    for (size_t k = 0; k < regions.size(); ++k) {
        const Region& r = regions[k];
        // Each feature starts on its own line; the separating comma goes before every feature but
        // the first.
        out += k ? ",\n" : "\n";
        out += "{\"type\":\"Feature\",\"id\":" + JsonString(r.id.empty() ? StableRegionId(idSeed, k) : r.id) +
               ",\"geometry\":" + geometry(r) + ",\"properties\":{\"objectType\":\"annotation\"";
        if (!r.name.empty())
            out += ",\"name\":" + JsonString(r.name);
        // The region's own colour wins over its class's colour. A region with a colour but no
        // class gets a bare "color" property instead.
        if (!r.className.empty())
            out += ",\"classification\":{\"name\":" + JsonString(r.className) +
                   ",\"color\":" + colourArray(r.colour ? *r.colour : ClassColour(r.className)) + "}";
        else if (r.colour)
            out += ",\"color\":" + colourArray(*r.colour);
        if (r.exclusion)
            out += ",\"exclusion\":true";
        // The measurements object is always written, even when it is empty.
        out += ",\"isLocked\":false,\"measurements\":{";
        bool first = true;
        for (const RegionMeasurement& m : r.measurements) {
            if (!std::isfinite(m.value))
                continue; // JSON has no number for it
            out += (first ? "" : ",") + JsonString(m.name) + ":" + CoordinateText(m.value);
            first = false;
        }
        out += "}}}";
    }
    return out + "\n]}\n";
}

} // namespace tintara

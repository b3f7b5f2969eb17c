/*
 * Reads GeoJSON text into regions. ScanGeoJson calls onItem with each item and its number, and
 * takeFeature keeps polygon annotations as Regions, counts other objects and point or line
 * annotations in leftOut, and refuses the file at the first bad one. Coordinates come as a
 * CoordinateNest of per-level counts and a flat list of numbers, which NestWalk reads back in step
 * as readGeometry, readPolygon and readRing descend. A Reading carries the file name, the vertex
 * limit and running total, and the output across those calls; at the end a summary of what was
 * left out opens the notes.
 */
#include "core/regions/regions_geojson_reader.h"

#include "core/regions/geojson_scanner.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <map>

#include <sys/stat.h>

namespace tintara {

namespace {

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const std::string* textOf(const GeoJsonNode* v)
{
    return v && v->kind == GeoJsonNode::String ? &v->text : nullptr;
}

bool isGeometryType(const std::string& type)
{
    return type == "Polygon" || type == "MultiPolygon" || type == "GeometryCollection" || type == "Point" ||
           type == "MultiPoint" || type == "LineString" || type == "MultiLineString";
}

// Walks a nest of coordinates level by level, as GeoJSON nests them.
class NestWalk {
public:
    // at_ keeps, per level, which of that level's counts comes next. For a Polygon of one
    // four-point ring, take(0) gives 1 ring, take(1) gives 4 points and take(2) gives 2 numbers
    // for each point in turn.
    explicit NestWalk(const CoordinateNest& nest) : nest_(nest), at_(nest.counts.size(), 0) {}
    // How many items the next array of that level holds.
    uint32_t take(size_t level)
    {
        // Past the last count of a level, or beyond the deepest level, the count is 0.
        return level < nest_.counts.size() && at_[level] < nest_.counts[level].size() ? nest_.counts[level][at_[level]++]
                                                                                       : 0;
    }
    const double* numbers(size_t count)
    {
        // Hands out the next count numbers of the flat list, so every call must pass the count
        // taken for that point.
        const double* p = nest_.numbers.data() + number_;
        number_ += count;
        return p;
    }

private:
    const CoordinateNest& nest_;
    std::vector<size_t> at_;
    size_t number_ = 0;
};

struct Reading {
    const std::string& file;
    size_t maxVertices;
    RegionsRead& read;
    size_t vertices = 0;
    std::map<std::string, size_t> leftOut; // what was left out -> how many
};

bool readRing(NestWalk& walk, size_t level, const std::string& which, Reading& reading, RegionRing& ring,
              std::string& why)
{
    const uint32_t points = walk.take(level);
    ring.reserve(points);
    for (uint32_t k = 0; k < points; ++k) {
        // The point's numbers are taken before the check, so a third number, a height, is passed
        // over with the rest of the slice.
        const uint32_t n = walk.take(level + 1);
        const double* v = walk.numbers(n);
        if (n < 2) {
            why = which + " has a point of fewer than two numbers";
            return false;
        }
        for (int c = 0; c < 2; ++c)
            if (!(std::fabs(v[c]) <= kMaxRegionCoordinate)) {
                why = which + " has a coordinate (" + CoordinateText(v[c]) + ") far beyond any picture";
                return false;
            }
        ring.push_back({v[0], v[1]});
    }
    // The running total is checked after the whole ring is read, so a ring may pass the limit by
    // its own size before the file is refused.
    reading.vertices += points;
    if (reading.vertices > reading.maxVertices) {
        why = "the regions hold more than " + std::to_string(reading.maxVertices) + " points, more than the program takes";
        return false;
    }
    // The size and closing checks come after reading so that the walk has consumed the whole ring
    // first.
    if (points < 4) {
        why = which + " has " + std::to_string(points) + " point" + (points == 1 ? "" : "s") +
              " (a ring needs four or more, the last one the first again)";
        return false;
    }
    if (!(ring.front() == ring.back())) {
        why = which + " is not closed: its last point (" + CoordinateText(ring.back().x) + ", " +
              CoordinateText(ring.back().y) + ") is not its first (" + CoordinateText(ring.front().x) + ", " +
              CoordinateText(ring.front().y) + ")";
        return false;
    }
    return true;
}

// One polygon's rings, from the level that counts them.
bool readPolygon(NestWalk& walk, size_t level, const std::string& prefix, Reading& reading, RegionPolygon& polygon,
                 std::string& why)
{
    const uint32_t rings = walk.take(level);
    if (rings == 0) {
        why = prefix + "a polygon with no ring";
        return false;
    }
    for (uint32_t r = 0; r < rings; ++r) {
        RegionRing ring;
        const std::string which = prefix + (r == 0 ? "its outline" : "hole " + std::to_string(r));
        if (!readRing(walk, level + 1, which, reading, ring, why))
            return false;
        if (r == 0)
            polygon.outline = std::move(ring);
        else
            polygon.holes.push_back(std::move(ring));
    }
    return true;
}

// The polygons of a geometry (Polygon, MultiPolygon, or those of a GeometryCollection); false with
// the reason for coordinates that are not a polygon's. Points and lines add to leftOver.
bool readGeometry(const ScannedValue& item, const GeoJsonNode& geometry, Reading& reading, Region& region,
                  size_t& leftOver, std::string& why, int depth = 0)
{
    const std::string* type = textOf(geometry.member("type"));
    if (!type) {
        why = "its geometry has no type";
        return false;
    }
    if (*type == "GeometryCollection") {
        const GeoJsonNode* parts = geometry.member("geometries");
        // Collections nested more than nine deep are refused with the same message as a missing
        // list.
        if (!parts || parts->kind != GeoJsonNode::Array || depth > 8) {
            why = "its GeometryCollection has no list of geometries";
            return false;
        }
        for (const GeoJsonNode& part : parts->items)
            if (!readGeometry(item, part, reading, region, leftOver, why, depth + 1))
                return false;
        return true;
    }
    if (*type != "Polygon" && *type != "MultiPolygon") {
        if (!isGeometryType(*type)) {
            why = "its geometry is of a type GeoJSON does not have (" + *type + ")";
            return false;
        }
        // Points and lines are counted, not refused, so the caller can note them.
        ++leftOver;
        return true;
    }
    const GeoJsonNode* coordinates = geometry.member("coordinates");
    const CoordinateNest* nest = coordinates ? item.nest(*coordinates) : nullptr;
    const bool multi = *type == "MultiPolygon";
    if (!nest || nest->depth == 0) {
        why = "its " + *type + " has no coordinates";
        return false;
    }
    // A Polygon nests rings, points and numbers (depth 3); a MultiPolygon nests polygons above
    // them (depth 4).
    if (nest->depth != (multi ? 4 : 3)) {
        why = "its coordinates are not nested as a " + *type + "'s are";
        return false;
    }
    NestWalk walk(*nest);
    if (!multi) {
        RegionPolygon polygon;
        if (!readPolygon(walk, 0, "", reading, polygon, why))
            return false;
        region.polygons.push_back(std::move(polygon));
        return true;
    }
    const uint32_t polygons = walk.take(0);
    if (polygons == 0) {
        why = "its MultiPolygon has no polygon";
        return false;
    }
    for (uint32_t p = 0; p < polygons; ++p) {
        RegionPolygon polygon;
        if (!readPolygon(walk, 1, "polygon " + std::to_string(p + 1) + ", ", reading, polygon, why))
            return false;
        region.polygons.push_back(std::move(polygon));
    }
    return true;
}

bool colourOf(const GeoJsonNode* v, std::array<int, 3>& rgb)
{
    if (!v)
        return false;
    // Only the first three items are read; each must be a number from 0 to 255, and a fraction is
    // cut to its whole part.
    if (v->kind == GeoJsonNode::Array && v->items.size() >= 3) {
        for (size_t c = 0; c < 3; ++c) {
            const GeoJsonNode& x = v->items[c];
            if (x.kind != GeoJsonNode::Number || !(x.number >= 0 && x.number <= 255))
                return false;
            rgb[c] = static_cast<int>(x.number);
        }
        return true;
    }
    // QuPath's older packed form: a signed 32-bit ARGB number.
    if (v->kind == GeoJsonNode::Number && std::fabs(v->number) < 4294967296.0) {
        const auto packed = static_cast<uint32_t>(static_cast<int64_t>(v->number));
        rgb = {static_cast<int>((packed >> 16) & 255), static_cast<int>((packed >> 8) & 255),
               static_cast<int>(packed & 255)};
        return true;
    }
    return false;
}

void readProperties(const GeoJsonNode* properties, Region& region)
{
    if (!properties || properties->kind != GeoJsonNode::Object)
        return;
    if (const std::string* name = textOf(properties->member("name")))
        region.name = *name;
    std::array<int, 3> rgb{};
    // A classification may be a plain string or an object; an object's names list is joined with
    // ": ", as ["Tumor", "Positive"] gives "Tumor: Positive".
    if (const GeoJsonNode* c = properties->member("classification")) {
        if (c->kind == GeoJsonNode::String) {
            region.className = c->text;
        } else if (c->kind == GeoJsonNode::Object) {
            if (const std::string* name = textOf(c->member("name"))) {
                region.className = *name;
            } else if (const GeoJsonNode* names = c->member("names"); names && names->kind == GeoJsonNode::Array) {
                for (const GeoJsonNode& n : names->items)
                    if (n.kind == GeoJsonNode::String)
                        region.className += (region.className.empty() ? "" : ": ") + n.text;
            }
            if (colourOf(c->member("color"), rgb) || colourOf(c->member("colorRGB"), rgb))
                region.colour = rgb;
        }
    }
    // The properties' own colour is used only when the classification gave none.
    if (!region.colour && (colourOf(properties->member("color"), rgb) || colourOf(properties->member("colorRGB"), rgb)))
        region.colour = rgb;
    // A value that is not a boolean leaves the region unmarked.
    if (const GeoJsonNode* e = properties->member("exclusion"); e && e->kind == GeoJsonNode::Bool)
        region.exclusion = e->boolean;
    // Measurements come either as an object of name to number or as a list of {name, value}
    // entries; entries without a number are passed over.
    if (const GeoJsonNode* m = properties->member("measurements")) {
        if (m->kind == GeoJsonNode::Object) {
            for (const GeoJsonMember& member : m->members)
                if (member.value.kind == GeoJsonNode::Number)
                    region.measurements.push_back({member.name, member.value.number});
        } else if (m->kind == GeoJsonNode::Array) {
            for (const GeoJsonNode& entry : m->items) {
                const std::string* name = textOf(entry.member("name"));
                const GeoJsonNode* value = entry.member("value");
                if (name && value && value->kind == GeoJsonNode::Number)
                    region.measurements.push_back({*name, value->number});
            }
        }
    }
}

bool takeFeature(const ScannedValue& item, size_t number, Reading& reading, std::string& error)
{
    const GeoJsonNode& f = item.value;
    const std::string where = reading.file + ", feature " + std::to_string(number);
    const std::string* type = textOf(f.member("type"));
    // A bare geometry is taken as a feature with no properties and no id.
    if (f.kind != GeoJsonNode::Object || !type || (*type != "Feature" && !isGeometryType(*type))) {
        error = where + ": it is neither a GeoJSON Feature nor a geometry";
        return false;
    }
    const bool feature = *type == "Feature";
    const GeoJsonNode* geometry = feature ? f.member("geometry") : &f;
    const GeoJsonNode* properties = feature ? f.member("properties") : nullptr;
    const std::string* id = feature ? textOf(f.member("id")) : nullptr;

    // What QuPath calls the object: its objectType, or in older files the class named by its id.
    std::string objectType;
    if (properties && properties->kind == GeoJsonNode::Object)
        if (const std::string* t = textOf(properties->member("objectType")))
            objectType = lower(*t);
    // objectType from the properties wins; the id is read as a class name only when there is none.
    if (objectType.empty() && id) {
        if (*id == "PathAnnotationObject")
            objectType = "annotation";
        else if (*id == "PathDetectionObject")
            objectType = "detection";
        else if (*id == "PathCellObject")
            objectType = "cell";
        else if (*id == "PathTileObject")
            objectType = "tile";
    }
    // Any other object is counted under its type, as "detection object", and does not stop the
    // reading.
    if (!objectType.empty() && objectType != "annotation") {
        ++reading.leftOut[objectType + " object"];
        return true;
    }
    if (!geometry || geometry->kind == GeoJsonNode::Null) {
        ++reading.leftOut["feature with no geometry"];
        return true;
    }
    Region region;
    readProperties(properties, region);
    // An id that begins with "Path" names the old class, not the object, so it is not kept as the
    // region's id.
    if (id && id->rfind("Path", 0) != 0)
        region.id = *id;
    region.sourceFile = reading.file;
    region.sourceFeature = static_cast<int>(number);
    if (geometry->kind != GeoJsonNode::Object) {
        error = RegionLabel(region) + ": its geometry is not a JSON object";
        return false;
    }
    size_t leftOver = 0;
    std::string why;
    if (!readGeometry(item, *geometry, reading, region, leftOver, why)) {
        error = RegionLabel(region) + ": " + why;
        return false;
    }
    // A geometry of points and lines alone leaves no polygon, and the feature is counted as left
    // out.
    if (region.polygons.empty()) {
        ++reading.leftOut["point or line annotation"];
        return true;
    }
    if (leftOver)
        reading.read.notes.push_back(RegionLabel(region) + ": its points and lines are left out; they have no area");
    reading.read.regions.push_back(std::move(region));
    return true;
}

} // namespace

bool ReadRegionsGeoJson(std::string_view text, const std::string& fileName, RegionsRead& read, std::string& error,
                        size_t maxVertices)
{
    // Cleared first, so a failed read returns no regions from an earlier one.
    read = RegionsRead{};
    Reading reading{fileName, maxVertices, read, 0, {}};
    bool refused = false;
    const auto onItem = [&](ScannedValue& item, size_t number, std::string& why) {
        refused = !takeFeature(item, number, reading, why);
        return !refused;
    };
    ScannedValue top;
    size_t item = 0;
    std::string why;
    // A point may have a third number (a height), which is read and left.
    if (!ScanGeoJson(text, 3 * maxVertices + 3, onItem, top, why, item)) {
        // When takeFeature refused, why already names the region; otherwise it is the scanner's
        // reason, given with the feature's number when there is one.
        error = refused ? why
                        : fileName + (item ? ", feature " + std::to_string(item) : std::string()) +
                              ": the text is no GeoJSON: " + why;
        return false;
    }
    const GeoJsonNode& root = top.value;
    const std::string* type = textOf(root.member("type"));
    if (root.kind == GeoJsonNode::Object) {
        if (type && *type == "FeatureCollection") {
            const GeoJsonNode* features = root.member("features");
            if (!features || features->kind != GeoJsonNode::Array) {
                error = fileName + ": its FeatureCollection has no list of features";
                return false;
            }
        } else if (!takeFeature(top, 1, reading, error)) {
            return false;
        }
    } else if (root.kind != GeoJsonNode::Array) {
        error = fileName + ": the text is no GeoJSON: neither an object nor a list of features";
        return false;
    }
    std::string leftOut;
    // leftOut is a std::map, so the summary lists the kinds in alphabetical order, as "2 cell
    // objects, 1 detection object".
    for (const auto& [what, count] : reading.leftOut)
        leftOut += (leftOut.empty() ? "" : ", ") + std::to_string(count) + " " + what + (count == 1 ? "" : "s");
    if (read.regions.empty()) {
        error = fileName + ": it holds no region (a Polygon or MultiPolygon annotation)" +
                (leftOut.empty() ? std::string() : "; left out: " + leftOut);
        return false;
    }
    if (!leftOut.empty())
        read.notes.insert(read.notes.begin(), fileName + ": left out, as they are not regions: " + leftOut);
    return true;
}

bool ReadRegionsFile(const std::string& path, RegionsRead& read, std::string& error)
{
    read = RegionsRead{};
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = path + ": no such file";
        return false;
    }
    // The size is checked before any memory is given for the text.
    if (static_cast<unsigned long long>(info.st_size) > kMaxRegionsFileBytes) {
        error = path + ": larger than the 1 GiB a regions file may be";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text;
    text.resize(static_cast<size_t>(info.st_size));
    // The read must fill exactly the size stat gave and find the end of the file right after it,
    // so a file that changed size since stat is refused.
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size())) ||
        in.peek() != std::ifstream::traits_type::eof()) {
        error = path + ": it cannot be read";
        return false;
    }
    return ReadRegionsGeoJson(text, path, read, error);
}

} // namespace tintara

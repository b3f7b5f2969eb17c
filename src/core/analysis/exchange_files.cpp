/*
 * Writes a picture's targets, and optionally its nuclei, as a GeoJSON feature collection and as a
 * point table, and reads target centres back from GeoJSON. It also traces each nucleus's outline
 * from a label image for those features. The writers place each target at its pixel's centre
 * (index plus 0.5), and GeoJsonCentres subtracts that half again, so a written target reads back
 * at its own pixel. Every written feature is a detection with a kind, and the reader skips the
 * kind "nucleus", so a file written here yields only its targets. Nuclei without a usable outline
 * are written as centre points.
 */
#include "core/analysis/exchange_files.h"

#include "core/base/json_value.h"
#include "core/base/numbers.h"
#include "core/regions/regions_geojson_writer.h"
#include "core/stain/stain_tables.h"
#include "core/targets/target_marks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

namespace tintara {

namespace {

// A coordinate: the shortest decimal that reads back as the same number, or null where there is
// none.
std::string coordinate(double v)
{
    // JSON has no NaN or infinity, so such a coordinate becomes null.
    return std::isfinite(v) ? ExactNumber(v) : "null";
}

std::string measurement(double v, int decimals)
{
    // Where FixedNumber gives no text for a value, the JSON gets null in its place.
    const std::string text = FixedNumber(v, decimals);
    return text.empty() ? "null" : text;
}

// A text cell of a CSV table, quoted where it holds a comma, a quote or a line break.
std::string CsvText(const std::string& text)
{
    // Standard CSV quoting: a,b becomes "a,b", and each quote inside is doubled.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

bool numberCell(const std::string& cell, double& v)
{
    const char* end = cell.data() + cell.size();
    const auto [ptr, ec] = std::from_chars(cell.data(), end, v);
    // The whole cell must read as one finite number. Only then is it copied into the JSON as
    // written; any other cell is left out of the measurements.
    return !cell.empty() && ec == std::errc() && ptr == end && std::isfinite(v);
}

std::string colourArray(ColorValue c)
{
    return "[" + std::to_string(redOf(c)) + "," + std::to_string((c >> 8) & 255) + "," + std::to_string((c >> 16) & 255) +
           "]";
}

std::string classification(const std::string& name, ColorValue colour)
{
    return "\"classification\":{\"name\":" + JsonString(name) + ",\"color\":" + colourArray(colour) + "}";
}

std::string point(double x, double y)
{
    // Adds 0.5 to move a pixel index to its centre: pixel (10, 4) is written at (10.5, 4.5).
    return "{\"type\":\"Point\",\"coordinates\":[" + coordinate(x + 0.5) + "," + coordinate(y + 0.5) + "]}";
}

std::string polygon(const std::vector<std::pair<int, int>>& ring)
{
    std::string text = "{\"type\":\"Polygon\",\"coordinates\":[[";
    for (size_t k = 0; k < ring.size(); ++k)
        text += (k ? ",[" : "[") + std::to_string(ring[k].first) + "," + std::to_string(ring[k].second) + "]";
    return text + "]]}";
}

// kind tells a target from a nucleus when the file is read back as targets.
std::string feature(const std::string& id, const std::string& geometry, const std::string& name, const char* kind,
                    const std::string& classified, const std::string& measurements)
{
    return "{\"type\":\"Feature\",\"id\":" + JsonString(id) + ",\"geometry\":" + geometry +
           ",\"properties\":{\"objectType\":\"detection\",\"name\":" + JsonString(name) + ",\"kind\":\"" + kind + "\"," +
           classified + ",\"measurements\":{" + measurements + "}}}";
}

// The name a target is classified by: the setup's name of the first type that counted it
// ("Type N" where it names none), "Unclassified" where none did.
std::string typeName(const TargetRow& r, const TypeLooks& looks)
{
    // Type 7 stands for no type. For example, types {3, 5} use names[2], or "Type 3" when that
    // name is empty; a type above 7 clamps to 7 and reads Unclassified.
    const int type = r.types.empty() ? 7 : r.types.front();
    const int index = std::clamp(type, 1, 7) - 1;
    if (index >= 6)
        return "Unclassified";
    const std::string& name = looks.names[static_cast<size_t>(index)];
    return name.empty() ? "Type " + std::to_string(type) : name;
}

// QuPath's own names and colours of the intensity classes.
struct Tier {
    const char* name;
    ColorValue colour;
};
// Indexed by a nucleus's tier, which is clamped to 0..3 before use.
constexpr Tier kTiers[] = {{"Negative", rgbColor(112, 112, 225)},
                           {"1+", rgbColor(255, 215, 0)},
                           {"2+", rgbColor(224, 142, 0)},
                           {"3+", rgbColor(200, 0, 0)}};

} // namespace

std::string TargetsGeoJson(const std::vector<TargetRow>& rows, const std::vector<std::string>& extraColumns,
                           int diameter, const TypeLooks& looks, const NucleiMeasurement* nuclei,
                           std::string_view idSeed)
{
    // Targets and nuclei get separate seeds, so target 1 and nucleus 1 get their ids from
    // different inputs.
    const std::string targetSeed = std::string(idSeed) + "\ntarget", nucleusSeed = std::string(idSeed) + "\nnucleus";
    std::string out = "{\"type\":\"FeatureCollection\",\"features\":[";
    bool first = true;
    const auto add = [&](const std::string& f) {
        out += (first ? "\n" : ",\n") + f;
        first = false;
    };
    for (const TargetRow& r : rows) {
        const int type = r.types.empty() ? 7 : r.types.front();
        const int index = std::clamp(type, 1, 7) - 1;
        const std::string name = typeName(r, looks);
        // Types 1 to 6 take the setup's colour where it gives one. Unclassified and types without
        // a colour take StandardMarkFill of their index.
        const ColorValue colour =
            index < 6 && looks.colours[static_cast<size_t>(index)] ? *looks.colours[static_cast<size_t>(index)]
                                                                     : StandardMarkFill(index);
        std::string m = "\"id\":" + std::to_string(r.id) + ",\"type\":" + std::to_string(type) +
                        ",\"R\":" + std::to_string(r.R) +
                        ",\"G\":" + std::to_string(r.G) + ",\"B\":" + std::to_string(r.B) +
                        ",\"H\":" + measurement(r.H, 2) + ",\"S\":" + measurement(r.S, 2) +
                        ",\"L\":" + measurement(r.L, 2) + ",\"diameter_px\":" + std::to_string(diameter);
        // Extra columns are paired with cells by position, up to the shorter of the two lists.
        for (size_t k = 0; k < extraColumns.size() && k < r.extra.size(); ++k)
            if (double v = 0; numberCell(r.extra[k], v))
                m += "," + JsonString(extraColumns[k]) + ":" + r.extra[k];
        add(feature(StableRegionId(targetSeed, static_cast<size_t>(r.id)), point(r.x, r.y),
                    "Target " + std::to_string(r.id), "target", classification(name, colour), m));
    }
    if (nuclei) {
        // The nuclei drawn by hand follow the nuclei found, with their outlines as drawn.
        const size_t foundCount = nuclei->nuclei.size() - std::min(nuclei->nuclei.size(), nuclei->drawnOutlines.size());
        // Outlines are traced only when the label image holds exactly the found nuclei. Otherwise
        // each found nucleus gets an empty outline, so it is written as a point.
        std::vector<std::vector<std::pair<int, int>>> outlines =
            nuclei->labels.count == static_cast<int>(foundCount) && nuclei->labels.count > 0
                ? NucleusOutlines(nuclei->labels)
                : std::vector<std::vector<std::pair<int, int>>>(foundCount);
        // Appending the drawn outlines after the found ones keeps outlines[i] matched to
        // nuclei[i].
        outlines.insert(outlines.end(), nuclei->drawnOutlines.begin(), nuclei->drawnOutlines.end());
        const StainMatrix& matrix = nuclei->matrix;
        for (size_t i = 0; i < nuclei->nuclei.size(); ++i) {
            const NucleusValues& v = nuclei->nuclei[i];
            // A nucleus with no tier given counts as tier 0, "Negative".
            const int tier = i < nuclei->tiers.size() ? std::clamp(nuclei->tiers[i], 0, 3) : 0;
            std::string m = "\"id\":" + std::to_string(i + 1) + ",\"area_px\":" + std::to_string(v.area);
            // One optical-density mean per channel of the stain matrix, each named after that
            // channel's stain.
            for (size_t c = 0; c < 3; ++c)
                m += "," + JsonString(StainColumnName(matrix.names[c]) + "_od") + ":" + measurement(v.mean[c], 4);
            m += ",\"tier\":" + std::to_string(tier);
            // A GeoJSON ring needs at least four positions, the closing one included; a shorter
            // outline falls back to the nucleus's centre point.
            const std::string geometry =
                i < outlines.size() && outlines[i].size() >= 4 ? polygon(outlines[i]) : point(v.x, v.y);
            // What the user's review did to the nucleus, beside its class.
            const std::string edited = i < nuclei->edited.size() && !nuclei->edited[i].empty()
                                           ? "\"edited\":" + JsonString(nuclei->edited[i]) + ","
                                           : std::string();
            add(feature(StableRegionId(nucleusSeed, i + 1), geometry, "Nucleus " + std::to_string(i + 1), "nucleus",
                        edited + classification(kTiers[tier].name, kTiers[tier].colour), m));
        }
    }
    return out + "\n]}\n";
}

std::string NapariPointsCsv(const std::vector<TargetRow>& rows, const TypeLooks* looks,
                            const std::vector<std::string>& extraColumns)
{
    // The tier column is located once by name; without one the table has no tier column.
    const auto tierAt = std::find(extraColumns.begin(), extraColumns.end(), "tier");
    const size_t tier = static_cast<size_t>(tierAt - extraColumns.begin());
    const bool tiers = tierAt != extraColumns.end();
    std::string out = std::string("index,axis-0,axis-1") + (looks ? ",type" : "") + (tiers ? ",tier" : "") + "\n";
    for (size_t k = 0; k < rows.size(); ++k) {
        // axis-0 is the row (y) and axis-1 the column (x). Unlike the GeoJSON, these coordinates
        // are the pixel indices without the 0.5.
        out += std::to_string(k) + "," + coordinate(rows[k].y) + "," + coordinate(rows[k].x);
        if (looks)
            out += "," + CsvText(typeName(rows[k], *looks));
        // A row with fewer extra cells than the header gets an empty tier cell.
        if (tiers)
            out += "," + (tier < rows[k].extra.size() ? rows[k].extra[tier] : std::string());
        out += "\n";
    }
    return out;
}

// Traces each label's boundary from unit edges between its pixels and anything else. It follows
// those edges corner to corner into rings, keeps the ring with the most corners, and then merges
// straight runs.
std::vector<std::vector<std::pair<int, int>>> NucleusOutlines(const NucleusLabels& l)
{
    using Corner = std::pair<int, int>;
    const int w = l.width, h = l.height;
    // One edge list per label 1..count; a negative count gives none.
    std::vector<std::vector<std::pair<Corner, Corner>>> edges(static_cast<size_t>(std::max(l.count, 0)));
    const auto label = [&](int x, int y) {
        // Outside the picture reads as label 0, so nuclei touching the border still get edges
        // along it.
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : l.labels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    };
    // The edges between a nucleus and what is not it, each leaving the nucleus on its right as it
    // runs (clockwise on the picture).
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int32_t n = label(x, y);
            // Labels 0 and those above count are background here.
            if (n <= 0 || n > l.count)
                continue;
            auto& e = edges[static_cast<size_t>(n - 1)];
            // Each side facing another label adds one edge, directed with the pixel on its right
            // in y-down coordinates. A lone pixel at (2,3) gives (2,3)→(3,3)→(3,4)→(2,4)→(2,3).
            if (label(x, y - 1) != n)
                e.push_back({{x, y}, {x + 1, y}});
            if (label(x + 1, y) != n)
                e.push_back({{x + 1, y}, {x + 1, y + 1}});
            if (label(x, y + 1) != n)
                e.push_back({{x + 1, y + 1}, {x, y + 1}});
            if (label(x - 1, y) != n)
                e.push_back({{x, y + 1}, {x, y}});
        }
    std::vector<std::vector<Corner>> outlines(edges.size());
    for (size_t n = 0; n < edges.size(); ++n) {
        // A multimap, because a corner can start two edges where parts of a nucleus touch
        // diagonally.
        std::multimap<Corner, size_t> from;
        for (size_t k = 0; k < edges[n].size(); ++k)
            from.emplace(edges[n][k].first, k);
        std::vector<bool> used(edges[n].size(), false);
        std::vector<Corner> best;
        // Each unused edge starts a new ring, so separate parts and holes each form their own
        // ring. Only the ring with the most corners is kept.
        for (size_t start = 0; start < edges[n].size(); ++start) {
            if (used[start])
                continue;
            std::vector<Corner> ring{edges[n][start].first};
            size_t at = start;
            // Follows the edges until none unused leaves the current corner; a closed ring ends
            // back at its start, with that corner written twice.
            while (true) {
                used[at] = true;
                const Corner end = edges[n][at].second;
                ring.push_back(end);
                // Where two edges leave one corner (parts touching at a corner), the one turning
                // right keeps each part's outline apart.
                const int dx = end.first - edges[n][at].first.first, dy = end.second - edges[n][at].first.second;
                size_t next = edges[n].size();
                int bestTurn = 3;
                for (auto [it, stop] = from.equal_range(end); it != stop; ++it) {
                    if (used[it->second])
                        continue;
                    const Corner to = edges[n][it->second].second;
                    const int ex = to.first - end.first, ey = to.second - end.second;
                    // In y-down picture coordinates a positive cross product is a right turn. The
                    // preference is right, then straight, then left.
                    const int cross = dx * ey - dy * ex; // > 0: a right turn on the picture
                    const int turn = cross > 0 ? 0 : cross == 0 ? 1 : 2;
                    if (turn < bestTurn) {
                        bestTurn = turn;
                        next = it->second;
                    }
                }
                if (next == edges[n].size())
                    break;
                at = next;
            }
            if (ring.size() > best.size())
                best = std::move(ring);
        }
        // Straight runs as their two ends.
        std::vector<Corner> ring;
        // Drops a middle corner whenever three in a row lie on one line: (0,0),(1,0),(2,0) becomes
        // (0,0),(2,0).
        for (size_t k = 0; k < best.size(); ++k) {
            if (ring.size() >= 2) {
                const Corner& a = ring[ring.size() - 2];
                const Corner& b = ring.back();
                const Corner& c = best[k];
                if ((b.first - a.first) * (c.second - b.second) == (b.second - a.second) * (c.first - b.first)) {
                    ring.back() = c;
                    continue;
                }
            }
            ring.push_back(best[k]);
        }
        outlines[n] = std::move(ring);
    }
    return outlines;
}

namespace {

// The first two numbers of a position ([x, y, ...]); false when it is no such array.
bool position(const JsonValue& p, double& x, double& y)
{
    // Numbers after the first two, such as a height, are ignored.
    if (p.kind() != JsonValue::Array)
        return false;
    JsonElements elements(p);
    JsonValue v;
    if (!elements.next(v) || v.kind() != JsonValue::Number)
        return false;
    x = v.number();
    if (!elements.next(v) || v.kind() != JsonValue::Number)
        return false;
    y = v.number();
    return true;
}

// The centroid and area of a ring, its corners read one by one: the area-weighted centroid, or
// for a ring of no area (a line, or a bow tie whose halves cancel) the mean of its corners, the
// closing corner (the first written again at the end) counted once.
bool ringCentroid(const JsonValue& ring, double& cx, double& cy, double& area)
{
    if (ring.kind() != JsonValue::Array)
        return false;
    size_t count = 0;
    double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
    double a = 0, x = 0, y = 0, sumX = 0, sumY = 0;
    const auto edge = [&](double x0, double y0, double x1, double y1) {
        // Shoelace terms: their sum is twice the signed area, and the weighted sums give the
        // centroid.
        const double cross = x0 * y1 - x1 * y0;
        a += cross;
        x += (x0 + x1) * cross;
        y += (y0 + y1) * cross;
    };
    JsonElements corners(ring);
    for (JsonValue corner; corners.next(corner);) {
        double px = 0, py = 0;
        if (!position(corner, px, py))
            return false;
        if (count == 0) {
            firstX = px;
            firstY = py;
        } else {
            edge(lastX, lastY, px, py);
        }
        sumX += px;
        sumY += py;
        lastX = px;
        lastY = py;
        ++count;
    }
    // Fewer than three corners make no ring.
    if (count < 3)
        return false;
    // The closing edge from the last corner back to the first. When the file already repeats the
    // first corner this edge adds nothing, so open and closed rings give the same result.
    edge(lastX, lastY, firstX, firstY);
    // Example: (0,0),(2,0),(0,0) has no area; the repeated first corner is dropped, giving the
    // mean of two corners, (1,0).
    if (a == 0) {
        if (lastX == firstX && lastY == firstY) {
            sumX -= lastX;
            sumY -= lastY;
            --count;
        }
        cx = sumX / static_cast<double>(count);
        cy = sumY / static_cast<double>(count);
        area = 0;
        return true;
    }
    // Dividing by the signed area makes the centroid the same whichever way the ring runs. The
    // square (0,0),(2,0),(2,2),(0,2) gives a = 8, centre (1,1) and area 4.
    cx = x / (3 * a);
    cy = y / (3 * a);
    area = std::fabs(a / 2);
    return true;
}

// The first element of an array (a polygon's outer ring); none when it is empty or no array.
std::optional<JsonValue> firstItem(const JsonValue& list)
{
    JsonElements elements(list);
    JsonValue first;
    return elements.next(first) ? std::optional<JsonValue>(first) : std::nullopt;
}

bool geometryCentre(const JsonValue& g, double& x, double& y, std::string& error)
{
    // members returns the asked members in the asked order, each empty where absent.
    const auto found = g.members({"type", "coordinates"});
    const std::optional<JsonValue>& type = found[0];
    const std::optional<JsonValue>& coordinates = found[1];
    if (!type || type->kind() != JsonValue::String || !coordinates) {
        error = "a geometry without its type and coordinates";
        return false;
    }
    const std::string name = type->text();
    double area = 0;
    if (name == "Point") {
        if (position(*coordinates, x, y))
            return true;
    } else if (name == "Polygon") {
        // Only the outer ring counts; holes do not move the centre.
        if (const std::optional<JsonValue> outer = firstItem(*coordinates); outer && ringCentroid(*outer, x, y, area))
            return true;
    } else if (name == "MultiPolygon") {
        // The polygon with the largest area gives the centre. best starts at -1 so a polygon of
        // zero area can still win, and on equal areas the first one stays.
        double best = -1;
        coordinates->forEachItem([&](const JsonValue& polygon) {
            double px = 0, py = 0;
            if (const std::optional<JsonValue> outer = firstItem(polygon);
                outer && ringCentroid(*outer, px, py, area) && area > best) {
                best = area;
                x = px;
                y = py;
            }
            // An unreadable polygon is passed over; only when none could be read does the geometry
            // fail below.
            return true;
        });
        if (best >= 0)
            return true;
    } else {
        error = "a geometry of type " + name + " (only Point, MultiPoint, Polygon and MultiPolygon give targets)";
        return false;
    }
    // Reached when a Point, Polygon or MultiPolygon could not be read.
    error = "a " + name + " whose coordinates are not numbers as GeoJSON gives them";
    return false;
}

bool isText(const std::optional<JsonValue>& value, std::string_view text)
{
    return value && value->kind() == JsonValue::String && value->text() == text;
}

// A feature's class as QuPath writes it: classification's name, the names of a derived class
// joined by ": ", or a class given as plain text; empty for none.
std::string classOf(const std::optional<JsonValue>& properties)
{
    const std::optional<JsonValue> c =
        properties && properties->kind() == JsonValue::Object ? properties->member("classification") : std::nullopt;
    if (!c)
        return {};
    if (c->kind() == JsonValue::String)
        return c->text();
    if (c->kind() != JsonValue::Object)
        return {};
    const auto found = c->members({"name", "names"});
    // A single name wins over the names list; ["Tumor", "Positive"] joins to "Tumor: Positive".
    if (found[0] && found[0]->kind() == JsonValue::String)
        return found[0]->text();
    std::string joined;
    if (found[1] && found[1]->kind() == JsonValue::Array)
        found[1]->forEachItem([&](const JsonValue& n) {
            if (n.kind() == JsonValue::String)
                joined += (joined.empty() ? "" : ": ") + n.text();
            return true;
        });
    return joined;
}

// What kind of object a feature is, as QuPath says it: properties.objectType, or in files of its
// older versions the feature's id naming the object's class; empty when neither says.
std::string objectTypeOf(const std::optional<JsonValue>& properties, const std::optional<JsonValue>& id)
{
    // objectType takes precedence; the older class names in the id are consulted only when it is
    // absent.
    if (properties && properties->kind() == JsonValue::Object)
        if (const std::optional<JsonValue> t = properties->member("objectType"); t && t->kind() == JsonValue::String)
            return t->text();
    if (id && id->kind() == JsonValue::String) {
        const std::string old = id->text();
        if (old == "PathAnnotationObject")
            return "annotation";
        if (old == "PathDetectionObject")
            return "detection";
        if (old == "PathCellObject")
            return "cell";
        if (old == "PathTileObject")
            return "tile";
    }
    return {};
}

std::string geometryType(const JsonValue& geometry)
{
    const std::optional<JsonValue> t = geometry.member("type");
    return t && t->kind() == JsonValue::String ? t->text() : std::string();
}

std::string plural(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

bool GeoJsonCentres(std::string_view text, std::vector<TargetCentre>& centres, std::string& error,
                    TargetsFileContext* context)
{
    centres.clear();
    JsonValue root;
    if (!ParseJson(text, root, error)) {
        error = "the GeoJSON cannot be read: " + error;
        return false;
    }
    int number = 0;
    std::vector<std::string> classes;
    bool anyClass = false;
    size_t annotations = 0;
    std::map<std::string, size_t> otherObjects;
    const auto add = [&](double x, double y, const std::string& className) {
        // Subtracts the 0.5 the writer adds. All points of one MultiPoint share their feature's
        // number.
        centres.push_back({x - 0.5, y - 0.5, number, true});
        classes.push_back(className);
        anyClass = anyClass || !className.empty();
    };
    // One feature (or a bare geometry) after the other, read where it lies.
    const auto feature = [&](const JsonValue& f) {
        // Counted for every feature, skipped ones included, so numbers in messages and centres
        // follow the file's order.
        ++number;
        const auto found = f.members({"type", "geometry", "properties", "id"});
        // An object that is not a Feature is taken as a bare geometry.
        const std::optional<JsonValue> geometry = isText(found[0], "Feature") ? found[1] : std::optional<JsonValue>(f);
        if (!geometry || geometry->kind() != JsonValue::Object) {
            error = "feature " + std::to_string(number) + " of the GeoJSON has no geometry";
            return false;
        }
        const std::optional<JsonValue>& properties = found[2];
        // The nuclei of a file this program wrote are not its targets.
        if (properties && isText(properties->member("kind"), "nucleus"))
            return true;
        const std::string type = geometryType(*geometry);
        const bool points = type == "Point" || type == "MultiPoint";
        // Targets are the objects QuPath finds one by one (detections and cells) and the points
        // its counting tool places (point annotations). Its other annotations are areas (regions),
        // and tiles are pieces of a picture: neither is a target.
        const std::string objectType = objectTypeOf(properties, found[3]);
        if (objectType == "annotation" && !points) {
            ++annotations;
            return true;
        }
        // A feature saying nothing of its object type is taken as a target.
        if (!objectType.empty() && objectType != "annotation" && objectType != "detection" && objectType != "cell") {
            ++otherObjects[objectType];
            return true;
        }
        const std::string className = classOf(properties);
        if (type == "MultiPoint") {
            const std::optional<JsonValue> coordinates = geometry->member("coordinates");
            if (!coordinates || coordinates->kind() != JsonValue::Array) {
                error = "feature " + std::to_string(number) + " of the GeoJSON: a MultiPoint without its list of points";
                return false;
            }
            int point = 0;
            // One unreadable point fails the whole read, through forEachItem's false.
            return coordinates->forEachItem([&](const JsonValue& p) {
                ++point;
                double x = 0, y = 0;
                if (!position(p, x, y)) {
                    error = "feature " + std::to_string(number) + " of the GeoJSON: point " + std::to_string(point) +
                            " of its MultiPoint is not two numbers as GeoJSON gives them";
                    return false;
                }
                add(x, y, className);
                return true;
            });
        }
        double x = 0, y = 0;
        if (!geometryCentre(*geometry, x, y, error)) {
            error = "feature " + std::to_string(number) + " of the GeoJSON: " + error;
            return false;
        }
        add(x, y, className);
        return true;
    };
    bool read = true;
    const auto found = root.members({"type", "features"});
    // The root may be an array of features, a FeatureCollection, or one feature or geometry on its
    // own.
    if (root.kind() == JsonValue::Array) {
        read = root.forEachItem(feature);
    } else if (isText(found[0], "FeatureCollection")) {
        const std::optional<JsonValue>& list = found[1];
        if (!list || list->kind() != JsonValue::Array) {
            error = "the GeoJSON FeatureCollection has no list of features";
            return false;
        }
        read = list->forEachItem(feature);
    } else {
        read = feature(root);
    }
    // On failure no partial list is left behind, and its memory is released.
    if (!read) {
        centres.clear();
        centres.shrink_to_fit();
        return false;
    }
    if (context) {
        // classes runs parallel to centres. It is handed over only when some feature had a class;
        // otherwise it is emptied, so callers see no classes.
        if (anyClass)
            context->classes = std::move(classes);
        else
            context->classes.clear();
        // Notes are appended to what the context already holds, one for annotations and one for
        // each other object type.
        if (annotations > 0)
            context->notes.push_back(plural(annotations, "annotation (an area QuPath draws) was", "annotations (areas QuPath draws) were") +
                                     " left out: only detections, cells and points are targets");
        for (const auto& [objectType, count] : otherObjects)
            context->notes.push_back(plural(count, "object", "objects") + " of type " + objectType +
                                     " left out: only detections, cells and points are targets");
    }
    return true;
}

} // namespace tintara

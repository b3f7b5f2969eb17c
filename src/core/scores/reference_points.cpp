/*
 * Reads reference points, each a position with a class, from GeoJSON or from a delimited table,
 * and matches reference files to pictures by name. ParseReferencePoints chooses the reader by the
 * first non-blank character. Both readers pass each position to addPoint, which keeps it under a
 * known class or counts it in LeftOut, and those counts become notes. CheckReferenceOnPicture then
 * rejects a set with any point off the picture. MatchReferenceFiles pairs each picture with the
 * one file whose name, without its extension, is the picture's whole name or else its stem.
 */
#include "core/scores/reference_points.h"

#include "core/base/json_value.h"
#include "core/base/numbers.h"
#include "core/scores/small_csv.h"

#include <charconv>
#include <cmath>
#include <map>

namespace tintara {

namespace {

// Lowers ASCII letters only; every other byte passes through unchanged.
std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Takes the trimmed cell, skips a leading '+' that from_chars would refuse, and requires the whole
// cell to be consumed and the result to be finite. For example, " +12.5 " gives 12.5, "12,5" fails
// because the comma is left over, and "inf" fails on isfinite.
bool numberOf(std::string_view text, double& value)
{
    const std::string cell = TrimmedCell(text);
    const char* begin = cell.data();
    if (!cell.empty() && cell[0] == '+')
        ++begin;
    const auto [end, ec] = std::from_chars(begin, cell.data() + cell.size(), value);
    return !cell.empty() && ec == std::errc() && end == cell.data() + cell.size() && std::isfinite(value);
}

// What was left out, counted by reason, for the notes.
struct LeftOut {
    // A map keeps the unknown names sorted, so their notes come out in a fixed order.
    std::map<std::string, long long> classes; // unknown class name -> points
    long long unclassified = 0;
    long long otherGeometries = 0;

    // Appends one note per unknown class name, then one for unclassified points and one for other
    // geometries, each only when its count is above zero.
    void notes(std::vector<std::string>& out) const
    {
        for (const auto& [name, n] : classes)
            out.push_back(intText(n) + (n == 1 ? " point" : " points") + " of the class \"" + name +
                          "\" left out: the classes compared are Negative, Positive, 1+, 2+ and 3+.");
        if (unclassified > 0)
            out.push_back(intText(unclassified) + (unclassified == 1 ? " point" : " points") +
                          " without a class left out.");
        if (otherGeometries > 0)
            out.push_back(intText(otherGeometries) +
                          (otherGeometries == 1 ? " object that is no point" : " objects that are no points") +
                          " left out.");
    }
};

// A point without a class counts as unclassified; an unknown class is counted under its name
// exactly as given, prefix and all.
void addPoint(double x, double y, const std::optional<std::string>& className, std::vector<ReferencePoint>& points,
              LeftOut& left)
{
    if (!className) {
        ++left.unclassified;
        return;
    }
    const std::optional<ReferenceClass> c = ReferenceClassOfName(*className);
    if (!c) {
        ++left.classes[*className];
        return;
    }
    points.push_back({x, y, *c});
}

// Reads properties.classification as a string, or as an object with a string name, or else the
// last string of its names; any other shape yields no class.
std::optional<std::string> classOfFeature(const JsonValue& feature)
{
    const std::optional<JsonValue> properties = feature.member("properties");
    const std::optional<JsonValue> c =
        properties && properties->kind() == JsonValue::Object ? properties->member("classification") : std::nullopt;
    if (!c)
        return std::nullopt;
    if (c->kind() == JsonValue::String)
        return c->text();
    if (c->kind() != JsonValue::Object)
        return std::nullopt;
    if (const std::optional<JsonValue> name = c->member("name"); name && name->kind() == JsonValue::String)
        return name->text();
    if (const std::optional<JsonValue> names = c->member("names"); names && names->kind() == JsonValue::Array) {
        const std::vector<JsonValue> items = names->items();
        if (!items.empty() && items.back().kind() == JsonValue::String)
            return items.back().text();
    }
    return std::nullopt;
}

// Uses only the first two numbers, so a third coordinate is ignored. The 0.5 shift places pixel
// i's centre at i, so 10.5 becomes 10.
bool positionOf(const JsonValue& position, double& x, double& y)
{
    if (position.kind() != JsonValue::Array)
        return false;
    const std::vector<JsonValue> items = position.items();
    if (items.size() < 2 || items[0].kind() != JsonValue::Number || items[1].kind() != JsonValue::Number)
        return false;
    // QuPath's coordinates put the centre of pixel i at i + 0.5.
    x = items[0].number() - 0.5;
    y = items[1].number() - 0.5;
    return std::isfinite(x) && std::isfinite(y);
}

// A geometry that is not a Point or MultiPoint is counted and skipped without failing. A Point or
// MultiPoint with a malformed position fails the read.
bool readGeometry(const JsonValue& geometry, const std::optional<std::string>& className,
                  std::vector<ReferencePoint>& points, LeftOut& left, std::string& error)
{
    const std::optional<JsonValue> type = geometry.member("type");
    const std::optional<JsonValue> coordinates = geometry.member("coordinates");
    const std::string kind = type && type->kind() == JsonValue::String ? type->text() : "";
    if ((kind != "Point" && kind != "MultiPoint") || !coordinates) {
        ++left.otherGeometries;
        return true;
    }
    double x = 0, y = 0;
    if (kind == "Point") {
        if (!positionOf(*coordinates, x, y)) {
            error = "A point of the reference file has no two numbers for its position.";
            return false;
        }
        addPoint(x, y, className, points, left);
        return true;
    }
    if (coordinates->kind() != JsonValue::Array) {
        error = "A MultiPoint of the reference file has no list of positions.";
        return false;
    }
    return coordinates->forEachItem([&](const JsonValue& position) {
        if (!positionOf(position, x, y)) {
            error = "A point of the reference file has no two numbers for its position.";
            return false;
        }
        addPoint(x, y, className, points, left);
        return true;
    });
}

// Accepts a FeatureCollection, read feature by feature and recursively, a Feature, or a bare Point
// or MultiPoint, which carries no class and so counts as unclassified. Any other type is counted
// as another geometry.
bool readFeature(const JsonValue& value, std::vector<ReferencePoint>& points, LeftOut& left, std::string& error)
{
    if (value.kind() != JsonValue::Object) {
        error = "The reference file holds something that is no GeoJSON object.";
        return false;
    }
    const std::optional<JsonValue> type = value.member("type");
    const std::string kind = type && type->kind() == JsonValue::String ? type->text() : "";
    if (kind == "FeatureCollection") {
        const std::optional<JsonValue> features = value.member("features");
        if (!features || features->kind() != JsonValue::Array) {
            error = "The reference file's FeatureCollection has no list of features.";
            return false;
        }
        return features->forEachItem([&](const JsonValue& f) { return readFeature(f, points, left, error); });
    }
    if (kind == "Feature") {
        const std::optional<JsonValue> geometry = value.member("geometry");
        if (!geometry || geometry->kind() != JsonValue::Object) {
            ++left.otherGeometries;
            return true;
        }
        // The feature's class goes with every position of its geometry.
        return readGeometry(*geometry, classOfFeature(value), points, left, error);
    }
    if (kind == "Point" || kind == "MultiPoint")
        return readGeometry(value, std::nullopt, points, left, error);
    ++left.otherGeometries;
    return true;
}

// A top-level array is read as a list of features. ParseJson's own message is kept behind a
// prefix.
bool readGeoJson(std::string_view text, std::vector<ReferencePoint>& points, LeftOut& left, std::string& error)
{
    // The values read from text where it lies: text outlives them.
    JsonValue root;
    if (!ParseJson(text, root, error)) {
        error = "The reference file is no GeoJSON: " + error;
        return false;
    }
    if (root.kind() == JsonValue::Array)
        return root.forEachItem([&](const JsonValue& item) { return readFeature(item, points, left, error); });
    return readFeature(root, points, left, error);
}

// The separator is guessed from the text. The first record is data when it has at least two cells
// and its first cell is a number; otherwise it is a header. Without a header the columns are x, y
// and class in that order, so "10,20,Positive" is data, while "x;y;class" is a header.
bool readTable(std::string_view text, std::vector<ReferencePoint>& points, LeftOut& left, std::string& error)
{
    std::vector<CsvRecord> records;
    if (!ReadCsvRecords(text, CsvSeparatorOf(text), records, error))
        return false;
    size_t xColumn = 0, yColumn = 1, classColumn = 2, first = 0;
    double number = 0;
    if (!records.empty() && !(records[0].cells.size() >= 2 && numberOf(records[0].cells[0], number))) {
        // A header: the columns are found by name.
        const std::vector<std::string>& header = records[0].cells;
        // header.size() marks a column not found; all three must be named.
        xColumn = yColumn = classColumn = header.size();
        for (size_t c = 0; c < header.size(); ++c) {
            // Header names are trimmed and compared case-insensitively; the class column may also
            // be called classification.
            const std::string name = lower(TrimmedCell(header[c]));
            if (name == "x")
                xColumn = c;
            else if (name == "y")
                yColumn = c;
            else if (name == "class" || name == "classification")
                classColumn = c;
        }
        if (xColumn == header.size() || yColumn == header.size() || classColumn == header.size()) {
            error = "The reference table's header names no columns x, y and class.";
            return false;
        }
        first = 1;
    }
    for (size_t k = first; k < records.size(); ++k) {
        const CsvRecord& r = records[k];
        // Without a header a row is x,y,class exactly: a fourth cell is most likely a decimal comma.
        if (first == 0 && r.cells.size() != 3) {
            error = "Line " + intText(static_cast<long long>(r.line)) + " of the reference table has " +
                    intText(static_cast<long long>(r.cells.size())) + " cells where x, y and class are expected.";
            return false;
        }
        double x = 0, y = 0;
        // With a header, a row only needs to reach the x and y columns; a row too short for the
        // class column gets no class.
        if (r.cells.size() <= std::max(xColumn, yColumn) || !numberOf(r.cells[xColumn], x) ||
            !numberOf(r.cells[yColumn], y)) {
            error = "Line " + intText(static_cast<long long>(r.line)) +
                    " of the reference table gives no two numbers for x and y.";
            return false;
        }
        // An empty class cell counts the point as unclassified rather than as an unknown class.
        const std::string className = classColumn < r.cells.size() ? TrimmedCell(r.cells[classColumn]) : "";
        addPoint(x, y, className.empty() ? std::nullopt : std::optional<std::string>(className), points, left);
    }
    return true;
}

// Splits on either slash, so both kinds of path give the bare name.
std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a file of a folder may be a reference file: GeoJSON or a table, by its extension.
bool referenceExtension(const std::string& name)
{
    // Extensions are compared in lower case, so "A.CSV" counts.
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : lower(name.substr(dot + 1));
    return extension == "geojson" || extension == "json" || extension == "csv" || extension == "tsv" ||
           extension == "txt";
}

// Cuts only the last extension, so "s1.tif.csv" gives "s1.tif". A name whose only dot leads it,
// such as ".csv", is kept whole.
std::string withoutExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

// Compares case-insensitively after trimming; for example, "Tumor: 2+" is read as "2+" and gives
// Tier2, and an unrecognised last part gives no class.
std::optional<ReferenceClass> ReferenceClassOfName(std::string_view name)
{
    // A derived class of QuPath ("Tumor: Positive") is read by its last part.
    const size_t colon = name.rfind(':');
    const std::string last = lower(TrimmedCell(colon == std::string_view::npos ? name : name.substr(colon + 1)));
    if (last == "negative")
        return ReferenceClass::Negative;
    if (last == "positive")
        return ReferenceClass::Positive;
    if (last == "1+")
        return ReferenceClass::Tier1;
    if (last == "2+")
        return ReferenceClass::Tier2;
    if (last == "3+")
        return ReferenceClass::Tier3;
    return std::nullopt;
}

// Gives each class the name that ReferenceClassOfName reads back as the same class; the final
// return is reached only for a value outside the enumerators.
std::string ReferenceClassName(ReferenceClass c)
{
    switch (c) {
    case ReferenceClass::Negative:
        return "Negative";
    case ReferenceClass::Positive:
        return "Positive";
    case ReferenceClass::Tier1:
        return "1+";
    case ReferenceClass::Tier2:
        return "2+";
    case ReferenceClass::Tier3:
        return "3+";
    }
    return "Negative";
}

// Every class but Negative counts as positive, the three tiers included.
bool IsPositive(ReferenceClass c) { return c != ReferenceClass::Negative; }

// Plain Positive has no tier and gives -1; Negative is tier 0.
int TierOfClass(ReferenceClass c)
{
    switch (c) {
    case ReferenceClass::Negative:
        return 0;
    case ReferenceClass::Tier1:
        return 1;
    case ReferenceClass::Tier2:
        return 2;
    case ReferenceClass::Tier3:
        return 3;
    case ReferenceClass::Positive:
        break;
    }
    return -1;
}

bool ParseReferencePoints(std::string_view text, ReferencePoints& reference, std::string& error)
{
    // The output is reset first, so a failed read never leaves points from an earlier call.
    reference = {};
    LeftOut left;
    const size_t start = text.find_first_not_of(" \t\r\n");
    // Text starting with '{' or '[' after blanks goes to the GeoJSON reader; everything else,
    // empty text included, goes to the table reader.
    const bool json = start != std::string_view::npos && (text[start] == '{' || text[start] == '[');
    if (!(json ? readGeoJson(text, reference.points, left, error) : readTable(text, reference.points, left, error)))
        return false;
    left.notes(reference.notes);
    // When nothing usable was read, the notes are appended to the error so that it says what was
    // left out. On success the notes stay in reference.notes.
    if (reference.points.empty()) {
        error = "The reference file holds no point of a known class (Negative, Positive, 1+, 2+, 3+).";
        for (const std::string& note : reference.notes)
            error += " " + note;
        return false;
    }
    return true;
}

// Accepts a point whose coordinate lies from -0.5 to width - 0.5, the outer edges of the picture's
// pixels; for a width of 100, x = 99.5 passes and 99.6 fails. Every point is checked, and the
// count of points off the picture and the first such point go into the error.
bool CheckReferenceOnPicture(const std::vector<ReferencePoint>& points, double width, double height,
                             std::string& error)
{
    long long off = 0;
    const ReferencePoint* first = nullptr;
    for (const ReferencePoint& p : points)
        // A pixel's area reaches half a pixel either side of its centre.
        if (!(p.x >= -0.5 && p.x <= width - 0.5 && p.y >= -0.5 && p.y <= height - 0.5)) {
            ++off;
            if (!first)
                first = &p;
        }
    if (off == 0)
        return true;
    error = intText(off) + " of the " + intText(static_cast<long long>(points.size())) +
            " reference points lie off the picture of " + intText(static_cast<long long>(width)) + " x " +
            intText(static_cast<long long>(height)) + " pixels (the first at " + formatReal(first->x) + ", " +
            formatReal(first->y) + "): the reference file seems to be of another picture.";
    return false;
}

// Every picture gets an entry in fileOf, empty when no single file fits.
ReferenceFiles MatchReferenceFiles(const std::vector<std::string>& pictures, const std::vector<std::string>& files)
{
    ReferenceFiles result;
    result.fileOf.assign(pictures.size(), "");
    std::vector<bool> used(files.size(), false);
    // Files that are not of a reference kind start out used, so they never draw a note.
    for (size_t f = 0; f < files.size(); ++f)
        used[f] = !referenceExtension(fileNameOf(files[f]));
    for (size_t k = 0; k < pictures.size(); ++k) {
        const std::string name = fileNameOf(pictures[k]);
        const std::string stem = withoutExtension(name);
        std::vector<size_t> wholeFits, stemFits;
        for (size_t f = 0; f < files.size(); ++f) {
            if (!referenceExtension(fileNameOf(files[f])))
                continue;
            const std::string fileStem = withoutExtension(fileNameOf(files[f]));
            // For picture "s1.tif", a file "s1.tif.geojson" fits the whole name and "s1.csv" fits
            // the stem; a whole-name fit wins over stem fits.
            if (fileStem == name)
                wholeFits.push_back(f);
            else if (fileStem == stem)
                stemFits.push_back(f);
        }
        // Every fit is marked used, stem fits included even when a whole-name fit wins, so none of
        // them is later reported as named after no picture.
        for (const std::vector<size_t>* fits : {&wholeFits, &stemFits})
            for (size_t f : *fits)
                used[f] = true;
        const std::vector<size_t>& fits = wholeFits.empty() ? stemFits : wholeFits;
        if (fits.size() == 1) {
            result.fileOf[k] = files[fits[0]];
        } else if (fits.size() > 1) {
            std::string list;
            for (size_t f : fits)
                list += (list.empty() ? "" : ", ") + fileNameOf(files[f]);
            result.notes.push_back("The picture " + pictures[k] + " has " + intText(static_cast<long long>(fits.size())) +
                                   " reference files (" + list + "); none is used.");
        }
    }
    // Each reference file that no picture fitted gets its own note.
    for (size_t f = 0; f < files.size(); ++f)
        if (!used[f])
            result.notes.push_back("The reference file " + files[f] + " is named after no picture of the run.");
    return result;
}

} // namespace tintara

#pragma once
// GeoJSON read as JSON with its memory bounded by what the file needs: the numbers of every
// "coordinates" member are held in flat arrays rather than as a tree of values (a tree would take
// some twenty times the text), and each feature is handed on as soon as it is read and dropped
// after, so that a file of many features never holds them all at once. The grammar is strict
// RFC 8259: numbers as JSON writes them ("010.5", "NaN" and "Infinity" are refused), nesting
// limited as the project's JSON reader limits it.
#include "core/base/json_value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tintara {

struct GeoJsonMember;

// A JSON value read as a tree (what a feature holds besides its coordinates is small).
struct GeoJsonNode {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<GeoJsonNode> items;     // Array
    std::vector<GeoJsonMember> members; // Object, in the order written

    // The member of that name of an object (the first), or nullptr.
    const GeoJsonNode* member(const std::string& name) const;
};

// A member of an object: its name and value.
struct GeoJsonMember {
    std::string name;
    GeoJsonNode value;
};

// The numbers of one "coordinates" member: arrays of arrays of numbers, every number at the same
// depth. counts[level][i] is how many items the i-th array of that level holds (level 0 is the
// member's own array, one element); the numbers lie in the order written.
struct CoordinateNest {
    int depth = 0; // arrays around each number (2 for a ring's points, 3 a Polygon, 4 a MultiPolygon); 0 when none
    std::vector<double> numbers;
    std::vector<std::vector<uint32_t>> counts;
};

// A value read with its coordinates held aside: each "coordinates" member whose value is an array
// stands in the tree as a marker that nest() turns into its numbers.
struct ScannedValue {
    GeoJsonNode value;
    std::vector<CoordinateNest> nests;
    // The numbers a "coordinates" member stands for, or nullptr when the member was no array.
    const CoordinateNest* nest(const GeoJsonNode& coordinates) const;
};

// Takes one item (numbered from 1); false, with error set, stops the reading.
using ScannedItemHandler = std::function<bool(ScannedValue& item, size_t number, std::string& error)>;

// Reads text as JSON. Each item of the top-level array, or of the top-level object's "features"
// array, goes to onItem as soon as it is read; top gets the rest (a "features" member read so is
// left as an empty array). False with the reason, and item set to the item being read (0 when
// none), when the text is no JSON (the byte named), when one item's coordinates hold more than
// maxNumbers numbers or its other values more than a hundred thousand, or when onItem returns
// false (with its error).
bool ScanGeoJson(std::string_view text, size_t maxNumbers, const ScannedItemHandler& onItem, ScannedValue& top,
                 std::string& error, size_t& item);

} // namespace tintara

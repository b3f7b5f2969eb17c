#pragma once
// Objects (nuclei, targets) counted per region. Where regions overlap, a region counts every
// object it holds, so an object in two overlapping regions counts in both, as a user who drew
// each region expects of its own numbers; the included area as a whole counts each object once.
// Where one region must be named per object (a table's region column), it is the smallest region
// that holds it: of nested regions the innermost, as QuPath files an object under the smallest
// annotation that holds it; of equal areas the first given.
#include "core/regions/region_set.h"

#include <cstddef>
#include <vector>

namespace tintara {

// An object at a pixel position (as targets and nuclei hold them), of a category counted apart:
// a nucleus's tier, a target's colour type; a negative category is counted in no category.
struct PlacedObject {
    double x = 0;
    double y = 0;
    int category = -1;
};

struct RegionTally {
    size_t objects = 0;
    std::vector<size_t> byCategory; // [c]: the objects of category c
    bool operator==(const RegionTally&) const = default;
};

struct RegionCounts {
    RegionTally included;             // the included area as a whole
    std::vector<RegionTally> regions; // by the set's index; an exclusion's stays empty
    std::vector<int> regionOf;        // per object: the region named for it, -1 for none
    std::vector<bool> inIncluded;     // per object: whether the included area holds it
};

// The inclusions in the order regions are named for objects: smallest counted area first, equal
// areas in the order given.
std::vector<size_t> NamingOrder(const RegionSet& set);

// Counts the objects; the set's locator is made for this call, so calls may run on several
// threads at once over one set.
RegionCounts CountInRegions(const RegionSet& set, const std::vector<PlacedObject>& objects);

} // namespace tintara

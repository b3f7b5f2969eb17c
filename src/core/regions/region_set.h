#pragma once
// The regions of one picture, checked and joined with GEOS: each region's area on the picture
// with every exclusion cut out of it, the included area as a whole, and the locator that tells
// which regions hold a point.
//
// The included area is the union of the regions that are not exclusions, minus the union of the
// exclusions, on the picture; when only exclusions are given it is the whole picture minus them.
// A point counts in a region when it lies in the region (its edge included) and in no exclusion
// (whose edge counts as excluded).
#include "core/regions/region.h"

#include <memory>
#include <string>
#include <vector>

namespace tintara {

class RegionLocator;

class RegionSet {
public:
    RegionSet();
    ~RegionSet();
    RegionSet(RegionSet&&) noexcept;
    RegionSet& operator=(RegionSet&&) noexcept;

    // Checks every region and joins them for a picture of width x height pixels (level 0 for a
    // slide). False, with a message naming the region (RegionLabel) and what is wrong with it,
    // for a ring that GEOS finds invalid (with GEOS's reason and where), a polygon of no area, a
    // region wholly off the picture, an empty list, or when GEOS cannot be loaded. notes gains a
    // sentence for each region cut at the picture's edge or left empty by the exclusions.
    bool build(std::vector<Region> regions, double width, double height, std::string& error,
               std::vector<std::string>& notes);

    // Every region, in the order given (exclusions too).
    const std::vector<Region>& regions() const;
    // The regions counted (those that are not exclusions), as indices into regions(), in order.
    const std::vector<size_t>& inclusions() const;
    bool onlyExclusions() const { return inclusions().empty(); }

    // Region k's area in square pixels: its part on the picture, less the exclusions unless it is
    // one itself.
    double areaPx(size_t k) const;
    double includedAreaPx() const;
    double pictureWidth() const;
    double pictureHeight() const;

    // Region k as counted (on the picture, exclusions cut out), and the included area, as
    // polygons with holes, for drawing and writing.
    std::vector<RegionPolygon> countedPolygons(size_t k) const;
    std::vector<RegionPolygon> includedPolygons() const;

    // A locator for one thread (make one per thread that tests points). Throws std::runtime_error
    // when GEOS fails to prepare the geometry (out of memory).
    RegionLocator locator() const;

    struct Held;

private:
    std::unique_ptr<Held> held_;
};

// Tests points against a region set; it is used by one thread at a time and lives no longer than
// its set. Points are pixel positions as targets and nuclei hold them (see region.h).
class RegionLocator {
public:
    RegionLocator(RegionLocator&&) noexcept;
    RegionLocator& operator=(RegionLocator&&) noexcept;
    ~RegionLocator();

    // Whether the included area holds the pixel position (x, y).
    bool included(double x, double y);
    // Whether region k holds it (false for an exclusion).
    bool holds(size_t k, double x, double y);
    // Every region that holds it, in the set's order, into out (emptied first).
    void holding(double x, double y, std::vector<size_t>& out);
    // Whether the rectangle of pixels from (left, top), width x height, meets the included area
    // (a slide's field that is worth reading).
    bool meets(double left, double top, double width, double height);

    struct Held;

private:
    friend class RegionSet;
    explicit RegionLocator(std::unique_ptr<Held> held);
    std::unique_ptr<Held> held_;
};

} // namespace tintara

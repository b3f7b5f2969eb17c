/*
 * Builds a region set with GEOS. Each region's polygons are checked, joined and cut to the
 * picture; the unions of inclusions and of exclusions then give the included area and each
 * region's counted shape and area. The set keeps one GEOS context and its geometries in Held,
 * which readers touch under its mutex. A locator gets a context of its own with prepared copies of
 * the set's shapes, so it tests points on one thread without that lock. Until build succeeds,
 * every accessor gives empty or zero and locator throws.
 */
#include "core/regions/region_set.h"

#include "core/regions/geos_handles.h"

#include <cmath>
#include <mutex>
#include <stdexcept>

namespace tintara {

namespace {

// GEOS's reasons for an invalid polygon, in plain words.
struct Reason {
    const char* geos;
    const char* words;
};
constexpr Reason kReasons[] = {
    {"Self-intersection", "its outline crosses itself"},
    {"Ring Self-intersection", "a ring touches itself"},
    {"Hole lies outside shell", "a hole lies outside its outline"},
    {"Holes are nested", "a hole lies inside another hole"},
    {"Interior is disconnected", "its holes cut it in pieces"},
    {"Nested shells", "one of its polygons lies inside another"},
    {"Duplicate Rings", "two of its rings are the same"},
    {"Too few points in geometry component", "a ring has too few distinct points"},
    {"Invalid Coordinate", "a coordinate is not a finite number"},
    {"Ring is not closed", "a ring is not closed"},
    {"Repeated Point", "a point repeats"},
};

// Only an exact match is translated; any other reason, the empty one included, gets the general
// words.
std::string plainReason(const std::string& geos)
{
    for (const Reason& r : kReasons)
        if (geos == r.geos)
            return r.words;
    return "GEOS finds it invalid";
}

// Whether GEOS finds the polygon valid; the reason and place otherwise.
bool validPolygon(const GeosContext& context, const GEOSGeometry* g, std::string& why)
{
    const GeosCalls& c = context.calls();
    char* reason = nullptr;
    GEOSGeometry* location = nullptr;
    // A ring that touches itself to enclose a hole (as some tools draw holes) has an area all the
    // same and is taken.
    const char valid = c.isValidDetail(context.handle(), g, GEOSVALID_ALLOW_SELFTOUCHING_RING_FORMING_HOLE, &reason,
                                       &location);
    // 1 is valid and 0 invalid with a reason; any other value is taken as GEOS failing to check.
    if (valid == 1)
        return true;
    if (valid != 0) {
        why = "GEOS could not check it: " + context.lastError();
        return false;
    }
    const std::string geos = reason ? reason : "";
    why = plainReason(geos);
    // The place is added only when GEOS gave a location whose coordinates read back, as in "its
    // outline crosses itself at (10, 20.5) (GEOS: Self-intersection)".
    double x = 0, y = 0;
    if (location && c.pointX(context.handle(), location, &x) && c.pointY(context.handle(), location, &y))
        why += " at (" + CoordinateText(x) + ", " + CoordinateText(y) + ")";
    why += " (GEOS: " + geos + ")";
    if (reason)
        c.free(context.handle(), reason);
    if (location)
        c.destroy(context.handle(), location);
    return false;
}

// What GEOS would refuse to make a ring of, said as the reader says it; "" when nothing.
std::string ringProblem(const RegionPolygon& polygon)
{
    // r 0 is the outline and r from 1 the holes, so holes.size() + 1 rings are checked, and the
    // first problem found is the one said. These checks run before MakePolygon so that its refusal
    // comes in plain words.
    for (size_t r = 0; r <= polygon.holes.size(); ++r) {
        const RegionRing& ring = r == 0 ? polygon.outline : polygon.holes[r - 1];
        const std::string which = r == 0 ? "its outline" : "hole " + std::to_string(r);
        if (ring.size() < 4)
            return which + " has " + std::to_string(ring.size()) + " points (a ring needs four or more, the last one the first again)";
        if (!(ring.front() == ring.back()))
            return which + " is not closed: its last point is not its first";
        for (const RegionPoint& p : ring)
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return which + " has a coordinate that is not a finite number";
    }
    return {};
}

double areaOf(const GeosContext& context, const GEOSGeometry* g)
{
    double area = 0;
    // A null geometry and a failed area call both give 0, which callers take as no area.
    return g && context.calls().area(context.handle(), g, &area) ? area : 0;
}

// A region checked (every polygon valid, of some area) and joined, then cut at the picture's edge;
// null with the reason, naming the region, otherwise.
Geometry onPicture(const GeosContext& context, const Region& region, const GEOSGeometry* picture, double width,
                   double height, std::string& error, std::vector<std::string>& notes)
{
    const GeosCalls& c = context.calls();
    const std::string label = RegionLabel(region);
    if (region.polygons.empty()) {
        error = label + ": it has no polygon";
        return Own(context, nullptr);
    }
    std::vector<Geometry> parts;
    std::string why;
    for (size_t p = 0; p < region.polygons.size(); ++p) {
        // The polygon's number from 1 is put before the reason only when the region has several
        // polygons.
        const std::string which = region.polygons.size() > 1 ? "polygon " + std::to_string(p + 1) + ": " : std::string();
        why = ringProblem(region.polygons[p]);
        Geometry polygon = why.empty() ? MakePolygon(context, region.polygons[p], why) : Own(context, nullptr);
        if (polygon && !validPolygon(context, polygon.get(), why))
            polygon.reset();
        // The negated comparison also refuses a NaN area.
        if (polygon && !(areaOf(context, polygon.get()) > 0)) {
            why = "it has no area";
            polygon.reset();
        }
        if (!polygon) {
            error = label + ": " + which + why;
            return Own(context, nullptr);
        }
        parts.push_back(std::move(polygon));
    }
    Geometry whole = UnionOf(context, std::move(parts), why);
    if (!whole) {
        error = label + ": its polygons cannot be joined: " + why;
        return Own(context, nullptr);
    }
    // Only a region reaching beyond the picture is cut: an overlay of many corners costs time and
    // memory, and most regions lie on their picture.
    const Bounds bounds = BoundsOf(context, whole.get());
    // Empty bounds never take this shortcut and always go through the intersection.
    if (!bounds.empty && bounds.left >= 0 && bounds.top >= 0 && bounds.right <= width && bounds.bottom <= height)
        return whole;
    Geometry on = Own(context, c.intersection(context.handle(), whole.get(), picture));
    if (!on) {
        error = label + ": GEOS failed: " + context.lastError();
        return on;
    }
    const double area = areaOf(context, on.get());
    if (!(area > 0)) {
        error = label + ": it lies outside the picture (" + CoordinateText(width) + " x " + CoordinateText(height) +
                " pixels)";
        return Own(context, nullptr);
    }
    // The note needs a loss of more than a relative 1e-12 of the area, so rounding in the
    // intersection alone raises none.
    if (area < areaOf(context, whole.get()) * (1 - 1e-12))
        notes.push_back(label + " reaches beyond the picture's edge: only its part on the picture counts");
    return on;
}

} // namespace

// build fills a new Held and installs it only once every step has succeeded.
struct RegionSet::Held {
    // Declared first so that it is freed last, after every geometry of it.
    std::unique_ptr<GeosContext> context;
    std::vector<Region> regions;
    // Indices into regions of those that are not exclusions, in the order given.
    std::vector<size_t> inclusions;
    std::vector<Geometry> onPicture; // each region cut at the picture's edge
    std::vector<Geometry> counted;   // and less the exclusions (an exclusion stays itself)
    // [k]: the area of counted[k], zero for an inclusion wholly in exclusions.
    std::vector<double> areas;
    Geometry inclusionUnion; // the inclusions on the picture, or the picture when there are none
    Geometry exclusionUnion;
    // inclusionUnion less exclusionUnion.
    Geometry included;
    double includedArea = 0;
    double width = 0, height = 0;
    mutable std::mutex mutex; // GEOS objects are not to be read by two threads at once
};

RegionSet::RegionSet() = default;
RegionSet::~RegionSet() = default;
RegionSet::RegionSet(RegionSet&&) noexcept = default;
RegionSet& RegionSet::operator=(RegionSet&&) noexcept = default;

bool RegionSet::build(std::vector<Region> regions, double width, double height, std::string& error,
                      std::vector<std::string>& notes)
{
    // Cleared first, so a failed build leaves an empty set rather than an earlier one.
    held_.reset();
    if (regions.empty()) {
        error = "no region was given";
        return false;
    }
    if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) {
        error = "regions need the picture's size";
        return false;
    }
    std::string why;
    const GeosCalls* calls = Geos(why);
    if (!calls) {
        error = why;
        return false;
    }
    auto held = std::make_unique<Held>();
    held->context = std::make_unique<GeosContext>(*calls);
    const GeosContext& context = *held->context;
    const GeosCalls& c = *calls;
    const GEOSContextHandle_t h = context.handle();
    held->width = width;
    held->height = height;
    const Geometry picture = MakeRectangle(context, 0, 0, width, height);

    // Notes are gathered apart and added to the caller's only when the build succeeds.
    std::vector<std::string> said;
    std::vector<Geometry> inclusions, exclusions;
    for (size_t k = 0; k < regions.size(); ++k) {
        Region& region = regions[k];
        // A region of no file takes its place in the list from 1, so its label reads "region 2".
        if (region.sourceFeature == 0)
            region.sourceFeature = static_cast<int>(k + 1);
        Geometry on = onPicture(context, region, picture.get(), width, height, error, said);
        if (!on)
            return false;
        // The copies are moved into UnionOf below, while on stays in onPicture as the region's own
        // shape; each region needs both.
        Geometry copy = Own(context, c.clone(h, on.get()));
        if (!copy) {
            error = RegionLabel(region) + ": GEOS failed: " + context.lastError();
            return false;
        }
        if (IsExclusion(region)) {
            exclusions.push_back(std::move(copy));
        } else {
            held->inclusions.push_back(k);
            inclusions.push_back(std::move(copy));
        }
        held->onPicture.push_back(std::move(on));
    }

    held->exclusionUnion = UnionOf(context, std::move(exclusions), why);
    // With only exclusions the inclusion union is the whole picture, so the included area is the
    // picture less them.
    held->inclusionUnion = held->inclusions.empty() ? MakeRectangle(context, 0, 0, width, height)
                                                    : UnionOf(context, std::move(inclusions), why);
    if (!held->exclusionUnion || !held->inclusionUnion) {
        error = "the regions cannot be joined: " + why;
        return false;
    }
    // With no exclusion, clones stand in for the differences below and no GEOS overlay is run.
    const bool noExclusion = c.isEmpty(h, held->exclusionUnion.get()) == 1;
    held->included = Own(context, noExclusion ? c.clone(h, held->inclusionUnion.get())
                                              : c.difference(h, held->inclusionUnion.get(), held->exclusionUnion.get()));
    if (!held->included) {
        error = "the exclusions cannot be cut out of the regions: " + context.lastError();
        return false;
    }
    held->includedArea = areaOf(context, held->included.get());
    for (size_t k = 0; k < regions.size(); ++k) {
        const bool exclusion = IsExclusion(regions[k]);
        // An exclusion keeps its whole on-picture shape; an inclusion loses every exclusion.
        Geometry counted = Own(context, exclusion || noExclusion ? c.clone(h, held->onPicture[k].get())
                                                  : c.difference(h, held->onPicture[k].get(), held->exclusionUnion.get()));
        if (!counted) {
            error = RegionLabel(regions[k]) + ": the exclusions cannot be cut out of it: " + context.lastError();
            return false;
        }
        const double area = areaOf(context, counted.get());
        // Such a region stays in the set with area 0; only the note tells of it.
        if (!exclusion && !(area > 0))
            said.push_back(RegionLabel(regions[k]) + " lies wholly in exclusions: it holds nothing");
        held->areas.push_back(area);
        held->counted.push_back(std::move(counted));
    }
    // With inclusions given, an empty included area already has a note for each of them.
    if (held->inclusions.empty() && !(held->includedArea > 0))
        said.push_back("the exclusions cover the whole picture: nothing is left to count");
    notes.insert(notes.end(), said.begin(), said.end());
    // regions is moved only here, after its sourceFeature numbers were filled in.
    held->regions = std::move(regions);
    held_ = std::move(held);
    return true;
}

namespace {

// Returned by reference when nothing is built, so the accessors need no copy.
const std::vector<Region> kNoRegions;
const std::vector<size_t> kNoIndices;

} // namespace

const std::vector<Region>& RegionSet::regions() const
{
    return held_ ? held_->regions : kNoRegions;
}

const std::vector<size_t>& RegionSet::inclusions() const
{
    return held_ ? held_->inclusions : kNoIndices;
}

double RegionSet::areaPx(size_t k) const
{
    return held_ && k < held_->areas.size() ? held_->areas[k] : 0;
}

double RegionSet::includedAreaPx() const
{
    return held_ ? held_->includedArea : 0;
}

double RegionSet::pictureWidth() const
{
    return held_ ? held_->width : 0;
}

double RegionSet::pictureHeight() const
{
    return held_ ? held_->height : 0;
}

std::vector<RegionPolygon> RegionSet::countedPolygons(size_t k) const
{
    if (!held_ || k >= held_->counted.size())
        return {};
    // The lock keeps two threads from reading the set's GEOS objects at once.
    const std::lock_guard<std::mutex> lock(held_->mutex);
    return PolygonsOf(*held_->context, held_->counted[k].get());
}

std::vector<RegionPolygon> RegionSet::includedPolygons() const
{
    if (!held_)
        return {};
    const std::lock_guard<std::mutex> lock(held_->mutex);
    return PolygonsOf(*held_->context, held_->included.get());
}

// ---- The locator.

struct RegionLocator::Held {
    struct Test {
        // Declared before prepared, so it is destroyed after the prepared geometry that reads it.
        Geometry geometry; // a copy of the set's, which the prepared one reads
        PreparedGeometry prepared;
        Bounds bounds;
    };
    // Declared first, so it is freed after every geometry and prepared geometry made with it.
    std::unique_ptr<GeosContext> context;
    // An exclusion's Test has no prepared geometry, so covers is always false for it.
    std::vector<Test> regions; // by the set's index; an exclusion's is left empty
    Test inclusion;
    Test exclusion;
    Test included;
    std::vector<size_t> inclusions;

    // A point geometry made for the tests of one position, at most once.
    struct Point {
        // Made lazily: when no tested bounds hold the position, no GEOS point is created at all.
        Held& held;
        double x, y;
        Geometry made;
        const GEOSGeometry* get()
        {
            if (!made) {
                made = Own(*held.context, held.context->calls().createPoint(held.context->handle(), x, y));
                if (!made)
                    throw std::runtime_error("GEOS cannot make a point: " + held.context->lastError());
            }
            return made.get();
        }
    };

    bool covers(Test& test, Point& point)
    {
        // The bounds test is a cheap filter before GEOS. An intersects test counts a point on the
        // edge as inside, which makes a region's edge held and an exclusion's edge excluded.
        return test.prepared && test.bounds.holds(point.x, point.y) &&
               context->calls().preparedIntersects(context->handle(), test.prepared.get(), point.get()) == 1;
    }
    bool excluded(Point& point) { return covers(exclusion, point); }
};

RegionLocator::RegionLocator(std::unique_ptr<Held> held) : held_(std::move(held)) {}
RegionLocator::RegionLocator(RegionLocator&&) noexcept = default;
RegionLocator& RegionLocator::operator=(RegionLocator&&) noexcept = default;
RegionLocator::~RegionLocator() = default;

RegionLocator RegionSet::locator() const
{
    if (!held_)
        throw std::runtime_error("the regions were not built");
    auto held = std::make_unique<RegionLocator::Held>();
    // Shares the set's calls but not its handle, so the locator's own GEOS work needs no lock.
    held->context = std::make_unique<GeosContext>(held_->context->calls());
    const GeosContext& context = *held->context;
    const GeosCalls& c = context.calls();
    // Held only while the set's geometries are cloned.
    const std::lock_guard<std::mutex> lock(held_->mutex);
    const auto make = [&](const GEOSGeometry* from, RegionLocator::Held::Test& test) {
        test.geometry = Own(context, c.clone(context.handle(), from));
        if (test.geometry)
            test.prepared = PreparedGeometry(c.prepare(context.handle(), test.geometry.get()), PreparedFree{&context});
        // Reached both when the clone failed and when preparing failed.
        if (!test.prepared)
            throw std::runtime_error("GEOS cannot prepare the regions: " + context.lastError());
        test.bounds = BoundsOf(context, test.geometry.get());
    };
    held->regions.resize(held_->regions.size());
    for (size_t k : held_->inclusions)
        make(held_->onPicture[k].get(), held->regions[k]);
    make(held_->inclusionUnion.get(), held->inclusion);
    make(held_->exclusionUnion.get(), held->exclusion);
    make(held_->included.get(), held->included);
    held->inclusions = held_->inclusions;
    return RegionLocator(std::move(held));
}

bool RegionLocator::included(double x, double y)
{
    // The half pixel moves a pixel position to its pixel's centre: pixel (3, 7) is tested at (3.5,
    // 7.5). The inclusion union and the exclusions are tested apart, not the included geometry,
    // because the included geometry's edge holds the exclusions' edges, which must count as
    // excluded.
    Held::Point point{*held_, x + 0.5, y + 0.5, {}};
    return held_->covers(held_->inclusion, point) && !held_->excluded(point);
}

bool RegionLocator::holds(size_t k, double x, double y)
{
    if (k >= held_->regions.size())
        return false;
    Held::Point point{*held_, x + 0.5, y + 0.5, {}};
    // k out of range, or an exclusion, gives false.
    return held_->covers(held_->regions[k], point) && !held_->excluded(point);
}

void RegionLocator::holding(double x, double y, std::vector<size_t>& out)
{
    out.clear();
    Held::Point point{*held_, x + 0.5, y + 0.5, {}};
    for (size_t k : held_->inclusions)
        if (held_->covers(held_->regions[k], point))
            out.push_back(k);
    // The exclusion is tested once for all regions, and only when some region holds the point.
    if (!out.empty() && held_->excluded(point))
        out.clear();
}

bool RegionLocator::meets(double left, double top, double width, double height)
{
    Held& h = *held_;
    const Bounds& b = h.included.bounds;
    // Rejected by bounds without making a rectangle; one touching the bounds still goes to GEOS.
    if (b.empty || left > b.right || top > b.bottom || left + width < b.left || top + height < b.top)
        return false;
    const Geometry box = MakeRectangle(*h.context, left, top, left + width, top + height);
    // A rectangle GEOS cannot make counts as not meeting.
    return box && h.context->calls().preparedIntersects(h.context->handle(), h.included.prepared.get(), box.get()) == 1;
}

} // namespace tintara

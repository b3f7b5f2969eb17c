/*
 * Keeps a GEOS context whose error handler stores each message on it, wraps returned geometries in
 * unique_ptrs freed through that context, and converts between the program's polygons and GEOS
 * geometries. Rings go in as flat x,y buffers, and polygons come out by walking Polygon,
 * MultiPolygon and collection trees. Each Geometry keeps the context's address, so the context
 * must outlive every geometry made with it.
 */
#include "core/regions/geos_handles.h"

namespace tintara {

// The handler is registered right after init with this object as user data, so the context must
// stay at this address while the handle lives.
GeosContext::GeosContext(const GeosCalls& calls) : calls_(calls), handle_(calls.init())
{
    calls_.setErrorHandler(handle_, &GeosContext::onError, this);
}

GeosContext::~GeosContext()
{
    calls_.finish(handle_);
}

// Each message replaces the one before; a null message is stored as an empty string.
void GeosContext::onError(const char* message, void* self)
{
    static_cast<GeosContext*>(self)->error_ = message ? message : "";
}

// A null g gives an empty Geometry whose deleter never runs; otherwise the deleter frees g through
// this context.
Geometry Own(const GeosContext& context, GEOSGeometry* g)
{
    return Geometry(g, GeometryFree{&context});
}

namespace {

// Interleaves the points, so (1,2),(3,4) becomes 1,2,3,4, and passes the point count with neither
// z nor m. Returns null when GEOS refuses the sequence or the ring.
GEOSGeometry* ring(const GeosContext& context, const RegionRing& points)
{
    const GeosCalls& c = context.calls();
    std::vector<double> buffer;
    buffer.reserve(points.size() * 2);
    for (const RegionPoint& p : points) {
        buffer.push_back(p.x);
        buffer.push_back(p.y);
    }
    GEOSCoordSequence* sequence =
        c.sequenceFromBuffer(context.handle(), buffer.data(), static_cast<unsigned>(points.size()), 0, 0);
    if (!sequence)
        return nullptr;
    // The ring takes the sequence, also when it refuses it.
    return c.createRing(context.handle(), sequence);
}

// On a failed size or copy it returns early and leaves out unchanged, so the ring comes out empty
// rather than as an error.
void appendRing(const GeosContext& context, const GEOSGeometry* g, RegionRing& out)
{
    const GeosCalls& c = context.calls();
    const GEOSCoordSequence* sequence = c.coordinates(context.handle(), g);
    unsigned size = 0;
    if (!sequence || !c.sequenceSize(context.handle(), sequence, &size))
        return;
    std::vector<double> buffer(static_cast<size_t>(size) * 2);
    if (!c.sequenceToBuffer(context.handle(), sequence, buffer.data(), 0, 0))
        return;
    out.reserve(size);
    for (size_t k = 0; k < size; ++k)
        out.push_back({buffer[2 * k], buffer[2 * k + 1]});
}

// Recurses into MultiPolygons and collections, flattening them in order; empty polygons are
// skipped and other geometry types add nothing.
void collectPolygons(const GeosContext& context, const GEOSGeometry* g, std::vector<RegionPolygon>& out)
{
    const GeosCalls& c = context.calls();
    const GEOSContextHandle_t h = context.handle();
    const int type = c.typeId(h, g);
    if (type == GEOS_POLYGON) {
        if (c.isEmpty(h, g))
            return;
        RegionPolygon polygon;
        appendRing(context, c.exteriorRing(h, g), polygon.outline);
        const int holes = c.interiorRingCount(h, g);
        for (int k = 0; k < holes; ++k) {
            RegionRing hole;
            appendRing(context, c.interiorRingN(h, g, k), hole);
            polygon.holes.push_back(std::move(hole));
        }
        out.push_back(std::move(polygon));
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        const int n = c.geometryCount(h, g);
        for (int k = 0; k < n; ++k)
            collectPolygons(context, c.geometryN(h, g, k), out);
    }
}

} // namespace

// Stops at the first ring that fails. Until createPolygon takes them the rings belong here, so a
// failure destroys the outline and every hole made so far.
Geometry MakePolygon(const GeosContext& context, const RegionPolygon& polygon, std::string& error)
{
    const GeosCalls& c = context.calls();
    GEOSGeometry* outline = ring(context, polygon.outline);
    std::vector<GEOSGeometry*> holes;
    bool ok = outline != nullptr;
    for (const RegionRing& h : polygon.holes) {
        if (!ok)
            break;
        GEOSGeometry* hole = ring(context, h);
        ok = hole != nullptr;
        if (ok)
            holes.push_back(hole);
    }
    if (!ok) {
        if (outline)
            c.destroy(context.handle(), outline);
        for (GEOSGeometry* h : holes)
            c.destroy(context.handle(), h);
        error = context.lastError().empty() ? "GEOS refused a ring" : context.lastError();
        return Own(context, nullptr);
    }
    // The polygon takes its rings.
    GEOSGeometry* made = c.createPolygon(context.handle(), outline, holes.empty() ? nullptr : holes.data(),
                                         static_cast<unsigned>(holes.size()));
    if (!made)
        error = context.lastError().empty() ? "GEOS refused a polygon" : context.lastError();
    return Own(context, made);
}

// The fifth point repeats the first to close the outline; MakePolygon's error text is dropped, and
// a failure shows only as a null result.
Geometry MakeRectangle(const GeosContext& context, double left, double top, double right, double bottom)
{
    RegionPolygon box;
    box.outline = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
    std::string error;
    return MakePolygon(context, box, error);
}

// No parts gives an empty polygon and one part comes back as it was. More parts are released into
// a collection and merged by one unary union, so two overlapping squares return as one polygon.
Geometry UnionOf(const GeosContext& context, std::vector<Geometry> parts, std::string& error)
{
    const GeosCalls& c = context.calls();
    if (parts.empty())
        return Own(context, c.createEmptyPolygon(context.handle()));
    if (parts.size() == 1)
        return std::move(parts.front());
    std::vector<GEOSGeometry*> raw;
    raw.reserve(parts.size());
    for (Geometry& g : parts)
        raw.push_back(g.release());
    // The collection takes the parts.
    Geometry collection = Own(context, c.createCollection(context.handle(), GEOS_GEOMETRYCOLLECTION, raw.data(),
                                                          static_cast<unsigned>(raw.size())));
    // After release no Geometry holds the parts, so they are destroyed here one by one.
    if (!collection) {
        for (GEOSGeometry* g : raw)
            c.destroy(context.handle(), g);
        error = context.lastError();
        return Own(context, nullptr);
    }
    Geometry joined = Own(context, c.unaryUnion(context.handle(), collection.get()));
    if (!joined)
        error = context.lastError();
    return joined;
}

std::vector<RegionPolygon> PolygonsOf(const GeosContext& context, const GEOSGeometry* g)
{
    std::vector<RegionPolygon> out;
    if (g)
        collectPolygons(context, g, out);
    return out;
}

// Null or empty input gives the default Bounds: empty, all zero. If any extent call fails, empty
// is set again. top is the smallest y and bottom the largest, as holds expects.
Bounds BoundsOf(const GeosContext& context, const GEOSGeometry* g)
{
    Bounds b;
    const GeosCalls& c = context.calls();
    if (!g || c.isEmpty(context.handle(), g))
        return b;
    b.empty = !(c.xMin(context.handle(), g, &b.left) && c.yMin(context.handle(), g, &b.top) &&
                c.xMax(context.handle(), g, &b.right) && c.yMax(context.handle(), g, &b.bottom));
    return b;
}

} // namespace tintara

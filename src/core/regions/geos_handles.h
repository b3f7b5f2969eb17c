#pragma once
// The GEOS objects the regions hold, each freed with the context it belongs to, and the steps
// between the program's polygons and GEOS geometries. A context serves one thread at a time.
#include "core/regions/geos_library.h"
#include "core/regions/region.h"

#include <memory>
#include <string>
#include <vector>

namespace tintara {

class GeosContext {
public:
    explicit GeosContext(const GeosCalls& calls);
    ~GeosContext();
    GeosContext(const GeosContext&) = delete;
    GeosContext& operator=(const GeosContext&) = delete;

    const GeosCalls& calls() const { return calls_; }
    GEOSContextHandle_t handle() const { return handle_; }
    // The last error GEOS reported on this context ("" when none since clearError).
    const std::string& lastError() const { return error_; }
    void clearError() { error_.clear(); }

private:
    static void onError(const char* message, void* self);

    const GeosCalls& calls_;
    GEOSContextHandle_t handle_ = nullptr;
    std::string error_;
};

struct GeometryFree {
    const GeosContext* context = nullptr;
    void operator()(GEOSGeometry* g) const { context->calls().destroy(context->handle(), g); }
};
using Geometry = std::unique_ptr<GEOSGeometry, GeometryFree>;

struct PreparedFree {
    const GeosContext* context = nullptr;
    void operator()(const GEOSPreparedGeometry* g) const { context->calls().destroyPrepared(context->handle(), g); }
};
using PreparedGeometry = std::unique_ptr<const GEOSPreparedGeometry, PreparedFree>;

// Takes what a GEOS call returned (null when it failed).
Geometry Own(const GeosContext& context, GEOSGeometry* g);

// A polygon of the program as a GEOS polygon; null when GEOS refuses it (error set).
Geometry MakePolygon(const GeosContext& context, const RegionPolygon& polygon, std::string& error);

// The axis-parallel rectangle from (left, top) to (right, bottom).
Geometry MakeRectangle(const GeosContext& context, double left, double top, double right, double bottom);

// The union of the geometries given (consumed); an empty polygon when none is given.
Geometry UnionOf(const GeosContext& context, std::vector<Geometry> parts, std::string& error);

// The polygons of a Polygon, MultiPolygon or collection of them, holes kept.
std::vector<RegionPolygon> PolygonsOf(const GeosContext& context, const GEOSGeometry* g);

struct Bounds {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;
    bool holds(double x, double y) const { return !empty && x >= left && x <= right && y >= top && y <= bottom; }
};
Bounds BoundsOf(const GeosContext& context, const GEOSGeometry* g);

} // namespace tintara

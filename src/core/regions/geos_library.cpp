#include "core/regions/geos_library.h"

#include <mutex>

#include <dlfcn.h>

namespace tintara {

namespace {

struct Loaded {
    GeosCalls calls;
    bool ok = false;
    std::string why;
};

template <typename Call>
void find(void* library, const char* name, Call& call, std::string& why)
{
    call = reinterpret_cast<Call>(::dlsym(library, name));
    if (!call && why.empty()) {
        const char* error = ::dlerror();
        why = error ? error : std::string(name) + " is missing";
    }
}

Loaded load()
{
    Loaded loaded;
    // By the name the build found (the library's soname), searched for as the loader searches for
    // any library a program is linked with; it stays loaded until the program ends.
    void* library = ::dlopen(TINTARA_GEOS_SONAME, RTLD_NOW | RTLD_LOCAL);
    std::string why;
    if (!library) {
        const char* error = ::dlerror();
        why = error ? error : "unknown reason";
    } else {
        GeosCalls& c = loaded.calls;
        find(library, "GEOS_init_r", c.init, why);
        find(library, "GEOS_finish_r", c.finish, why);
        find(library, "GEOSContext_setErrorMessageHandler_r", c.setErrorHandler, why);
        find(library, "GEOSContext_setNoticeMessageHandler_r", c.setNoticeHandler, why);
        find(library, "GEOSFree_r", c.free, why);
        find(library, "GEOSCoordSeq_copyFromBuffer_r", c.sequenceFromBuffer, why);
        find(library, "GEOSCoordSeq_copyToBuffer_r", c.sequenceToBuffer, why);
        find(library, "GEOSCoordSeq_getSize_r", c.sequenceSize, why);
        find(library, "GEOSCoordSeq_destroy_r", c.destroySequence, why);
        find(library, "GEOSGeom_createLinearRing_r", c.createRing, why);
        find(library, "GEOSGeom_createPolygon_r", c.createPolygon, why);
        find(library, "GEOSGeom_createCollection_r", c.createCollection, why);
        find(library, "GEOSGeom_createEmptyPolygon_r", c.createEmptyPolygon, why);
        find(library, "GEOSGeom_createPointFromXY_r", c.createPoint, why);
        find(library, "GEOSGeom_clone_r", c.clone, why);
        find(library, "GEOSGeom_destroy_r", c.destroy, why);
        find(library, "GEOSisValidDetail_r", c.isValidDetail, why);
        find(library, "GEOSisEmpty_r", c.isEmpty, why);
        find(library, "GEOSArea_r", c.area, why);
        find(library, "GEOSUnaryUnion_r", c.unaryUnion, why);
        find(library, "GEOSIntersection_r", c.intersection, why);
        find(library, "GEOSDifference_r", c.difference, why);
        find(library, "GEOSGeomTypeId_r", c.typeId, why);
        find(library, "GEOSGetNumGeometries_r", c.geometryCount, why);
        find(library, "GEOSGetGeometryN_r", c.geometryN, why);
        find(library, "GEOSGetExteriorRing_r", c.exteriorRing, why);
        find(library, "GEOSGetNumInteriorRings_r", c.interiorRingCount, why);
        find(library, "GEOSGetInteriorRingN_r", c.interiorRingN, why);
        find(library, "GEOSGeom_getCoordSeq_r", c.coordinates, why);
        find(library, "GEOSGeomGetX_r", c.pointX, why);
        find(library, "GEOSGeomGetY_r", c.pointY, why);
        find(library, "GEOSGeom_getXMin_r", c.xMin, why);
        find(library, "GEOSGeom_getYMin_r", c.yMin, why);
        find(library, "GEOSGeom_getXMax_r", c.xMax, why);
        find(library, "GEOSGeom_getYMax_r", c.yMax, why);
        find(library, "GEOSPrepare_r", c.prepare, why);
        find(library, "GEOSPreparedGeom_destroy_r", c.destroyPrepared, why);
        find(library, "GEOSPreparedIntersects_r", c.preparedIntersects, why);
        find(library, "GEOSversion", c.version, why);
    }
    loaded.ok = why.empty();
    if (!loaded.ok)
        loaded.why = "regions need the geometry library GEOS (" TINTARA_GEOS_SONAME
                     ", Debian's libgeos-c1v5), which could not be loaded: " + why;
    return loaded;
}

} // namespace

const char* GeosLibraryName()
{
    return TINTARA_GEOS_SONAME;
}

const GeosCalls* Geos(std::string& why)
{
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.ok) {
        why = loaded.why;
        return nullptr;
    }
    return &loaded.calls;
}

} // namespace tintara

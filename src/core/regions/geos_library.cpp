/*
 * Loads the GEOS C library by its soname on first demand and fills a table of its reentrant
 * functions, keeping the outcome for the rest of the run. Geos runs the load once under
 * std::call_once and then returns either the table or the stored reason to every caller; a failed
 * load is not retried.
 */
#include "core/regions/geos_library.h"

#include "core/base/shared_library.h"

#include <mutex>

namespace tintara {

namespace {

// The outcome of one load: the table of calls, whether the load succeeded, and the sentence shown
// to the user when it did not.
struct Loaded {
    GeosCalls calls;
    bool ok = false;
    std::string why;
};

// Every lookup runs with the same why, also after an earlier one fails. ok then depends only on
// why still being empty after the library opens and the lookups finish, so a single missing symbol
// marks the whole load as failed.
Loaded load()
{
    Loaded loaded;
    std::string why;
    if (void* library = OpenSharedLibrary(TINTARA_GEOS_SONAME, why)) {
        GeosCalls& c = loaded.calls;
        FindLibraryCall(library, "GEOS_init_r", c.init, why);
        FindLibraryCall(library, "GEOS_finish_r", c.finish, why);
        FindLibraryCall(library, "GEOSContext_setErrorMessageHandler_r", c.setErrorHandler, why);
        FindLibraryCall(library, "GEOSContext_setNoticeMessageHandler_r", c.setNoticeHandler, why);
        FindLibraryCall(library, "GEOSFree_r", c.free, why);
        FindLibraryCall(library, "GEOSCoordSeq_copyFromBuffer_r", c.sequenceFromBuffer, why);
        FindLibraryCall(library, "GEOSCoordSeq_copyToBuffer_r", c.sequenceToBuffer, why);
        FindLibraryCall(library, "GEOSCoordSeq_getSize_r", c.sequenceSize, why);
        FindLibraryCall(library, "GEOSCoordSeq_destroy_r", c.destroySequence, why);
        FindLibraryCall(library, "GEOSGeom_createLinearRing_r", c.createRing, why);
        FindLibraryCall(library, "GEOSGeom_createPolygon_r", c.createPolygon, why);
        FindLibraryCall(library, "GEOSGeom_createCollection_r", c.createCollection, why);
        FindLibraryCall(library, "GEOSGeom_createEmptyPolygon_r", c.createEmptyPolygon, why);
        FindLibraryCall(library, "GEOSGeom_createPointFromXY_r", c.createPoint, why);
        FindLibraryCall(library, "GEOSGeom_clone_r", c.clone, why);
        FindLibraryCall(library, "GEOSGeom_destroy_r", c.destroy, why);
        FindLibraryCall(library, "GEOSisValidDetail_r", c.isValidDetail, why);
        FindLibraryCall(library, "GEOSisEmpty_r", c.isEmpty, why);
        FindLibraryCall(library, "GEOSArea_r", c.area, why);
        FindLibraryCall(library, "GEOSUnaryUnion_r", c.unaryUnion, why);
        FindLibraryCall(library, "GEOSIntersection_r", c.intersection, why);
        FindLibraryCall(library, "GEOSDifference_r", c.difference, why);
        FindLibraryCall(library, "GEOSGeomTypeId_r", c.typeId, why);
        FindLibraryCall(library, "GEOSGetNumGeometries_r", c.geometryCount, why);
        FindLibraryCall(library, "GEOSGetGeometryN_r", c.geometryN, why);
        FindLibraryCall(library, "GEOSGetExteriorRing_r", c.exteriorRing, why);
        FindLibraryCall(library, "GEOSGetNumInteriorRings_r", c.interiorRingCount, why);
        FindLibraryCall(library, "GEOSGetInteriorRingN_r", c.interiorRingN, why);
        FindLibraryCall(library, "GEOSGeom_getCoordSeq_r", c.coordinates, why);
        FindLibraryCall(library, "GEOSGeomGetX_r", c.pointX, why);
        FindLibraryCall(library, "GEOSGeomGetY_r", c.pointY, why);
        FindLibraryCall(library, "GEOSGeom_getXMin_r", c.xMin, why);
        FindLibraryCall(library, "GEOSGeom_getYMin_r", c.yMin, why);
        FindLibraryCall(library, "GEOSGeom_getXMax_r", c.xMax, why);
        FindLibraryCall(library, "GEOSGeom_getYMax_r", c.yMax, why);
        FindLibraryCall(library, "GEOSPrepare_r", c.prepare, why);
        FindLibraryCall(library, "GEOSPreparedGeom_destroy_r", c.destroyPrepared, why);
        FindLibraryCall(library, "GEOSPreparedIntersects_r", c.preparedIntersects, why);
        FindLibraryCall(library, "GEOSversion", c.version, why);
    }
    // The sentence names the soname and ends with the reason gathered in why.
    loaded.ok = why.empty();
    if (!loaded.ok)
        loaded.why = "regions need the geometry library GEOS (" TINTARA_GEOS_SONAME
                     ", Debian's libgeos-c1v5), which could not be loaded: " + why;
    return loaded;
}

} // namespace

// The name is fixed when the program is built, through TINTARA_GEOS_SONAME.
const char* GeosLibraryName()
{
    return TINTARA_GEOS_SONAME;
}

// The function-local statics and once_flag make the first call from any thread do the load while
// other threads wait; later calls only read loaded. why is written only on failure, and the
// returned pointer stays valid for the rest of the program.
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

#pragma once
// GEOS, the geometry library of the regions, through its C API, opened the first time regions
// are used rather than when the program starts: a run without regions never loads it. Only the
// files of this folder include this header; the rest of the program sees regions through
// region_set.h.
#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include <string>

namespace tintara {

// The GEOS calls the regions make, with the library's own types. Every call takes a context of
// its own thread (see GeosContext in geos_handles.h).
struct GeosCalls {
    decltype(&GEOS_init_r) init = nullptr;
    decltype(&GEOS_finish_r) finish = nullptr;
    decltype(&GEOSContext_setErrorMessageHandler_r) setErrorHandler = nullptr;
    decltype(&GEOSContext_setNoticeMessageHandler_r) setNoticeHandler = nullptr;
    decltype(&GEOSFree_r) free = nullptr;
    decltype(&GEOSCoordSeq_copyFromBuffer_r) sequenceFromBuffer = nullptr;
    decltype(&GEOSCoordSeq_copyToBuffer_r) sequenceToBuffer = nullptr;
    decltype(&GEOSCoordSeq_getSize_r) sequenceSize = nullptr;
    decltype(&GEOSCoordSeq_destroy_r) destroySequence = nullptr;
    decltype(&GEOSGeom_createLinearRing_r) createRing = nullptr;
    decltype(&GEOSGeom_createPolygon_r) createPolygon = nullptr;
    decltype(&GEOSGeom_createCollection_r) createCollection = nullptr;
    decltype(&GEOSGeom_createEmptyPolygon_r) createEmptyPolygon = nullptr;
    decltype(&GEOSGeom_createPointFromXY_r) createPoint = nullptr;
    decltype(&GEOSGeom_clone_r) clone = nullptr;
    decltype(&GEOSGeom_destroy_r) destroy = nullptr;
    decltype(&GEOSisValidDetail_r) isValidDetail = nullptr;
    decltype(&GEOSisEmpty_r) isEmpty = nullptr;
    decltype(&GEOSArea_r) area = nullptr;
    decltype(&GEOSUnaryUnion_r) unaryUnion = nullptr;
    decltype(&GEOSIntersection_r) intersection = nullptr;
    decltype(&GEOSDifference_r) difference = nullptr;
    decltype(&GEOSGeomTypeId_r) typeId = nullptr;
    decltype(&GEOSGetNumGeometries_r) geometryCount = nullptr;
    decltype(&GEOSGetGeometryN_r) geometryN = nullptr;
    decltype(&GEOSGetExteriorRing_r) exteriorRing = nullptr;
    decltype(&GEOSGetNumInteriorRings_r) interiorRingCount = nullptr;
    decltype(&GEOSGetInteriorRingN_r) interiorRingN = nullptr;
    decltype(&GEOSGeom_getCoordSeq_r) coordinates = nullptr;
    decltype(&GEOSGeomGetX_r) pointX = nullptr;
    decltype(&GEOSGeomGetY_r) pointY = nullptr;
    decltype(&GEOSGeom_getXMin_r) xMin = nullptr;
    decltype(&GEOSGeom_getYMin_r) yMin = nullptr;
    decltype(&GEOSGeom_getXMax_r) xMax = nullptr;
    decltype(&GEOSGeom_getYMax_r) yMax = nullptr;
    decltype(&GEOSPrepare_r) prepare = nullptr;
    decltype(&GEOSPreparedGeom_destroy_r) destroyPrepared = nullptr;
    decltype(&GEOSPreparedIntersects_r) preparedIntersects = nullptr;
    decltype(&GEOSversion) version = nullptr;
};

// The library's name as the loader looks for it (its soname).
const char* GeosLibraryName();

// The library, loaded on the first call (once for the program, from any thread); null when it
// cannot be loaded, with why set to a sentence naming the library and the loader's reason.
const GeosCalls* Geos(std::string& why);

} // namespace tintara

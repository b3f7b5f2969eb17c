/*
 * Loads the OpenSlide shared library on first use and looks up the calls slide reading makes.
 * OpenSlide runs load once through std::call_once and keeps the outcome in function statics, so
 * every later call gets the same table or the same reason.
 */
#include "io/slide/openslide_library.h"

#include "core/base/shared_library.h"

#include <mutex>

namespace tintara {

namespace {

struct Loaded {
    OpenSlideCalls calls;
    bool ok = false;
    std::string why;
};

Loaded load()
{
    Loaded loaded;
    std::string why;
    // The load counts as good only when why is still empty after the opening and all lookups.
    if (void* library = OpenSharedLibrary(TINTARA_OPENSLIDE_SONAME, why)) {
        OpenSlideCalls& c = loaded.calls;
        FindLibraryCall(library, "openslide_detect_vendor", c.detectVendor, why);
        FindLibraryCall(library, "openslide_open", c.open, why);
        FindLibraryCall(library, "openslide_close", c.close, why);
        FindLibraryCall(library, "openslide_get_error", c.getError, why);
        FindLibraryCall(library, "openslide_get_level_count", c.getLevelCount, why);
        FindLibraryCall(library, "openslide_get_level_dimensions", c.getLevelDimensions, why);
        FindLibraryCall(library, "openslide_get_level_downsample", c.getLevelDownsample, why);
        FindLibraryCall(library, "openslide_get_property_value", c.getPropertyValue, why);
        FindLibraryCall(library, "openslide_read_region", c.readRegion, why);
    }
    loaded.ok = why.empty();
    if (!loaded.ok)
        loaded.why = "reading slides needs OpenSlide (" TINTARA_OPENSLIDE_SONAME "), which could not be loaded: " + why;
    return loaded;
}

} // namespace

const OpenSlideCalls* OpenSlide(std::string& why)
{
    // The once flag makes the load happen once even when several threads call at the same time.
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

#include "io/slide/openslide_library.h"

#include <mutex>

#include <dlfcn.h>

namespace tintara {

namespace {

struct Loaded {
    OpenSlideCalls calls;
    bool ok = false;
    std::string why;
};

template <typename Call>
bool find(void* library, const char* name, Call& call, std::string& why)
{
    call = reinterpret_cast<Call>(::dlsym(library, name));
    if (!call && why.empty()) {
        const char* error = ::dlerror();
        why = error ? error : std::string(name) + " is missing";
    }
    return call != nullptr;
}

Loaded load()
{
    Loaded loaded;
    // By the name the build linked against (the library's soname), searched for as the loader
    // searches for any library a program is linked with; it stays loaded until the program ends.
    void* library = ::dlopen(TINTARA_OPENSLIDE_SONAME, RTLD_NOW | RTLD_LOCAL);
    std::string why;
    if (!library) {
        const char* error = ::dlerror();
        why = error ? error : "unknown reason";
    } else {
        OpenSlideCalls& c = loaded.calls;
        find(library, "openslide_detect_vendor", c.detectVendor, why);
        find(library, "openslide_open", c.open, why);
        find(library, "openslide_close", c.close, why);
        find(library, "openslide_get_error", c.getError, why);
        find(library, "openslide_get_level_count", c.getLevelCount, why);
        find(library, "openslide_get_level_dimensions", c.getLevelDimensions, why);
        find(library, "openslide_get_level_downsample", c.getLevelDownsample, why);
        find(library, "openslide_get_property_value", c.getPropertyValue, why);
        find(library, "openslide_read_region", c.readRegion, why);
    }
    loaded.ok = why.empty();
    if (!loaded.ok)
        loaded.why = "reading slides needs OpenSlide (" TINTARA_OPENSLIDE_SONAME "), which could not be loaded: " + why;
    return loaded;
}

} // namespace

const OpenSlideCalls* OpenSlide(std::string& why)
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

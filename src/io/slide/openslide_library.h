#pragma once
// OpenSlide, opened the first time a slide (or a TIFF that may be one) is read rather than when the
// program starts: it brings some forty libraries with it, which a run over ordinary pictures would
// load for nothing.
#include <openslide/openslide.h>

#include <string>

namespace tintara {

// The OpenSlide calls the slide reading makes, with the library's own types.
struct OpenSlideCalls {
    decltype(&openslide_detect_vendor) detectVendor = nullptr;
    decltype(&openslide_open) open = nullptr;
    decltype(&openslide_close) close = nullptr;
    decltype(&openslide_get_error) getError = nullptr;
    decltype(&openslide_get_level_count) getLevelCount = nullptr;
    decltype(&openslide_get_level_dimensions) getLevelDimensions = nullptr;
    decltype(&openslide_get_level_downsample) getLevelDownsample = nullptr;
    decltype(&openslide_get_property_value) getPropertyValue = nullptr;
    decltype(&openslide_read_region) readRegion = nullptr;
};

// The library, loaded on the first call (once for the program, from any thread); null when it
// cannot be loaded, with why set to a sentence naming the library and the loader's reason.
const OpenSlideCalls* OpenSlide(std::string& why);

} // namespace tintara

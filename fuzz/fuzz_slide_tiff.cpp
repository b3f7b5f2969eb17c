// A whole slide through the own tile reader, the way tintara-batch reads a tiled TIFF pyramid
// (generic or Aperio's, JPEG, Deflate, LZW or plain tiles): its levels are found as OpenSlide
// would give them, every tiled directory, largest first, and fields are read from each, inside
// tiles, across their borders and over the level's edge. A tile whose byte count claims more than
// the file holds must fail its field, not take the memory it claims.
#include "io/slide/tiled_tiff_reader.h"
#include "fuzz_support.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

void quiet(const char*, const char*, va_list) {}

// The sizes of the tiled directories, largest first, at most four.
std::vector<std::pair<int64_t, int64_t>> levelSizes(const std::string& path)
{
    std::vector<std::pair<int64_t, int64_t>> sizes;
    TIFF* tif = TIFFOpen(path.c_str(), "rm");
    if (!tif)
        return sizes;
    for (tdir_t k = 0; k < 8 && TIFFSetDirectory(tif, k); ++k) {
        uint32_t width = 0, height = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        if (TIFFIsTiled(tif) && width > 0 && height > 0)
            sizes.emplace_back(width, height);
    }
    TIFFClose(tif);
    std::stable_sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (sizes.size() > 4)
        sizes.resize(4);
    return sizes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TIFFSetErrorHandler(quiet);
    TIFFSetWarningHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = tintara::fuzz::inputPath(".tif");
    if (!tintara::fuzz::writeInput(path, data, size))
        return 0;
    const auto sizes = levelSizes(path);
    if (sizes.empty())
        return 0;
    for (const bool blank : {false, true}) {
        tintara::TiledTiffReader reader;
        std::string why;
        if (!reader.open(path, sizes, why, blank))
            continue;
        for (size_t level = 0; level < sizes.size(); ++level) {
            const int64_t width = sizes[level].first, height = sizes[level].second;
            // Small fields: the whole level where it is small, its corners and across its edge.
            const int64_t fields[][4] = {{0, 0, std::min<int64_t>(width, 96), std::min<int64_t>(height, 96)},
                                         {width / 2 - 20, height / 2 - 20, 40, 40},
                                         {width - 17, height - 13, 40, 30},
                                         {-5, -5, 20, 20}};
            for (const auto& f : fields) {
                const int w = static_cast<int>(std::max<int64_t>(f[2], 1)), h = static_cast<int>(std::max<int64_t>(f[3], 1));
                std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
                std::string error;
                (void)reader.read(static_cast<int>(level), f[0], f[1], w, h, pixels.data(), static_cast<size_t>(w), error);
            }
        }
    }
    return 0;
}

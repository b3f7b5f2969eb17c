#pragma once
// The regions file of a picture in a folder of them, one NAME.geojson per picture, as QuPath's
// export scripts name them: NAME is the picture's file name without its extension (both parts of
// ".ome.tif" and ".ome.tiff"), or the whole file name ("slide.svs.geojson").
#include <string>
#include <vector>

namespace tintara {

// The names looked for, in the order tried, for a picture path: "a.tif" gives a.geojson, then
// a.tif.geojson.
std::vector<std::string> RegionsFileNames(const std::string& picturePath);

// The path of the first of those that is a regular file in folder, or "" when there is none.
std::string RegionsFileForPicture(const std::string& folder, const std::string& picturePath);

} // namespace tintara

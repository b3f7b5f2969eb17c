/*
 * Finds a picture's regions file by name. RegionsFileNames derives the candidate names from the
 * picture's file name, and RegionsFileForPicture returns the first of them that is a regular file
 * in the folder.
 */
#include "core/regions/regions_folder.h"

#include <cctype>
#include <filesystem>

#include <sys/stat.h>

namespace tintara {

namespace {

// Only text is lowered, so end must be given in lower case.
bool endsWithIgnoringCase(const std::string& text, const std::string& end)
{
    if (text.size() < end.size())
        return false;
    for (size_t k = 0; k < end.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + k])) != end[k])
            return false;
    return true;
}

} // namespace

std::vector<std::string> RegionsFileNames(const std::string& picturePath)
{
    const std::string name = std::filesystem::path(picturePath).filename().string();
    if (name.empty())
        return {};
    std::string stem = name;
    // The two OME endings are tried before the last dot, so "slide.ome.tiff" gives the stem
    // "slide" rather than "slide.ome".
    if (endsWithIgnoringCase(name, ".ome.tif"))
        stem = name.substr(0, name.size() - 8);
    else if (endsWithIgnoringCase(name, ".ome.tiff"))
        stem = name.substr(0, name.size() - 9);
    else if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        stem = name.substr(0, dot);
    std::vector<std::string> names{stem + ".geojson"};
    // When nothing was cut, both candidates would be the same name, so only one is tried.
    if (stem != name)
        names.push_back(name + ".geojson");
    return names;
}

std::string RegionsFileForPicture(const std::string& folder, const std::string& picturePath)
{
    for (const std::string& name : RegionsFileNames(picturePath)) {
        const std::string path = (std::filesystem::path(folder) / name).string();
        struct stat info {};
        // stat fails for a missing path, and S_ISREG passes over a folder of that name.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return path;
    }
    return {};
}

} // namespace tintara

#include "core/result_picture/picture_save_names.h"

#include <filesystem>

namespace tintara {

namespace {

std::string without(const std::string& text, const std::string& characters)
{
    std::string out;
    for (const char c : text)
        if (characters.find(c) == std::string::npos)
            out += c;
    return out;
}

// The name without its last four characters when they are a dot and a three-letter extension;
// a name typed without one is kept whole rather than losing the end of the name.
std::string stemOf(const std::string& path)
{
    const size_t n = path.size();
    if (n >= 4 && path[n - 4] == '.' && path.find_first_of("/\\", n - 4) == std::string::npos)
        return path.substr(0, n - 4);
    return path;
}

} // namespace

int PictureSaveFilterIndex(int index)
{
    return index >= kSaveBmp && index <= kSaveGif ? index : kSaveBmp;
}

std::string ResultPictureFileName(const std::string& dateText, const std::string& timeText)
{
    return without(dateText, "./\\") + "D" + without(timeText, ":").substr(0, 4);
}

std::string SaveDialogStartPath(const std::string& lastPath, const std::string& fileName)
{
    namespace fs = std::filesystem;
    if (lastPath.empty())
        return fileName;
    std::error_code ec;
    fs::path folder(lastPath);
    if (!fs::is_directory(folder, ec))
        folder = folder.parent_path();
    return (folder / fileName).string();
}

PictureSavePlan PlanPictureSave(const std::string& chosenPath, int filterIndex)
{
    const int filter = PictureSaveFilterIndex(filterIndex);
    if (filter == kSaveBmp)
        return {chosenPath, std::string(), filter};
    const std::string stem = stemOf(chosenPath);
    return {stem + (filter == kSaveJpeg ? ".jpg" : ".gif"), stem + "tmp.bmp", filter};
}

} // namespace tintara

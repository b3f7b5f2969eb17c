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

struct TypedExtension {
    int filter = 0; // 0: none of the picture extensions
    size_t length = 0;
};

TypedExtension typedExtensionOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos)
        return {};
    std::string ext = path.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (ext == ".bmp")
        return {kSaveBmp, ext.size()};
    if (ext == ".jpg" || ext == ".jpeg")
        return {kSaveJpeg, ext.size()};
    if (ext == ".gif")
        return {kSaveGif, ext.size()};
    if (ext == ".png")
        return {kSavePng, ext.size()};
    if (ext == ".tif" || ext == ".tiff")
        return {kSaveTiff, ext.size()};
    return {};
}

} // namespace

int PictureSaveFilterIndex(int index)
{
    return index >= kSaveBmp && index <= kSaveTiff ? index : kSaveBmp;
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
    // A name typed with a picture extension says what the user wants, whatever filter the dialog
    // remembered from the last time.
    const TypedExtension typed = typedExtensionOf(chosenPath);
    if (typed.filter != 0) {
        if (typed.filter == kSaveBmp || typed.filter == kSavePng || typed.filter == kSaveTiff)
            return {chosenPath, std::string(), typed.filter};
        return {chosenPath, chosenPath.substr(0, chosenPath.size() - typed.length) + "tmp.bmp", typed.filter};
    }
    const int filter = PictureSaveFilterIndex(filterIndex);
    if (filter == kSaveBmp)
        return {chosenPath, std::string(), filter};
    const std::string stem = stemOf(chosenPath);
    if (filter == kSavePng || filter == kSaveTiff)
        return {stem + (filter == kSavePng ? ".png" : ".tif"), std::string(), filter};
    return {stem + (filter == kSaveJpeg ? ".jpg" : ".gif"), stem + "tmp.bmp", filter};
}

} // namespace tintara

/*
 * Decides, without any window, how the setup-file dialog looks in each mode, which folder each
 * caller starts in and which file a confirmation names. It also gives small filesystem helpers
 * that make those folders and files. Paths are built under the program folder's "SaveSetup" by
 * joining with "/" and passing the result through NormalizePath, so a folder that already ends in
 * "/" does not give a doubled separator. The filesystem calls use the std::error_code overloads,
 * so a failure shows as a false result rather than an exception.
 */
#include "core/program/setup_file_rules.h"

#include "core/program/shared_procedures.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tintara {

namespace fs = std::filesystem;

namespace {

std::string trimmed(const std::string& text)
{
    // Only spaces are trimmed, not tabs. A text of nothing but spaces gives the empty text.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool endsWithIni(const std::string& path)
{
    if (path.size() < 4)
        return false;
    // The suffix is lowered before comparing, so "A.INI" counts as well.
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".ini";
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    return NormalizePath(folder + "/" + name);
}

} // namespace

bool IsSaveMode(int mode)
{
    return mode == kSaveSortMethod || mode == kSaveWhiteBalance || mode == kSaveAutoDetect;
}

SetupDialogLook SetupDialogLookOf(int mode)
{
    SetupDialogLook look;
    switch (mode) {
    case kSaveSortMethod:
    case kSaveAutoDetect:
        // The values fill the fields in declaration order: caption, tooltip, picture, warning,
        // open enabled, frame shown, frame caption, height, cancel top. Only these two saves show
        // the overwrite warning and disable Open.
        look = {"Tintara, save setup file...", "Save", 2, true, false, true, "Save file in default setting path", 5445, 308};
        break;
    case kOpenSortMethod:
        look = {"Tintara, open setup file...", "Open", 1, false, true, true, "Open file from default setting path", 5445, 308};
        break;
    case kSaveWhiteBalance:
        // Both white balance modes hide the frame and use the smaller height and cancel position.
        look = {"Tintara, save setup file...", "Save", 1, false, true, false, "", 4770, 260};
        break;
    case kOpenWhiteBalance:
        look = {"Tintara, open setup white balance", "Open", 1, false, true, false, "", 4770, 260};
        break;
    case kOpenAutoDetect:
    // Any mode outside the six gets the Autodetect open look.
    default:
        look = {"Tintara, open setup Autodetect", "Open", 1, false, true, true, "", 5445, 308};
        break;
    }
    return look;
}

std::string SetupFolderOfCaption(const std::string& tabCaption)
{
    std::string text = trimmed(tabCaption);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // Only a doubled "&" is shortened, so "  Hue && Sat " becomes "Hue & Sat" and a single "&"
        // stays.
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&')
            ++i;
    }
    return out;
}

std::string SetupStartFolder(const std::string& programPath, int mode, const std::string& tabCaption,
                             bool methodChosen)
{
    // Example: programPath "/app" with kOpenWhiteBalance gives "/app/SaveSetup/WhiteBalance", and
    // kSaveSortMethod on tab "Hue" gives "/app/SaveSetup/Hue".
    const std::string root = joinPath(programPath, "SaveSetup");
    switch (mode) {
    case kSaveWhiteBalance:
    case kOpenWhiteBalance:
        return joinPath(root, "WhiteBalance");
    case kSaveSortMethod:
        return joinPath(root, SetupFolderOfCaption(tabCaption));
    default:
        // kOpenSortMethod and both Autodetect modes use the tab's folder only once a method is
        // chosen, otherwise SaveSetup itself.
        return methodChosen ? joinPath(root, SetupFolderOfCaption(tabCaption)) : root;
    }
}

std::string SetupFileOfName(const std::string& pathSetup, const std::string& listFolder,
                            const std::string& name, const std::string& programPath)
{
    // pathSetup is only tested for being empty, and the folder itself comes from listFolder.
    // ".ini" is added even to a name that already ends with it.
    if (!pathSetup.empty())
        return joinPath(listFolder, name + ".ini");
    return joinPath(joinPath(programPath, "SaveSetup"), name + ".ini");
}

std::string SetupStandardDialogFolder(const std::string& setting)
{
    // A remembered setup file that has since been removed still names a file, not a folder to
    // be created under its name.
    if (!setting.empty() && (IsFile(setting) || endsWithIni(setting))) {
        const auto cut = setting.find_last_of("/\\");
        // cut + 1 keeps the trailing separator, so "/set/a.ini" gives "/set/". A bare file name
        // with no separator gives the empty text.
        return cut == std::string::npos ? std::string() : setting.substr(0, cut + 1);
    }
    return setting;
}

std::string SetupCompleteNotice(int mode)
{
    return std::string(IsSaveMode(mode) ? "Save" : "Open") + " setup file complete.";
}

bool EnsureFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    fs::create_directories(folder, ec);
    // The result of create_directories is not used; success is judged by whether the folder exists
    // afterwards.
    return fs::is_directory(folder, ec);
}

bool EnsureFile(const std::string& file)
{
    std::error_code ec;
    // An existing path counts only when it is a regular file, so a folder of that name gives
    // false. An existing file is never opened, so its contents are kept.
    if (fs::exists(file, ec))
        return fs::is_regular_file(file, ec);
    // Opening for output creates the empty file, and the stream closes when it leaves scope.
    std::ofstream out(file, std::ios::binary);
    return static_cast<bool>(out);
}

bool IsFile(const std::string& path)
{
    std::error_code ec;
    // Any error, a missing path included, gives false.
    return fs::is_regular_file(path, ec);
}

} // namespace tintara

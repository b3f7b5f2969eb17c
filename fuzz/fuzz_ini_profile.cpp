// The INI reader behind the settings files and every setup file: sections, keys and values of
// any text, damaged or foreign.
#include "core/base/ini_profile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tintara;
    const std::string& path = fuzz::inputPath(".ini");
    if (!fuzz::writeInput(path, data, size))
        return 0;
    for (const char* section : {"Dialog", "ind3", "AUTODETECT", "WHITE_BALANCE", ""}) {
        const ProfileEntries entries = GetPrivateProfileSection(section, path);
        for (const std::string& key : GetPrivateProfileKeys(section, path))
            (void)GetPrivateProfileString(section, key, "", 255, path);
        (void)entries;
    }
    return 0;
}

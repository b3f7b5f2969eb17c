#include "core/stain/stain_steps.h"

#include "core/base/module_file.h"
#include "core/base/program_files.h"
#include "core/base/version.h"

#include <cstring>
#include <mutex>
#include <stdexcept>

#include <dlfcn.h>
#include <sys/stat.h>

namespace tintara {

namespace {

bool isRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

struct Loaded {
    const StainStepCalls* calls = nullptr;
    std::string why;
};

Loaded load()
{
    Loaded loaded;
    std::string path;
    for (const std::string& candidate : StainStepsModuleCandidates(RunningProgramFolder()))
        if (isRegularFile(candidate)) {
            path = candidate;
            break;
        }
    const std::string needs = std::string("stain measurement needs ") + kStainStepsModule + ", which could not be loaded: ";
    if (path.empty()) {
        loaded.why = needs + "it is not installed with the program";
        return loaded;
    }
    // Read before it is loaded: loading runs its code, and maps a file cut short past its end.
    std::string version;
    if (const std::string why = CheckModuleFile(path, version); !why.empty()) {
        loaded.why = needs + path + " " + why;
        return loaded;
    }
    if (version != VersionNumber()) {
        loaded.why = needs + path + " is of another version of the program (" + version + ")";
        return loaded;
    }
    // Kept loaded until the program ends: the table points into it.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = ::dlerror();
        loaded.why = needs + (error ? error : path);
        return loaded;
    }
    const auto entry = reinterpret_cast<StainStepsEntry>(::dlsym(module, kStainStepsEntry));
    if (!entry) {
        const char* error = ::dlerror();
        loaded.why = needs + (error ? error : path + " has no " + kStainStepsEntry);
        return loaded;
    }
    const StainStepCalls* calls = entry();
    const std::string tableVersion =
        calls ? std::string(calls->programVersion, ::strnlen(calls->programVersion, sizeof calls->programVersion))
              : std::string();
    if (!calls || calls->version != kStainStepsVersion || !calls->nucleusRelief || !calls->labelNuclei ||
        !calls->growCells || tableVersion != VersionNumber()) {
        loaded.why = needs + path + " is of another version of the program";
        return loaded;
    }
    loaded.calls = calls;
    return loaded;
}

} // namespace

std::vector<std::string> StainStepsModuleCandidates(const std::string& programFolder)
{
    return HelperFileCandidates(programFolder, TINTARA_MODULE_FOLDER_FROM_BIN, kStainStepsModule);
}

namespace {

const Loaded& loadedOnce()
{
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}

} // namespace

const StainStepCalls& StainSteps()
{
    const Loaded& loaded = loadedOnce();
    if (!loaded.calls)
        throw std::runtime_error(loaded.why);
    return *loaded.calls;
}

bool StainStepsLoad(std::string& error)
{
    const Loaded& loaded = loadedOnce();
    if (!loaded.calls)
        error = loaded.why;
    return loaded.calls != nullptr;
}

} // namespace tintara

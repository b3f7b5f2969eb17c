#include "core/base/program_files.h"

#include <filesystem>
#include <mutex>

namespace tintara {

namespace {

std::mutex& buildTreeMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& buildTreeFolder()
{
    static std::string folder;
    return folder;
}

} // namespace

std::string RunningProgramFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

std::vector<std::string> HelperFileCandidates(const std::string& programFolder, const std::string& installedFolder,
                                              const std::string& name)
{
    std::vector<std::string> candidates;
    if (!programFolder.empty()) {
        candidates.push_back(programFolder + "/" + installedFolder + "/" + name);
        candidates.push_back(programFolder + "/" + name);
    }
    const std::lock_guard<std::mutex> lock(buildTreeMutex());
    if (!buildTreeFolder().empty())
        candidates.push_back(buildTreeFolder() + "/" + name);
    return candidates;
}

void UseBuildTreeFolder(const std::string& folder)
{
    const std::lock_guard<std::mutex> lock(buildTreeMutex());
    buildTreeFolder() = folder;
}

} // namespace tintara

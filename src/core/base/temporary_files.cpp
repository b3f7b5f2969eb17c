/*
 * Keeps a mutex-guarded multiset of temporary paths for deletion at exit. Registering and
 * forgetting lock briefly. The exit clean-up locks and never unlocks, so later registrations block
 * for good, whereas RemoveTemporaries releases the lock.
 */
#include "core/base/temporary_files.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

namespace tintara {

namespace {

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

// Held by the clean-up for exit and never let go, so nothing registers after it.
std::unique_lock<std::mutex>& exitLock()
{
    static std::unique_lock<std::mutex> lock(registryMutex(), std::defer_lock);
    return lock;
}

std::multiset<std::string>& registry()
{
    static std::multiset<std::string> paths;
    return paths;
}

void removeAll()
{
    std::error_code ec;
    for (const std::string& path : registry())
        std::filesystem::remove_all(path, ec);
    registry().clear();
}

} // namespace

void RememberTemporary(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(registryMutex());
    registry().insert(path);
}

void ForgetTemporary(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(registryMutex());
    // Erases one copy only, so a path registered twice stays until forgotten twice.
    const auto at = registry().find(path);
    if (at != registry().end())
        registry().erase(at);
}

void RemoveTemporariesForExit()
{
    std::unique_lock<std::mutex>& lock = exitLock();
    // A second exit clean-up finds the lock already held and does not lock again.
    if (!lock.owns_lock())
        lock.lock();
    removeAll();
}

void RemoveTemporaries()
{
    const std::lock_guard<std::mutex> lock(registryMutex());
    removeAll();
}

} // namespace tintara

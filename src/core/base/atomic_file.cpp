#include "core/base/atomic_file.h"

#include "core/base/temporary_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tintara {

namespace {

// The process's umask as the kernel reports it ("Umask:\t0022" in /proc/self/status); nothing
// where there is no such line.
bool umaskFromProc(mode_t& mask)
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return false;
    char line[256];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "Umask:", 6) != 0)
            continue;
        char* end = nullptr;
        const unsigned long value = std::strtoul(line + 6, &end, 8);
        found = end != line + 6 && value <= 0777;
        if (found)
            mask = static_cast<mode_t>(value);
    }
    std::fclose(status);
    return found;
}

bool fail(std::string* error, const std::string& what, int code)
{
    if (error)
        *error = what + ": " + std::strerror(code);
    return false;
}
} // namespace

bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error, bool durable)
{
    std::string temp = path + ".tmpXXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return fail(error, "cannot create a file beside " + path, errno);
    // A run stopped at once removes it; a finished write has renamed it away.
    const TemporaryGuard guard(temp);
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return fail(error, "cannot write " + path, code);
        }
        written += static_cast<size_t>(n);
    }
    if (durable && ::fsync(fd) != 0 && errno != EINVAL) {
        const int code = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(error, "cannot write " + path, code);
    }
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return fail(error, "cannot write " + path, code);
    }
    // mkstemp makes the file private; give it the permissions of the file it replaces, or the
    // usual ones of a new file.
    ::chmod(temp.c_str(), ReplacementPermissions(path));
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return fail(error, "cannot replace " + path, code);
    }
    return true;
}

mode_t NewFilePermissions()
{
    mode_t mask = 0;
    if (!umaskFromProc(mask)) {
        // Without /proc there is no other way to learn it.
        mask = ::umask(0);
        ::umask(mask);
    }
    return 0666 & ~mask;
}

mode_t ReplacementPermissions(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    return NewFilePermissions();
}

bool WritingWithheld(mode_t mode, uid_t owner, gid_t group, uid_t user, gid_t userGroup,
                     const std::vector<gid_t>& otherGroups)
{
    if (user == 0)
        return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (owner == user)
        return (mode & S_IWUSR) == 0;
    if (group == userGroup || std::find(otherGroups.begin(), otherGroups.end(), group) != otherGroups.end())
        return (mode & S_IWGRP) == 0;
    return (mode & S_IWOTH) == 0;
}

bool IsReadOnlyFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(std::max(0, ::getgroups(0, nullptr))));
    const int count = groups.empty() ? 0 : ::getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<size_t>(std::max(0, count)));
    return WritingWithheld(info.st_mode, info.st_uid, info.st_gid, ::geteuid(), ::getegid(), groups);
}

} // namespace tintara

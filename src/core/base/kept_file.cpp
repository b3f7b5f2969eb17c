#include "core/base/kept_file.h"

#include <algorithm>

#include "core/base/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <system_error>

namespace tintara {

namespace fs = std::filesystem;

FileReadStatus ReadRegularFile(const std::string& path, std::uintmax_t maxBytes, std::string& bytes)
{
    bytes.clear();
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return errno == EACCES ? FileReadStatus::Unreadable : FileReadStatus::Missing;
    if (!S_ISREG(info.st_mode))
        return FileReadStatus::NotRegular;
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
        return FileReadStatus::TooLarge;
    // Without blocking, so a pipe put in the file's place since the look above is not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? FileReadStatus::Missing : FileReadStatus::Unreadable;
    FileReadStatus status = FileReadStatus::Ok;
    if (::fstat(fd, &info) != 0) {
        status = FileReadStatus::Unreadable;
    } else if (!S_ISREG(info.st_mode)) {
        status = FileReadStatus::NotRegular;
    } else {
        // One allocation of the right size: a large picture file is not held twice while it grows.
        bytes.reserve(static_cast<size_t>(std::min<std::uintmax_t>(static_cast<std::uintmax_t>(info.st_size), maxBytes)) + 1);
        char block[65536];
        for (;;) {
            const ssize_t n = ::read(fd, block, sizeof block);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                status = FileReadStatus::Unreadable;
                break;
            }
            if (n == 0)
                break;
            bytes.append(block, static_cast<size_t>(n));
            if (bytes.size() > maxBytes) { // grew while being read
                status = FileReadStatus::TooLarge;
                break;
            }
        }
    }
    ::close(fd);
    if (status != FileReadStatus::Ok)
        bytes.clear();
    return status;
}

std::optional<std::string> ReadKeptFile(const std::string& path, std::uintmax_t maxBytes)
{
    std::string bytes;
    if (ReadRegularFile(path, maxBytes, bytes) != FileReadStatus::Ok)
        return std::nullopt;
    return bytes;
}

bool WriteKeptFile(const std::string& path, const std::string& bytes, bool durable)
{
    if (path.empty())
        return false;
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(target, ec)) {
        target = fs::weakly_canonical(target, ec);
        if (ec)
            return false;
    }
    const bool exists = fs::exists(target, ec);
    fs::perms permissions = fs::perms::unknown;
    if (exists) {
        if (!fs::is_regular_file(target, ec))
            return false;
        // The rename would replace a read-only file; refuse as a write in place would.
        std::FILE* probe = std::fopen(target.c_str(), "r+b");
        if (!probe)
            return false;
        std::fclose(probe);
        permissions = fs::status(target, ec).permissions();
    } else if (target.has_parent_path() && !fs::exists(target.parent_path(), ec)) {
        fs::create_directories(target.parent_path(), ec);
        if (ec)
            return false;
    }
    if (!writeFileAtomic(target.string(), bytes, nullptr, durable))
        return false;
    if (permissions != fs::perms::unknown)
        fs::permissions(target, permissions, ec);
    return true;
}

} // namespace tintara

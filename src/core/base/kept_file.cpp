/*
 * Opens, reads and replaces files through POSIX descriptors and std::filesystem. Reading starts
 * with OpenRegularFile, which checks type and size both by path and on the opened descriptor, and
 * continues with ReadOpenedFile or ReadFileHead on the OpenedFile it fills; ReadRegularFile,
 * ReadKeptFile and WhyTextFileCannotBeRead chain these steps. WriteKeptFile checks the target by
 * path, hands the bytes to writeFileAtomic and then puts back the old permissions.
 */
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
#include <utility>

namespace tintara {

namespace fs = std::filesystem;

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept
{
    // The self-move guard keeps a descriptor from being closed and then kept; other is left at -1
    // so its destructor closes nothing.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

OpenedFile::~OpenedFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileReadStatus OpenRegularFile(const std::string& path, std::uintmax_t maxBytes, OpenedFile& file, std::uintmax_t& size)
{
    // The outputs are reset first, so every failure leaves file closed and size 0.
    file = OpenedFile();
    size = 0;
    struct stat info {};
    // Checking the path before opening refuses devices, pipes and folders without opening them;
    // EACCES from stat means Unreadable, any other failure Missing.
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return errno == EACCES ? FileReadStatus::Unreadable : FileReadStatus::Missing;
    if (!S_ISREG(info.st_mode))
        return FileReadStatus::NotRegular;
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
        return FileReadStatus::TooLarge;
    // Without blocking, so a pipe put in the file's place since the look above is not waited on.
    OpenedFile opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened.isOpen())
        return errno == ENOENT ? FileReadStatus::Missing : FileReadStatus::Unreadable;
    // The descriptor is checked again because the path may name another file by now; type and size
    // are taken from what is actually open.
    if (::fstat(opened.descriptor(), &info) != 0)
        return FileReadStatus::Unreadable;
    if (!S_ISREG(info.st_mode))
        return FileReadStatus::NotRegular;
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
        return FileReadStatus::TooLarge;
    // The size when opened, only a hint: ReadOpenedFile checks growth on its own.
    size = static_cast<std::uintmax_t>(info.st_size);
    file = std::move(opened);
    return FileReadStatus::Ok;
}

FileReadStatus ReadOpenedFile(const OpenedFile& file, std::uintmax_t maxBytes, std::string& bytes, std::uintmax_t sizeHint)
{
    bytes.clear();
    if (!file.isOpen())
        return FileReadStatus::Unreadable;
    // One allocation of the right size: a large picture file is not held twice while it grows.
    bytes.reserve(static_cast<size_t>(std::min(sizeHint, maxBytes)) + 1);
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(file.descriptor(), block, sizeof block);
        // An interrupted read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            bytes.clear();
            return FileReadStatus::Unreadable;
        }
        if (n == 0)
            return FileReadStatus::Ok;
        bytes.append(block, static_cast<size_t>(n));
        // Checked after each block: with maxBytes at 32 MiB, the block that carries the total past
        // it ends the read as TooLarge with nothing kept.
        if (bytes.size() > maxBytes) { // grew while being read
            bytes.clear();
            return FileReadStatus::TooLarge;
        }
    }
}

FileReadStatus ReadFileHead(const OpenedFile& file, std::uintmax_t count, std::string& bytes)
{
    // Sized to count first and shrunk to what was read; pread takes the offset itself, so the
    // descriptor's position stays where it was. A file shorter than count ends with n == 0 and
    // gives Ok with fewer bytes.
    bytes.assign(static_cast<size_t>(count), '\0');
    size_t got = 0;
    while (file.isOpen() && got < bytes.size()) {
        const ssize_t n = ::pread(file.descriptor(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        if (n == 0) {
            bytes.resize(got);
            return FileReadStatus::Ok;
        }
        got += static_cast<size_t>(n);
    }
    // A read error, or a closed file with count above zero, clears bytes as Unreadable; a count of
    // 0 on an open file gives Ok and nothing.
    if (got == bytes.size() && file.isOpen())
        return FileReadStatus::Ok;
    bytes.clear();
    return FileReadStatus::Unreadable;
}

FileReadStatus ReadRegularFile(const std::string& path, std::uintmax_t maxBytes, std::string& bytes)
{
    bytes.clear();
    OpenedFile file;
    std::uintmax_t size = 0;
    const FileReadStatus status = OpenRegularFile(path, maxBytes, file, size);
    if (status != FileReadStatus::Ok)
        return status;
    // The size from opening goes in as the hint for the single reservation.
    return ReadOpenedFile(file, maxBytes, bytes, size);
}

std::optional<std::string> ReadKeptFile(const std::string& path, std::uintmax_t maxBytes)
{
    std::string bytes;
    // Every status other than Ok gives nothing.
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
    // A link is resolved to its target so the replacement lands there and the link itself stays; a
    // link that cannot be resolved refuses the write.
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
        // The permissions are read before the replacement and applied after it; an error in
        // applying them is ignored, since the content is already written.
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

std::string WhyTextFileCannotBeRead(const std::string& path, std::string& bytes, std::uintmax_t maxBytes)
{
    switch (ReadRegularFile(path, maxBytes, bytes)) {
    case FileReadStatus::Ok:
        break;
    case FileReadStatus::Missing:
        return "it does not exist";
    case FileReadStatus::NotRegular:
        return "it is not a regular file (a device, a pipe or a folder)";
    case FileReadStatus::TooLarge:
        // The limit is given in whole MiB, rounded down: the default 32 MiB reads "32 MB".
        return "it is larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MB, more than any such file holds";
    case FileReadStatus::Unreadable:
        return "it cannot be read (no permission, or a fault of the disk)";
    }
    // at counts from 0 here. A file starting with bytes FF FE or FE FF carries a UTF-16 byte order
    // mark, which adds the hint to save as UTF-8.
    if (const size_t at = bytes.find('\0'); at != std::string::npos)
        return "it holds a NUL byte (at byte " + std::to_string(at) + "), so it is no text file" +
               (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)
                    ? std::string(": it is written in UTF-16; save it as UTF-8")
                    : std::string());
    return {};
}

} // namespace tintara

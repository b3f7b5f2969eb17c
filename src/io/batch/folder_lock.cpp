#include "io/batch/folder_lock.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tintara {

namespace {

// "PID HOST" of the run holding a lock, as it writes it into the lock file.
std::string holderText() { return std::to_string(::getpid()) + " " + LockHostName() + "\n"; }

std::string secondsText(double seconds)
{
    const long long tenths = std::llround(seconds * 10);
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

std::string hex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out.empty() ? "-" : out;
}

bool unhex(std::string_view text, std::string& bytes)
{
    bytes.clear();
    if (text == "-")
        return true;
    if (text.size() % 2)
        return false;
    for (size_t k = 0; k < text.size(); k += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data() + k, text.data() + k + 2, value, 16);
        if (ec != std::errc() || end != text.data() + k + 2)
            return false;
        bytes += static_cast<char>(value);
    }
    return true;
}

template <class Number>
bool numberAt(std::string_view& rest, Number& value)
{
    const size_t space = rest.find(' ');
    if (space == std::string_view::npos)
        return false;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + space, value);
    if (ec != std::errc() || end != rest.data() + space)
        return false;
    rest.remove_prefix(space + 1);
    return true;
}

bool writeAll(int fd, std::string_view bytes, uint64_t at)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The note of a write into a file, as the lock file holds it while the write goes on:
// "tail DEVICE INODE AT END OLD-LENGTH OLD-BYTES-IN-HEX PATH".
struct TailNote {
    dev_t device = 0;
    ino_t inode = 0;
    uint64_t at = 0, end = 0, oldSize = 0;
    std::string old; // the bytes from at to the old end, which the write replaced
    std::string path;

    std::string text() const
    {
        return "tail " + std::to_string(device) + " " + std::to_string(inode) + " " + std::to_string(at) + " " +
               std::to_string(end) + " " + std::to_string(oldSize) + " " + hex(old) + " " + path + "\n";
    }

    bool read(std::string_view line)
    {
        if (line.rfind("tail ", 0) != 0)
            return false;
        std::string_view rest = line.substr(5);
        uint64_t deviceNumber = 0, inodeNumber = 0;
        if (!numberAt(rest, deviceNumber) || !numberAt(rest, inodeNumber) || !numberAt(rest, at) ||
            !numberAt(rest, end) || !numberAt(rest, oldSize))
            return false;
        device = static_cast<dev_t>(deviceNumber);
        inode = static_cast<ino_t>(inodeNumber);
        const size_t space = rest.find(' ');
        if (space == std::string_view::npos || !unhex(rest.substr(0, space), old))
            return false;
        path = std::string(rest.substr(space + 1));
        return !path.empty();
    }
};

// Puts a file back as it was before a write that a killed process left unfinished. An error text
// when it cannot.
std::string undo(const TailNote& note)
{
    struct stat info {};
    if (::lstat(note.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != note.device ||
        info.st_ino != note.inode)
        return {}; // replaced since, or gone: nothing of the write is left
    const auto size = static_cast<uint64_t>(info.st_size);
    if (size == note.end && note.end >= note.oldSize)
        return {}; // the write was whole
    const int fd = ::open(note.path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return "cannot open " + note.path + " to undo the unfinished write of a process killed during it: " +
               std::strerror(errno);
    const bool undone = ::ftruncate(fd, static_cast<off_t>(note.at)) == 0 && writeAll(fd, note.old, note.at);
    const int code = errno;
    ::close(fd);
    if (!undone)
        return "cannot undo the unfinished write into " + note.path + " of a process killed during it: " +
               std::strerror(code);
    return {};
}

} // namespace

std::string LockHostName()
{
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0')
        return "localhost";
    std::string host;
    for (const char* c = buffer; *c && host.size() < 40; ++c)
        host += std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '_' ? *c : '-';
    return host;
}

std::string LockPathOf(const std::string& file)
{
    const size_t slash = file.find_last_of('/');
    if (slash == std::string::npos)
        return "." + file + ".lock";
    return file.substr(0, slash + 1) + "." + file.substr(slash + 1) + ".lock";
}

// The lock is held on a hidden file beside the file it guards: that file cannot carry it, as a
// rewrite replaces it by a new one. The lock file is kept, since removing it would let two runs
// lock two different files. While it holds the lock a run writes its process number and machine
// into it, so a run waiting on it can say who it waits for.
FileLock::FileLock(const std::string& path, const std::string& table, const LockWait& wait)
{
    // Never through a planted link, and without waiting on a planted pipe.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, 0666);
    if (fd_ >= 0) {
        // In a folder others may write to, they may lock its tables too.
        struct stat folder {};
        const size_t slash = path.find_last_of('/');
        const std::string dir = slash == std::string::npos ? "." : path.substr(0, std::max<size_t>(slash, 1));
        struct stat own {};
        if (::stat(dir.c_str(), &folder) == 0 && ::fstat(fd_, &own) == 0) {
            mode_t mode = own.st_mode & 07777;
            if (folder.st_mode & S_IWGRP)
                mode |= S_IRGRP | S_IWGRP;
            if (folder.st_mode & S_IWOTH)
                mode |= S_IROTH | S_IWOTH;
            ::fchmod(fd_, mode);
        }
    } else if (errno == EEXIST) {
        fd_ = ::open(path.c_str(), O_RDWR | flags);
        // A lock file another user made, that this one may only read, still locks.
        if (fd_ < 0 && errno == EACCES)
            fd_ = ::open(path.c_str(), O_RDONLY | flags);
    }
    if (fd_ >= 0) {
        const int mode = ::fcntl(fd_, F_GETFL);
        writable_ = mode >= 0 && (mode & O_ACCMODE) == O_RDWR;
    }
    if (fd_ < 0 && errno == ELOOP) {
        error_ = "the lock file " + path +
                 " is a symbolic link; a lock file is never followed through a link, which someone may have"
                 " planted to make the run write elsewhere: remove the link and run again";
        return;
    }
    if (fd_ < 0) {
        error_ = "cannot open the lock file " + path + ": " + std::strerror(errno);
        return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        error_ = "the lock file " + path + " is not a regular file";
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    std::chrono::milliseconds pause(1);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error_ = "cannot lock " + path + ": " + std::strerror(errno);
            return;
        }
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (wait.timeoutSeconds >= 0 && waited >= wait.timeoutSeconds) {
            error_ = "gave up waiting for the lock of " + table + " after " + secondsText(wait.timeoutSeconds) +
                     " (--lock-timeout): " + holder() + "; nothing was written to it";
            return;
        }
        if (!told && waited >= kLockNoticeSeconds && wait.say) {
            wait.say("waiting for the lock of " + table + ": " + holder() +
                     (wait.timeoutSeconds >= 0 ? "; giving up after " + secondsText(wait.timeoutSeconds) : ""));
            told = true;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    locked_ = true;
    // What the last holder left: only a holder killed while it held the lock leaves anything.
    char buffer[8192];
    const ssize_t n = ::pread(fd_, buffer, sizeof buffer, 0);
    if (n > 0)
        undoUnfinishedWrites(std::string(buffer, static_cast<size_t>(n)));
    if (!error_.empty())
        return; // the note stays for the next one, who may be able to
    if (writable_) {
        const std::string me = holderText();
        if (::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, me.data(), me.size(), 0) == static_cast<ssize_t>(me.size()))
            holderBytes_ = me.size();
        else
            writable_ = false; // no note could be kept: nothing is written in place
    }
}

FileLock::~FileLock()
{
    if (locked_ && writable_)
        [[maybe_unused]] const int cleared = ::ftruncate(fd_, 0);
    if (locked_)
        ::flock(fd_, LOCK_UN);
    if (fd_ >= 0)
        ::close(fd_);
}

void FileLock::undoUnfinishedWrites(const std::string& noted)
{
    size_t start = 0;
    while (start < noted.size()) {
        size_t end = noted.find('\n', start);
        if (end == std::string::npos)
            break; // cut short while it was written: the write had not begun
        TailNote note;
        if (note.read(std::string_view(noted).substr(start, end - start)))
            if (std::string why = undo(note); !why.empty() && error_.empty())
                error_ = why;
        start = end + 1;
    }
}

std::string FileLock::holder() const
{
    char buffer[128] = {};
    const ssize_t n = ::pread(fd_, buffer, sizeof buffer - 1, 0);
    std::string text(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    const size_t space = text.find(' ');
    const size_t end = text.find('\n');
    if (space == std::string::npos || end == std::string::npos || space == 0 ||
        text.find_first_not_of("0123456789") != space)
        return "another process holds it (one that does not say which)";
    return "process " + text.substr(0, space) + " on " + text.substr(space + 1, end - space - 1) + " holds it";
}

std::string FileLock::writeTail(const std::string& path, dev_t device, ino_t inode, uint64_t at, std::string_view bytes,
                                bool durable)
{
    if (!locked_ || !writable_)
        return "the lock file cannot take the note of a write";
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return "cannot open " + path + " for writing: " + std::strerror(errno);
    struct Closed {
        int fd;
        ~Closed() { ::close(fd); }
    } closed{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != device || info.st_ino != inode)
        return path + " was replaced since it was read";
    const auto size = static_cast<uint64_t>(info.st_size);
    if (at > size || size - at > 65536)
        return path + " is not as it was read";
    TailNote note;
    note.device = device;
    note.inode = inode;
    note.at = at;
    note.end = at + bytes.size();
    note.oldSize = size;
    note.path = path;
    note.old.resize(static_cast<size_t>(size - at));
    if (!note.old.empty() && ::pread(fd, note.old.data(), note.old.size(), static_cast<off_t>(at)) !=
                                 static_cast<ssize_t>(note.old.size()))
        return "cannot read " + path + ": " + std::strerror(errno);
    const std::string text = note.text();
    if (!writeAll(fd_, text, holderBytes_))
        return "the lock file cannot take the note of a write";
    const bool written = writeAll(fd, bytes, at) && (note.end >= size || ::ftruncate(fd, static_cast<off_t>(note.end)) == 0) &&
                         (!durable || ::fdatasync(fd) == 0 || errno == EINVAL);
    const int code = errno;
    if (!written) {
        // A full disk: the file is put back as it was here, and the note goes with it.
        if (undo(note).empty())
            [[maybe_unused]] const int cleared = ::ftruncate(fd_, static_cast<off_t>(holderBytes_));
        return "cannot write " + path + ": " + std::strerror(code);
    }
    [[maybe_unused]] const int cleared = ::ftruncate(fd_, static_cast<off_t>(holderBytes_));
    return {};
}

} // namespace tintara

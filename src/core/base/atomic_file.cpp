#include "core/base/atomic_file.h"

#include "core/base/temporary_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tintara {

namespace {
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
    // mkstemp makes the file private; give it the usual permissions of a new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp.c_str(), 0666 & ~mask);
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return fail(error, "cannot replace " + path, code);
    }
    return true;
}

} // namespace tintara

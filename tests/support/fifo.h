#pragma once
// A named pipe with a writer waiting on it, for proving that code refuses pipes without opening
// them: a reader that opens the pipe gets the bytes and an end instead of blocking the test, and
// opened() tells afterwards whether anyone did.
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tintara::testing {

class WaitingFifo {
public:
    WaitingFifo(std::string path, std::string bytes) : path_(std::move(path)), bytes_(std::move(bytes))
    {
        // A reader that closes early must not end the test program through the writer.
        std::signal(SIGPIPE, SIG_IGN);
        ok_ = ::mkfifo(path_.c_str(), 0600) == 0;
        if (ok_)
            writer_ = std::thread([this] {
                const int fd = ::open(path_.c_str(), O_WRONLY);
                if (fd < 0)
                    return;
                if (!released_)
                    opened_ = true;
                [[maybe_unused]] const ssize_t n = ::write(fd, bytes_.data(), bytes_.size());
                ::close(fd);
            });
    }
    ~WaitingFifo() { release(); }
    WaitingFifo(const WaitingFifo&) = delete;
    WaitingFifo& operator=(const WaitingFifo&) = delete;

    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }

    // Whether some reader opened the pipe; ends the writer first, so ask once the code ran.
    bool opened()
    {
        release();
        return opened_;
    }

private:
    void release()
    {
        if (!writer_.joinable())
            return;
        released_ = true;
        // Opening the read end without blocking lets the waiting writer go.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        writer_.join();
        if (fd >= 0)
            ::close(fd);
    }

    std::string path_;
    std::string bytes_;
    bool ok_ = false;
    std::atomic<bool> released_{false};
    std::atomic<bool> opened_{false};
    std::thread writer_;
};

} // namespace tintara::testing

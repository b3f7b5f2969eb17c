#include "io/batch/startup_clock.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

#include <time.h>
#include <unistd.h>

namespace tintara {

namespace {

int64_t nanoseconds(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void append(std::string& line, int64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    line.append(digits, end);
}

} // namespace

void NoteFirstPictureOpen()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!std::getenv("TINTARA_BATCH_STARTUP_CLOCK"))
            return;
        // Both clocks first, then the text, so that making it is not counted.
        const int64_t cpu = nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
        const int64_t monotonic = nanoseconds(CLOCK_MONOTONIC);
        std::string line = "tintara-batch: startup-clock cpu_ns=";
        append(line, cpu);
        line += " monotonic_ns=";
        append(line, monotonic);
        line += '\n';
        // One write, so that the line is never split by another thread's output.
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    });
}

} // namespace tintara

#pragma once
// The temporary files and folders a program has open at the moment, so a run stopped at once
// (a second Ctrl-C, a second SIGTERM) can remove them before it ends.
#include <string>

namespace tintara {

// Registers a temporary file or folder until it is forgotten again; registering is cheap and
// thread-safe. A folder is removed with everything in it.
void RememberTemporary(const std::string& path);
void ForgetTemporary(const std::string& path);

// Removes every registered file and folder and forgets them. Afterwards no new temporary can
// be registered: a caller that tries waits until the program ends, so nothing is created after
// the clean-up of a program that is about to stop.
void RemoveTemporariesForExit();

// Removes every registered file and folder and forgets them, and takes registrations again
// (for tests).
void RemoveTemporaries();

// RAII registration.
class TemporaryGuard {
public:
    explicit TemporaryGuard(std::string path) : path_(std::move(path)) { RememberTemporary(path_); }
    ~TemporaryGuard() { ForgetTemporary(path_); }
    TemporaryGuard(const TemporaryGuard&) = delete;
    TemporaryGuard& operator=(const TemporaryGuard&) = delete;

private:
    std::string path_;
};

} // namespace tintara

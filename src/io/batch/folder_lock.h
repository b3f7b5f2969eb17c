#pragma once
// The advisory lock under which runs into one folder read and change the files they share (the
// summary table, the list of output names, the run record), and the in-place writes made under
// it: a file that only grows at its end is appended to rather than rewritten whole, so that a
// run's cost does not grow with the folder's history. Before such a write the lock file notes
// where the file ended and what the write covers; a process killed in the middle leaves that note,
// and the next one to take the lock puts the file back as it was before the write.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tintara {

// How a run waits on the lock of a table: after kLockNoticeSeconds it says who holds it, and
// after timeoutSeconds (when not negative) it gives up with an error.
inline constexpr double kLockNoticeSeconds = 2.0;
struct LockWait {
    double timeoutSeconds = -1;
    std::function<void(const std::string&)> say; // the notice, without "tintara-batch: "
};

// The lock file of a shared file: ".NAME.lock" beside it.
std::string LockPathOf(const std::string& file);

class FileLock {
public:
    // Takes the lock on lockPath (created when missing, never through a link); table names what it
    // guards in messages. An unfinished write a killed holder left noted is undone first.
    FileLock(const std::string& lockPath, const std::string& table, const LockWait& wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    const std::string& error() const { return error_; }

    // Writes bytes into the file at path from offset at (at most its length: what lay beyond at is
    // replaced), leaving it at + bytes long, with a note in the lock file while the write goes on.
    // An error text when it cannot (the file is gone or replaced, cannot be opened for writing, or
    // the lock file cannot take the note): the file is then as it was, and the caller writes it
    // whole another way. identity: the device and inode the caller read the file as.
    std::string writeTail(const std::string& path, dev_t device, ino_t inode, uint64_t at, std::string_view bytes,
                          bool durable = false);

private:
    std::string holder() const;
    void undoUnfinishedWrites(const std::string& noted);

    int fd_ = -1;
    bool locked_ = false;
    bool writable_ = false;
    size_t holderBytes_ = 0; // the length of the "PID HOST" line this process wrote
    std::string error_;
};

// The machine's name as it may stand in a file name.
std::string LockHostName();

} // namespace tintara

#pragma once
// Reading and replacing the profile and setup files a user keeps, with the checks a write in
// place would make (read-only file, missing folder) before the atomic replacement.
#include <cstdint>
#include <optional>
#include <string>

namespace tintara {

// Files larger than this are not read whole: nothing the program keeps comes near it, and a
// foreign file of that size is not ours to load.
inline constexpr std::uintmax_t kMaxKeptFileBytes = 32u * 1024u * 1024u;

enum class FileReadStatus { Ok, Missing, NotRegular, TooLarge, Unreadable };

// Reads a file whole when it is a regular file of at most maxBytes. Devices, pipes and folders
// are refused without reading: /dev/zero never ends and a pipe without a writer blocks the
// reader for ever. bytes is left empty unless the status is Ok.
FileReadStatus ReadRegularFile(const std::string& path, std::uintmax_t maxBytes, std::string& bytes);

// Why a file cannot be read whole, in words: it does not exist, is not a regular file, is larger
// than maxBytes, cannot be read, or holds a NUL byte (no text file the program reads does); empty
// when it can. The text it holds in bytes when it can.
std::string WhyTextFileCannotBeRead(const std::string& path, std::string& bytes,
                                    std::uintmax_t maxBytes = kMaxKeptFileBytes);

// A file opened for reading, closed when this goes.
class OpenedFile {
public:
    OpenedFile() = default;
    explicit OpenedFile(int descriptor) : fd_(descriptor) {}
    OpenedFile(OpenedFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    OpenedFile& operator=(OpenedFile&& other) noexcept;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile();
    int descriptor() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Opens a file for reading with the checks ReadRegularFile makes, without reading it: it must be
// a regular file of at most maxBytes both before it is opened and once it is (it is opened
// without blocking, so a pipe put in its place is not waited on). size is its length when it was
// opened. file stays closed unless the status is Ok.
FileReadStatus OpenRegularFile(const std::string& path, std::uintmax_t maxBytes, OpenedFile& file, std::uintmax_t& size);

// Reads an opened file from its current position to its end; Unreadable when reading fails and
// TooLarge when bytes would grow past maxBytes. bytes is left empty unless the status is Ok.
FileReadStatus ReadOpenedFile(const OpenedFile& file, std::uintmax_t maxBytes, std::string& bytes,
                              std::uintmax_t sizeHint = 0);

// The first count bytes of an opened file (fewer where it ends first), leaving its position as it
// was; Unreadable when reading fails.
FileReadStatus ReadFileHead(const OpenedFile& file, std::uintmax_t count, std::string& bytes);

// The bytes of a regular file, or nothing when it is missing, not a regular file, unreadable or
// larger than maxBytes.
std::optional<std::string> ReadKeptFile(const std::string& path, std::uintmax_t maxBytes = kMaxKeptFileBytes);

// Replaces (or creates) the file with bytes, creating missing folders. Returns false and leaves
// the old file as it was when the folder cannot be made, the file is read-only or the disk is
// full. A symbolic link is followed, so the link stays and its target gets the new content; the
// old file's permissions carry over. durable forces the data to the disk before the rename.
bool WriteKeptFile(const std::string& path, const std::string& bytes, bool durable = true);

} // namespace tintara

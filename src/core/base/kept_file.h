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

// The bytes of a regular file, or nothing when it is missing, not a regular file, unreadable or
// larger than maxBytes.
std::optional<std::string> ReadKeptFile(const std::string& path, std::uintmax_t maxBytes = kMaxKeptFileBytes);

// Replaces (or creates) the file with bytes, creating missing folders. Returns false and leaves
// the old file as it was when the folder cannot be made, the file is read-only or the disk is
// full. A symbolic link is followed, so the link stays and its target gets the new content; the
// old file's permissions carry over. durable forces the data to the disk before the rename.
bool WriteKeptFile(const std::string& path, const std::string& bytes, bool durable = true);

} // namespace tintara

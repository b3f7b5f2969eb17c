#pragma once
// Writing a file the user keeps: the bytes go to a temporary file beside the target, which is
// flushed and then renamed over it, so a crash or a full disk never leaves a half-written file in
// place of a good one.
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tintara {

// Returns true on success. On failure the old file (if any) is untouched, the temporary file is
// removed, and error (when given) says why. Without durable the data is not forced to the disk
// before the rename (for files rewritten many times in a row); a crash still leaves the old file
// or the new one. A file that is replaced keeps its permissions (a private file stays private).
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                     bool durable = true);

// The permissions a file the process creates gets (0666 less the process's umask), for files
// made private by mkstemp and opened up once written. The umask is read without being changed:
// setting it to 0 and back, the usual way, would let another thread create a file open to
// everyone in between.
mode_t NewFilePermissions();

// The permissions the file that takes path's place gets: those of the regular file there now, so
// that a rewrite never opens a private file to others; a new file's otherwise.
mode_t ReplacementPermissions(const std::string& path);

// Whether permissions withhold writing a file from a process: the owner's, the group's or the
// others' write bit, whichever applies to it. A rename replaces a file whatever its own
// permissions say (the folder's decide), so a file made read-only is checked for by hand before
// it is replaced. Root may write any file: to it a file is read-only when no one may write it.
bool WritingWithheld(mode_t mode, uid_t owner, gid_t group, uid_t user, gid_t userGroup,
                     const std::vector<gid_t>& otherGroups);

// Whether path is a regular file (a link is followed) that the running process's permissions
// withhold writing from, as WritingWithheld decides.
bool IsReadOnlyFile(const std::string& path);

} // namespace tintara

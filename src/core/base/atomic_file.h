#pragma once
// Writing a file the user keeps: the bytes go to a temporary file beside the target, which is
// flushed and then renamed over it, so a crash or a full disk never leaves a half-written file in
// place of a good one.
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tintara {

// Returns true on success. On failure the old file (if any) is untouched, the temporary file is
// removed, and error (when given) says why. Without durable the data is not forced to the disk
// before the rename (for files rewritten many times in a row); a crash still leaves the old file
// or the new one.
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                     bool durable = true);

// The permissions a file the process creates gets (0666 less the process's umask), for files
// made private by mkstemp and opened up once written. The umask is read without being changed:
// setting it to 0 and back, the usual way, would let another thread create a file open to
// everyone in between.
mode_t NewFilePermissions();

} // namespace tintara

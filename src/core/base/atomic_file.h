#pragma once
// Writing a file the user keeps: the bytes go to a temporary file beside the target, which is
// flushed and then renamed over it, so a crash or a full disk never leaves a half-written file in
// place of a good one.
#include <string>
#include <string_view>

namespace tintara {

// Returns true on success. On failure the old file (if any) is untouched, the temporary file is
// removed, and error (when given) says why. Without durable the data is not forced to the disk
// before the rename (for files rewritten many times in a row); a crash still leaves the old file
// or the new one.
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                     bool durable = true);

} // namespace tintara

#include "core/base/kept_file.h"

#include "core/base/atomic_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tintara {

namespace fs = std::filesystem;

std::optional<std::string> ReadKeptFile(const std::string& path, std::uintmax_t maxBytes)
{
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec))
        return std::nullopt;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > maxBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes;
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        bytes.append(block, static_cast<size_t>(in.gcount()));
        if (bytes.size() > maxBytes) // grew while being read
            return std::nullopt;
    }
    return bytes;
}

bool WriteKeptFile(const std::string& path, const std::string& bytes, bool durable)
{
    if (path.empty())
        return false;
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(target, ec)) {
        target = fs::weakly_canonical(target, ec);
        if (ec)
            return false;
    }
    const bool exists = fs::exists(target, ec);
    fs::perms permissions = fs::perms::unknown;
    if (exists) {
        if (!fs::is_regular_file(target, ec))
            return false;
        // The rename would replace a read-only file; refuse as a write in place would.
        std::FILE* probe = std::fopen(target.c_str(), "r+b");
        if (!probe)
            return false;
        std::fclose(probe);
        permissions = fs::status(target, ec).permissions();
    } else if (target.has_parent_path() && !fs::exists(target.parent_path(), ec)) {
        fs::create_directories(target.parent_path(), ec);
        if (ec)
            return false;
    }
    if (!writeFileAtomic(target.string(), bytes, nullptr, durable))
        return false;
    if (permissions != fs::perms::unknown)
        fs::permissions(target, permissions, ec);
    return true;
}

} // namespace tintara

#include "core/base/module_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tintara {

namespace {

// Reads count bytes at offset; false when the file holds fewer.
bool readAt(int fd, uint64_t offset, void* into, size_t count)
{
    auto* p = static_cast<char*>(into);
    while (count > 0) {
        const ssize_t n = ::pread(fd, p, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        offset += static_cast<uint64_t>(n);
        count -= static_cast<size_t>(n);
    }
    return true;
}

// The processor the running program is built for, from its own header; 0 when unknown.
uint16_t ownMachine()
{
    static const uint16_t machine = [] {
        ElfW(Ehdr) header{};
        const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return uint16_t{0};
        const bool read = readAt(fd, 0, &header, sizeof header);
        ::close(fd);
        return read ? header.e_machine : uint16_t{0};
    }();
    return machine;
}

std::string bytesText(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The end of a part of the file that starts at offset and is count items of size bytes each, or
// nothing when it would lie past any file (a header that overflows).
bool partEnd(uint64_t offset, uint64_t count, uint64_t size, uint64_t& end)
{
    if (size != 0 && count > (UINT64_MAX - offset) / size)
        return false;
    end = offset + count * size;
    return true;
}

// The version text of the program's note among the notes of one PT_NOTE segment; true when the
// note was found.
bool findVersionNote(const std::vector<char>& notes, std::string& version)
{
    size_t at = 0;
    const auto padded = [](uint64_t n) { return (n + 3) & ~uint64_t{3}; };
    while (at + 12 <= notes.size()) {
        uint32_t nameSize = 0, textSize = 0, type = 0;
        std::memcpy(&nameSize, notes.data() + at, 4);
        std::memcpy(&textSize, notes.data() + at + 4, 4);
        std::memcpy(&type, notes.data() + at + 8, 4);
        const uint64_t name = at + 12;
        const uint64_t text = name + padded(nameSize);
        const uint64_t next = text + padded(textSize);
        if (next > notes.size())
            return false;
        const std::string owner(notes.data() + name, ::strnlen(notes.data() + name, nameSize));
        if (owner == kModuleNoteOwner && type == kModuleNoteType) {
            version.assign(notes.data() + text, ::strnlen(notes.data() + text, textSize));
            return true;
        }
        at = static_cast<size_t>(next);
    }
    return false;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::string CheckModuleFile(const std::string& path, std::string& version)
{
    version.clear();
    // Opened without blocking, so that a pipe put in its place is not waited on.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0)
        return "cannot be read";
    if (!S_ISREG(info.st_mode))
        return "is not a regular file";
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size > kMaxModuleFileBytes)
        return "is " + bytesText(size) + " long, far more than a module of the program";
    ElfW(Ehdr) header{};
    if (size < 4 || !readAt(file.get(), 0, &header, 4) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return "is no shared library (it has no ELF header)";
    if (size < sizeof header || !readAt(file.get(), 0, &header, sizeof header))
        return "is cut short: it is " + bytesText(size) + " long, shorter than its ELF header";
    const bool ownKind = header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
                         header.e_ident[EI_DATA] == ELFDATA2LSB &&
#else
                         header.e_ident[EI_DATA] == ELFDATA2MSB &&
#endif
                         (ownMachine() == 0 || header.e_machine == ownMachine());
    if (!ownKind)
        return "is built for another kind of processor";
    if (header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0)
        return "is no shared library";
    // Every part the header names must lie inside the file: a file cut short loses its section
    // headers (at its end) first, and then the segments the loader would map.
    uint64_t need = sizeof header, end = 0;
    if (!partEnd(header.e_phoff, header.e_phnum, header.e_phentsize, end))
        return "is damaged: its program headers lie past any file";
    need = std::max(need, end);
    if (header.e_shoff != 0) {
        if (!partEnd(header.e_shoff, header.e_shnum, header.e_shentsize, end))
            return "is damaged: its section headers lie past any file";
        need = std::max(need, end);
    }
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (need <= size && !readAt(file.get(), header.e_phoff, segments.data(), segments.size() * sizeof(ElfW(Phdr))))
        return "cannot be read";
    if (need <= size)
        for (const ElfW(Phdr)& segment : segments) {
            if (!partEnd(segment.p_offset, 1, segment.p_filesz, end))
                return "is damaged: a segment lies past any file";
            need = std::max(need, end);
        }
    if (need > size)
        return "is cut short: it is " + bytesText(size) + " long, and its contents need " + bytesText(need);
    for (const ElfW(Phdr)& segment : segments) {
        if (segment.p_type != PT_NOTE || segment.p_filesz > (1u << 20))
            continue;
        std::vector<char> notes(static_cast<size_t>(segment.p_filesz));
        if (!readAt(file.get(), segment.p_offset, notes.data(), notes.size()))
            return "cannot be read";
        if (findVersionNote(notes, version))
            return {};
    }
    return "is no module of this program (it carries no version note of Tintara)";
}

} // namespace tintara

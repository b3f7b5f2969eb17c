// A module file is read before it is loaded: what is no module of this program, or is cut short,
// is refused with the reason, and a whole module gives the version its note names.
#include "core/base/module_file.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include <link.h>

using namespace tintara;
using tintara::testing::TempFolder;

namespace {

std::string fileBytes(const std::string& path, size_t most = SIZE_MAX)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(std::min<size_t>(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), most), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

template <class T>
void put(std::string& bytes, size_t at, const T& value)
{
    if (bytes.size() < at + sizeof value)
        bytes.resize(at + sizeof value);
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// A shared library of this machine's kind that holds nothing but a note segment: the note of
// owner and type with text, and a loadable segment of loadBytes that the file may not hold.
std::string library(const char* owner, uint32_t type, const std::string& text, uint64_t loadBytes = 0)
{
    const std::string self = fileBytes("/proc/self/exe", sizeof(ElfW(Ehdr)));
    ElfW(Ehdr) header{};
    std::memcpy(&header, self.data(), sizeof header); // this machine's class, byte order and processor
    header.e_type = ET_DYN;
    header.e_phoff = sizeof header;
    header.e_phentsize = sizeof(ElfW(Phdr));
    header.e_phnum = 2;
    header.e_shoff = 0;
    header.e_shnum = 0;
    std::string note;
    const std::string name = std::string(owner) + '\0';
    const auto padded = [](std::string s) {
        s.resize((s.size() + 3) & ~size_t{3});
        return s;
    };
    put(note, 0, static_cast<uint32_t>(name.size()));
    put(note, 4, static_cast<uint32_t>(text.size()));
    put(note, 8, type);
    note += padded(name) + padded(text);
    const size_t noteAt = sizeof header + 2 * sizeof(ElfW(Phdr));
    ElfW(Phdr) noteSegment{};
    noteSegment.p_type = PT_NOTE;
    noteSegment.p_offset = noteAt;
    noteSegment.p_filesz = note.size();
    ElfW(Phdr) load{};
    load.p_type = PT_LOAD;
    load.p_offset = 0;
    load.p_filesz = loadBytes ? loadBytes : noteAt + note.size();
    std::string bytes;
    put(bytes, 0, header);
    put(bytes, sizeof header, noteSegment);
    put(bytes, sizeof header + sizeof(ElfW(Phdr)), load);
    return bytes + note;
}

} // namespace

TEST(ModuleFile, RefusesWhatIsNoModuleOfThisVersionBeforeItIsLoaded)
{
    TempFolder folder;
    const std::string self = fileBytes("/proc/self/exe");
    ASSERT_GT(self.size(), 30000u);
    const struct {
        const char* what;
        std::string bytes;
        const char* says; // empty: it passes
        const char* version;
    } cases[] = {
        {"a module of this version", library("Tintara", kModuleNoteType, "1.0.0"), "", "1.0.0"},
        {"a module of another version", library("Tintara", kModuleNoteType, "0.9.9"), "", "0.9.9"},
        {"a text", "not a library\n", "is no shared library", ""},
        {"nothing", "", "is no shared library", ""},
        {"a header cut short", self.substr(0, 20), "is cut short", ""},
        {"a library cut to 30 KB", self.substr(0, 30000), "is cut short", ""},
        {"a segment past the end", library("Tintara", kModuleNoteType, "1.0.0", 1u << 20), "is cut short", ""},
        {"a library of no note", self, "carries no version note", ""},
        {"another owner's note", library("GNU", kModuleNoteType, "1.0.0"), "carries no version note", ""},
        {"another type of note", library("Tintara", 1, "1.0.0"), "carries no version note", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file("module.so");
        TempFolder::write(path, c.bytes);
        std::string version = "left";
        const std::string why = CheckModuleFile(path, version);
        if (*c.says == '\0')
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(version, c.version);
    }
    std::string version;
    EXPECT_EQ(CheckModuleFile(folder.path().string(), version), "is not a regular file");
    EXPECT_EQ(CheckModuleFile(folder.file("missing.so"), version), "cannot be read");
}

#pragma once
// The check of a module library of the program (a shared library it opens at run time) before it
// is loaded. Loading runs the library's code at once, its constructors before any check of ours
// could refuse it, and a file cut short is mapped past its end, where the first touch kills the
// program with SIGBUS and no word. So the file is read first: a regular file of a plausible size,
// an ELF shared library of this machine's kind whose every segment lies inside the file, carrying
// the note by which each module says which version of the program built it.
#include <cstdint>
#include <string>

namespace tintara {

// The note's owner name and its type; its text is the program version (major.minor.revision).
inline constexpr const char* kModuleNoteOwner = "Tintara";
inline constexpr uint32_t kModuleNoteType = 0x54564552; // "REVT": the version of Tintara

// The largest module file taken: the program's modules are a few megabytes even with debugging
// information and sanitizers.
inline constexpr uint64_t kMaxModuleFileBytes = 256ull << 20;

// Why the file at path cannot be loaded as a module of this program, as a clause after its name
// ("is cut short: ..."); empty when it can. version is the program version its note gives (empty
// when it carries none, or the file is refused before the note is read).
std::string CheckModuleFile(const std::string& path, std::string& version);

} // namespace tintara

// Puts the version note into the module being compiled; used once, at namespace scope, in each
// module's own source file.
#define TINTARA_MODULE_VERSION_NOTE_TEXT_(x) #x
#define TINTARA_MODULE_VERSION_NOTE_TEXT(x) TINTARA_MODULE_VERSION_NOTE_TEXT_(x)
#define TINTARA_MODULE_VERSION_NOTE(major, minor, patch)                                                    \
    namespace {                                                                                              \
    struct ModuleVersionNote {                                                                               \
        uint32_t nameSize, textSize, type;                                                                   \
        char name[8];                                                                                        \
        char text[16];                                                                                       \
    };                                                                                                       \
    [[gnu::section(".note.tintara.version"), gnu::used, gnu::aligned(4)]] const ModuleVersionNote            \
        moduleVersionNote = {8, 16, ::tintara::kModuleNoteType, "Tintara",                                   \
                             TINTARA_MODULE_VERSION_NOTE_TEXT(major) "." TINTARA_MODULE_VERSION_NOTE_TEXT(     \
                                 minor) "." TINTARA_MODULE_VERSION_NOTE_TEXT(patch)};                        \
    }

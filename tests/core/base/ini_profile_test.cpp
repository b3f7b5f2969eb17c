#include "core/base/ini_profile.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

using namespace tintara;
using tintara::testing::TempFolder;

namespace {

const std::string kSample = "; window position\r\n"
                            "[POSICION]\r\n"
                            "FORM_Top=1200\r\n"
                            "  Form_Left   =   345   \r\n"
                            "FORM_Width=\"  8000 \"\r\n"
                            "FORM_Height='600'\r\n"
                            "Caption=\"half\r\n"
                            "Empty=\r\n"
                            "Formula=a=b;c#d\r\n"
                            "NoEquals\r\n"
                            ";FORM_Top=1\r\n"
                            "FORM_Top=999\r\n"
                            "\r\n"
                            "[Other]\r\n"
                            "Key=other\r\n"
                            "[posicion]\r\n"
                            "Late=1\r\n";

} // namespace

TEST(IniProfile, ReadsLikeThePlatform)
{
    TempFolder dir;
    const std::string path = dir.file("Tintara.ini");
    TempFolder::write(path, kSample);
    const struct {
        const char* section;
        const char* key;
        const char* fallback;
        int size;
        const char* expected;
    } cases[] = {
        {"POSICION", "FORM_Top", "0", 255, "1200"},       // the first line of a key wins
        {"posicion", "form_top", "0", 255, "1200"},       // names ignore case
        {" POSICION ", " FORM_Left ", "0", 255, "345"},   // blanks around names and value
        {"POSICION", "FORM_Width", "0", 255, "  8000 "},  // quotes are removed, their content kept
        {"POSICION", "FORM_Height", "0", 255, "600"},     // single quotes too
        {"POSICION", "Caption", "", 255, "\"half"},       // an unmatched quote stays
        {"POSICION", "Empty", "dflt", 255, ""},           // an empty value is a value
        {"POSICION", "Formula", "", 255, "a=b;c#d"},      // only the first "=" separates
        {"POSICION", "NoEquals", "dflt", 255, "dflt"},    // a line without "=" is no key
        {"POSICION", "Late", "dflt", 255, "dflt"},        // only the first section of a name counts
        {"POSICION", "Key", "dflt", 255, "dflt"},         // keys of other sections are not seen
        {"Missing", "FORM_Top", "7  ", 255, "7"},         // the default loses its trailing blanks
        {"POSICION", "FORM_Top", "0", 4, "120"},          // cut to size - 1
        {"POSICION", "FORM_Top", "0", 1, ""},
        {"POSICION", "FORM_Top", "0", 0, ""},
        {"POSICION", "Missing", "123456", 3, "12"},       // the default is cut as well
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, c.fallback, c.size, path), c.expected);
    }
    EXPECT_EQ(GetPrivateProfileString("POSICION", "FORM_Top", "55", 255, dir.file("missing.ini")), "55");
    EXPECT_EQ(GetPrivateProfileString("POSICION", "FORM_Top", "55", 255, dir.path().string()), "55");
}

TEST(IniProfile, ListsKeysAndSectionsInFileOrder)
{
    TempFolder dir;
    const std::string path = dir.file("setup.ini");
    TempFolder::write(path, kSample);
    EXPECT_EQ(GetPrivateProfileKeys("posicion", path),
              (std::vector<std::string>{"FORM_Top", "Form_Left", "FORM_Width", "FORM_Height", "Caption", "Empty",
                                        "Formula"}));
    EXPECT_EQ(GetPrivateProfileSection("Other", path), (ProfileEntries{{"Key", "other"}}));
    EXPECT_TRUE(GetPrivateProfileKeys("Nothing", path).empty());
    EXPECT_TRUE(GetPrivateProfileSection("Other", dir.file("missing.ini")).empty());
}

TEST(IniProfile, CutsAtACharacterBoundary)
{
    TempFolder dir;
    const std::string path = dir.file("a.ini");
    TempFolder::write(path, "[S]\nName=ab\xC3\xA9z\n"); // "abéz"
    EXPECT_EQ(GetPrivateProfileString("S", "Name", "", 4, path), "ab");
    EXPECT_EQ(GetPrivateProfileString("S", "Name", "", 5, path), "ab\xC3\xA9");
}

TEST(IniProfile, WriteChangesOnlyItsLine)
{
    const struct {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    } cases[] = {
        {"replace in place, other lines untouched",
         "; note\n[A]\nx=1\n\n# odd line\n[B]\nx=2\n", "a", "X", "10",
         "; note\n[A]\nx=10\n\n# odd line\n[B]\nx=2\n"},
        {"blanks around the old line go", "[A]\r\n  Key = old \r\n", "A", "key", "new", "[A]\r\nKey=new\r\n"},
        {"new key after the last key of its section", "[A]\nx=1\n\n[B]\ny=2\n", "A", "z", "3",
         "[A]\nx=1\nz=3\r\n\n[B]\ny=2\n"},
        {"new key in the last section", "[A]\r\nx=1\r\n", "A", "z", "3", "[A]\r\nx=1\r\nz=3\r\n"},
        {"new section at the end", "[A]\r\nx=1\r\n", "POSICION", "FORM_Top", "15",
         "[A]\r\nx=1\r\n\r\n[POSICION]\r\nFORM_Top=15\r\n"},
        {"unterminated last line", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"empty value keeps the key", "[A]\r\nx=1\r\n", "A", "x", "", "[A]\r\nx=\r\n"},
        {"empty file", "", "A", "x", "1", "[A]\r\nx=1\r\n"},
        {"byte order mark kept", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "A", "x", "2", "\xEF\xBB\xBF[A]\r\nx=2\r\n"},
        {"comment with the key's name is not the key", "[A]\r\n;x=1\r\n", "A", "x", "2",
         "[A]\r\n;x=1\r\nx=2\r\n"},
        {"value written as given", "[A]\r\n", "A", "x", " \"q\" =;~# ", "[A]\r\nx= \"q\" =;~# \r\n"},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("w.ini");
        TempFolder::write(path, c.before);
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, path));
        EXPECT_EQ(TempFolder::read(path), c.after);
    }
    EXPECT_EQ(dir.entryCount(), 1u); // no temporary file left behind
}

TEST(IniProfile, CreatesFileAndFolder)
{
    TempFolder dir;
    const std::string path = dir.file("SaveSetup/ H+RGB/first.ini");
    EXPECT_TRUE(WritePrivateProfileString("TARGET", "ZOOM_PIC", "100", path));
    EXPECT_TRUE(WritePrivateProfileString("BORDER", "cdTextBordSetting_ind2", "0.5", path));
    EXPECT_TRUE(WritePrivateProfileString("TARGET", "DIAMETR_PIC", "12", path));
    EXPECT_EQ(TempFolder::read(path),
              "[TARGET]\r\nZOOM_PIC=100\r\nDIAMETR_PIC=12\r\n\r\n[BORDER]\r\ncdTextBordSetting_ind2=0.5\r\n");
    EXPECT_EQ(GetPrivateProfileString("border", "CDTEXTBORDSETTING_IND2", "0.0", 5, path), "0.5");
}

TEST(IniProfile, SeveralKeysInOneWrite)
{
    TempFolder dir;
    const std::string path = dir.file("setup.ini");
    TempFolder::write(path, "[COLOR]\r\nRGB_MIN_0_ind2=1\r\n");
    EXPECT_TRUE(WritePrivateProfileStrings({{"TARGET", "ZOOM_PIC", "100"}, {"COLOR", "RGB_MIN_0_ind2", "2"},
                                            {"COLOR", "RGB_MAX_0_ind2", "3"}},
                                           path));
    EXPECT_EQ(TempFolder::read(path),
              "[COLOR]\r\nRGB_MIN_0_ind2=2\r\nRGB_MAX_0_ind2=3\r\n\r\n[TARGET]\r\nZOOM_PIC=100\r\n");
    // One refused key refuses them all.
    EXPECT_FALSE(WritePrivateProfileStrings({{"TARGET", "ZOOM_PIC", "50"}, {"COLOR", "bad=key", "1"}}, path));
    EXPECT_EQ(GetPrivateProfileString("TARGET", "ZOOM_PIC", "", 10, path), "100");
}

TEST(IniProfile, RefusedWritesLeaveTheFileAlone)
{
    TempFolder dir;
    const std::string path = dir.file("keep.ini");
    const std::string original = "[A]\r\nx=1\r\n";
    TempFolder::write(path, original);
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {
        {"A", "x", "two\nlines"}, {"A", "a=b", "1"}, {"A]", "x", "1"}, {"A", "", "1"},
        {"", "x", "1"},           {"A", ";x", "1"}, {"A\n", "x", "1"},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(WritePrivateProfileString(r.section, r.key, r.value, path));
    EXPECT_EQ(TempFolder::read(path), original);

    // A folder that cannot be made because a file stands in its place.
    TempFolder::write(dir.file("plain"), "x");
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "1", dir.file("plain/sub/a.ini")));
    // A folder in the place of the file.
    std::filesystem::create_directory(dir.file("folder.ini"));
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "1", dir.file("folder.ini")));
    EXPECT_EQ(dir.entryCount(), 3u);
}

TEST(IniProfile, ReadOnlyFileIsNotReplaced)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    TempFolder dir;
    const std::string path = dir.file("ro.ini");
    TempFolder::write(path, "[A]\r\nx=1\r\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "2", path));
    EXPECT_EQ(GetPrivateProfileString("A", "x", "", 10, path), "1");
}

TEST(IniProfile, FullDiskKeepsTheOldFile)
{
    // A file-size limit makes every write past it fail the way a full disk does.
    TempFolder dir;
    const std::string path = dir.file("big.ini");
    TempFolder::write(path, "[A]\r\nx=1\r\n");
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limited);
    const bool written = WritePrivateProfileString("A", "x", std::string(100000, 'v'), path);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(TempFolder::read(path), "[A]\r\nx=1\r\n");
    EXPECT_EQ(dir.entryCount(), 1u);
}

TEST(IniProfile, SymbolicLinkKeepsPointingAtTheFile)
{
    TempFolder dir;
    const std::string real = dir.file("real.ini");
    TempFolder::write(real, "[A]\nx=1\n");
    std::filesystem::create_symlink(real, dir.file("link.ini"));
    EXPECT_TRUE(WritePrivateProfileString("A", "x", "2", dir.file("link.ini")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ini")));
    EXPECT_EQ(TempFolder::read(real), "[A]\nx=2\n");
}

TEST(IniProfile, DamagedInputNeverBreaksReadingOrWriting)
{
    // Random bytes, biased towards the characters the parser looks at.
    std::mt19937 random(1234);
    const std::string alphabet = std::string("[]=;\"' \t\r\n\xEF\xBB\xBFkAx", 17) + std::string(1, '\0');
    for (int round = 0; round < 500; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 200);
        for (int i = 0; i < length; ++i)
            text += (random() % 4 == 0) ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        IniDocument doc = IniDocument::parse(text);
        ASSERT_EQ(doc.text(), text); // parsing alone changes nothing
        const auto otherBefore = doc.entries("k");
        doc.keys("A");
        ASSERT_TRUE(doc.setValue("A", "x", "v=1"));
        EXPECT_EQ(doc.value("a", "X"), std::optional<std::string>("v=1"));
        EXPECT_EQ(doc.entries("k"), otherBefore);
        IniDocument again = IniDocument::parse(doc.text());
        EXPECT_EQ(again.value("A", "x"), std::optional<std::string>("v=1"));
    }
}

TEST(IniProfile, EntriesListEachKeyOnceAtItsFirstLineWhateverItsCase)
{
    // Generated sections with many repeats; the reference is the plain rule: a key is listed
    // where it first appears, as spelled there, with the value of that line.
    std::mt19937 random(77);
    const std::vector<std::string> names = {"a", "A", "b", "B", "cd", "Cd", "cD", " a ", "=x", ";a", "e"};
    for (int round = 0; round < 200; ++round) {
        std::string text = "[S]\r\n";
        for (int line = 0; line < 40; ++line)
            text += names[random() % names.size()] + "=" + std::to_string(random() % 5) + "\r\n";
        text += "[T]\r\nb=9\r\n";
        ProfileEntries expected;
        std::istringstream in(text);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line) && line.rfind("[T]", 0) != 0) {
            line.pop_back(); // the CR
            if (line.front() == ';' || line.front() == '[' || line.front() == '=')
                continue;
            const size_t equals = line.find('=');
            std::string key = line.substr(0, equals);
            key.erase(0, key.find_first_not_of(' '));
            key.erase(key.find_last_not_of(' ') + 1);
            std::string folded = key;
            for (char& c : folded)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            bool seen = false;
            for (const auto& kept : expected) {
                std::string other = kept.first;
                for (char& c : other)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                seen = seen || other == folded;
            }
            if (!seen)
                expected.emplace_back(key, line.substr(equals + 1));
        }
        const IniDocument doc = IniDocument::parse(text);
        ASSERT_EQ(doc.entries("s"), expected) << text;
        std::vector<std::string> keys;
        for (const auto& entry : expected)
            keys.push_back(entry.first);
        EXPECT_EQ(doc.keys("S"), keys);
    }
}

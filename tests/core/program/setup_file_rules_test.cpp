/*
 * Tests the rules of the setup-file dialog. SetupDialogLookOf gives the caption, tool tip, frame
 * and height for each open or save mode. The folder and file functions turn a caption and a base
 * path into where setup files go. EnsureFolder and EnsureFile create what is missing and leave
 * what exists alone. TempDir gives the filesystem tests a fresh folder of their own.
 */
#include "core/program/setup_file_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace tintara;
namespace fs = std::filesystem;

namespace {
// mkdtemp replaces the XXXXXX in place, so the pattern must be a writable buffer. The folder and
// everything in it are removed when the object goes out of scope.
struct TempDir {
    std::string path;
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "tintara-setup-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
};
} // namespace

TEST(SetupDialog, LookOfEachMode)
{
    const SetupDialogLook save = SetupDialogLookOf(kSaveSortMethod);
    EXPECT_EQ(save.caption, "Tintara, save setup file...");
    EXPECT_TRUE(save.warningShown);
    EXPECT_FALSE(save.openEnabled);
    EXPECT_EQ(save.savePicture, 2);
    EXPECT_EQ(SetupDialogLookOf(kSaveAutoDetect).frameCaption, "Save file in default setting path");
    EXPECT_EQ(SetupDialogLookOf(kOpenSortMethod).frameCaption, "Open file from default setting path");
    EXPECT_FALSE(SetupDialogLookOf(kSaveWhiteBalance).frameShown);
    EXPECT_EQ(SetupDialogLookOf(kSaveWhiteBalance).saveToolTip, "Save");
    EXPECT_EQ(SetupDialogLookOf(kOpenWhiteBalance).caption, "Tintara, open setup white balance");
    EXPECT_EQ(SetupDialogLookOf(kOpenWhiteBalance).heightTwips, 4770);
    EXPECT_EQ(SetupDialogLookOf(kOpenAutoDetect).caption, "Tintara, open setup Autodetect");
    EXPECT_TRUE(SetupDialogLookOf(kOpenAutoDetect).frameShown);
    EXPECT_EQ(SetupDialogLookOf(kOpenAutoDetect).frameCaption, "");
    EXPECT_EQ(SetupCompleteNotice(kSaveWhiteBalance), "Save setup file complete.");
    EXPECT_EQ(SetupCompleteNotice(kOpenSortMethod), "Open setup file complete.");
}

TEST(SetupDialog, FoldersAndFileNames)
{
    // The caption is trimmed, and a doubled && becomes a single &.
    EXPECT_EQ(SetupFolderOfCaption(" Brown+L "), "Brown+L");
    EXPECT_EQ(SetupFolderOfCaption(" A&&B "), "A&B");
    // With the last argument true, sort-method and autodetect modes go to SaveSetup under the
    // trimmed caption; with false, to SaveSetup alone. White balance always uses
    // SaveSetup/WhiteBalance, whatever the caption. A trailing slash on the base is not doubled.
    EXPECT_EQ(SetupStartFolder("/data/", kSaveSortMethod, " Red ", true), "/data/SaveSetup/Red");
    EXPECT_EQ(SetupStartFolder("/data", kOpenSortMethod, "u n s o r t", false), "/data/SaveSetup");
    EXPECT_EQ(SetupStartFolder("/data", kOpenAutoDetect, "  H+S ", true), "/data/SaveSetup/H+S");
    EXPECT_EQ(SetupStartFolder("/data", kOpenWhiteBalance, " Red ", true), "/data/SaveSetup/WhiteBalance");
    // ".ini" is always added, even to a name that carries it.
    EXPECT_EQ(SetupFileOfName("/x", "/data/sets/", "a.ini", "/p"), "/data/sets/a.ini.ini");
    // With an empty first argument, the file goes under the last argument's SaveSetup folder, and
    // the second argument is not used.
    EXPECT_EQ(SetupFileOfName("", "/data/sets", "a", "/p"), "/p/SaveSetup/a.ini");
}

TEST(SetupDialog, StandardDialogStartsInTheFolderOfTheLastFile)
{
    TempDir dir;
    const std::string file = dir.path + "/last.ini";
    std::ofstream(file) << "[TARGET]\n";
    // A file gives its folder with a trailing slash, and a folder is returned as it is. A path
    // inside a folder that does not exist still gives its folder part.
    EXPECT_EQ(SetupStandardDialogFolder(file), dir.path + "/");
    EXPECT_EQ(SetupStandardDialogFolder(dir.path), dir.path);
    EXPECT_EQ(SetupStandardDialogFolder(""), "");
    EXPECT_EQ(SetupStandardDialogFolder(dir.path + "/gone/old.INI"), dir.path + "/gone/");
}

TEST(SetupDialog, FoldersAndEmptyFilesAreCreated)
{
    TempDir dir;
    const std::string folder = dir.path + "/SaveSetup/Red";
    EXPECT_TRUE(EnsureFolder(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    const std::string file = folder + "/new.ini";
    // EnsureFile creates an empty file, and on an existing one returns true without emptying it,
    // as the 4 bytes show.
    EXPECT_TRUE(EnsureFile(file));
    EXPECT_TRUE(IsFile(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    std::ofstream(file) << "kept";
    EXPECT_TRUE(EnsureFile(file));
    EXPECT_EQ(fs::file_size(file), 4u);
    // Each function refuses a path that exists as the other kind.
    EXPECT_FALSE(EnsureFile(folder)); // a folder is not a file
    EXPECT_FALSE(EnsureFolder(file));
}

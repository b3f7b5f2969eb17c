#include "core/base/atomic_file.h"
#include "core/base/temporary_files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace tintara;
using tintara::testing::TempFolder;

TEST(TemporaryFiles, RegisteredFilesAndFoldersAreRemovedForgottenOnesKept)
{
    TempFolder folder;
    TempFolder::write(folder.file("work.tmp"), "x");
    std::filesystem::create_directories(folder.file("work/inner"));
    TempFolder::write(folder.file("work/inner/results.txt"), "x");
    TempFolder::write(folder.file("kept.tmp"), "x");

    RememberTemporary(folder.file("work.tmp"));
    RememberTemporary(folder.file("work"));
    {
        const TemporaryGuard guard(folder.file("kept.tmp"));
    }
    RemoveTemporaries();
    EXPECT_FALSE(std::filesystem::exists(folder.file("work.tmp")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("work")));
    EXPECT_TRUE(std::filesystem::exists(folder.file("kept.tmp")));

    // A finished write leaves nothing registered behind it.
    ASSERT_TRUE(writeFileAtomic(folder.file("table.csv"), "a"));
    TempFolder::write(folder.file("other"), "x");
    RemoveTemporaries();
    EXPECT_EQ(TempFolder::read(folder.file("table.csv")), "a");
    EXPECT_EQ(folder.entryCount(), 3u);
}

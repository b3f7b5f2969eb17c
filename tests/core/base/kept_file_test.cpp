#include "core/base/kept_file.h"
#include "support/fifo.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace tintara;
using tintara::testing::TempFolder;
using tintara::testing::WaitingFifo;

TEST(ReadRegularFile, ReadsOnlyRegularFilesWithinTheBound)
{
    TempFolder folder;
    TempFolder::write(folder.file("small"), "abc");
    TempFolder::write(folder.file("large"), std::string(101, 'x'));
    std::filesystem::create_directory(folder.file("folder"));
    std::filesystem::create_symlink(folder.file("small"), folder.file("link"));

    const struct {
        std::string path;
        FileReadStatus status;
        std::string bytes;
    } cases[] = {
        {folder.file("small"), FileReadStatus::Ok, "abc"},
        {folder.file("link"), FileReadStatus::Ok, "abc"},
        {folder.file("large"), FileReadStatus::TooLarge, ""},
        {folder.file("folder"), FileReadStatus::NotRegular, ""},
        {folder.file("missing"), FileReadStatus::Missing, ""},
        {"", FileReadStatus::Missing, ""},
        {"/dev/zero", FileReadStatus::NotRegular, ""},
        {"/dev/null", FileReadStatus::NotRegular, ""},
    };
    for (const auto& c : cases) {
        std::string bytes = "left over";
        EXPECT_EQ(ReadRegularFile(c.path, 100, bytes), c.status) << c.path;
        EXPECT_EQ(bytes, c.bytes) << c.path;
    }
}

TEST(ReadRegularFile, APipeIsRefusedWithoutWaitingForAWriter)
{
    TempFolder folder;
    WaitingFifo fifo(folder.file("pipe"), "[POSICION]\nFORM_Top=1\n");
    ASSERT_TRUE(fifo.ok());
    std::string bytes;
    EXPECT_EQ(ReadRegularFile(fifo.path(), 100, bytes), FileReadStatus::NotRegular);
    EXPECT_FALSE(ReadKeptFile(fifo.path()));
    EXPECT_FALSE(fifo.opened());
}

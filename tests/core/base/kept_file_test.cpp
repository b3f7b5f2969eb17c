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

        // Opened without being read, by the same rules; read later from where it was opened.
        OpenedFile file;
        std::uintmax_t size = 99;
        EXPECT_EQ(OpenRegularFile(c.path, 100, file, size), c.status) << c.path;
        EXPECT_EQ(file.isOpen(), c.status == FileReadStatus::Ok) << c.path;
        EXPECT_EQ(size, c.bytes.size()) << c.path;
        if (!file.isOpen())
            continue;
        std::string head;
        EXPECT_EQ(ReadFileHead(file, 2, head), FileReadStatus::Ok);
        EXPECT_EQ(head, c.bytes.substr(0, 2));
        EXPECT_EQ(ReadFileHead(file, 50, head), FileReadStatus::Ok);
        EXPECT_EQ(head, c.bytes);
        EXPECT_EQ(ReadOpenedFile(file, 100, bytes, size), FileReadStatus::Ok);
        EXPECT_EQ(bytes, c.bytes) << c.path;
        EXPECT_EQ(ReadOpenedFile(file, 2, bytes), FileReadStatus::Ok) << "at the end, nothing is left to read";
        EXPECT_EQ(bytes, "");
    }
}

TEST(ReadRegularFile, AFileGrownPastTheBoundAfterOpeningIsRefused)
{
    TempFolder folder;
    TempFolder::write(folder.file("growing"), "abc");
    OpenedFile file;
    std::uintmax_t size = 0;
    ASSERT_EQ(OpenRegularFile(folder.file("growing"), 5, file, size), FileReadStatus::Ok);
    TempFolder::write(folder.file("growing"), "abcdefgh"); // rewritten in place, same file
    std::string bytes;
    EXPECT_EQ(ReadOpenedFile(file, 5, bytes, size), FileReadStatus::TooLarge);
    EXPECT_EQ(bytes, "");
}

TEST(ReadRegularFile, APipeIsRefusedWithoutWaitingForAWriter)
{
    TempFolder folder;
    WaitingFifo fifo(folder.file("pipe"), "[POSICION]\nFORM_Top=1\n");
    ASSERT_TRUE(fifo.ok());
    std::string bytes;
    EXPECT_EQ(ReadRegularFile(fifo.path(), 100, bytes), FileReadStatus::NotRegular);
    EXPECT_FALSE(ReadKeptFile(fifo.path()));
    OpenedFile file;
    std::uintmax_t size = 0;
    EXPECT_EQ(OpenRegularFile(fifo.path(), 100, file, size), FileReadStatus::NotRegular);
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(fifo.opened());
}

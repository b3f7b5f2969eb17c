#include "io/picture/opened_file_device.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace tintara;
using tintara::testing::TempFolder;

namespace {

OpenedFile openChecked(const std::string& path, std::uintmax_t& size)
{
    OpenedFile file;
    EXPECT_EQ(OpenRegularFile(path, 100, file, size), FileReadStatus::Ok) << path;
    return file;
}

} // namespace

TEST(OpenedFileDevice, ReadsTheCheckedLengthThenZerosWherePaddingIsMissing)
{
    TempFolder folder;
    TempFolder::write(folder.file("f"), "abcdef");
    std::uintmax_t size = 0;
    const OpenedFile file = openChecked(folder.file("f"), size);
    OpenedFileDevice device(file, static_cast<qint64>(size), 8);
    ASSERT_TRUE(device.openForReading());
    EXPECT_EQ(device.size(), 8);
    EXPECT_EQ(device.readAll(), QByteArray("abcdef\0\0", 8));
    ASSERT_TRUE(device.seek(2));
    EXPECT_EQ(device.read(3), QByteArray("cde"));
    EXPECT_EQ(device.peek(10), QByteArray("f\0\0", 3));
    EXPECT_FALSE(device.endedEarly() || device.failed());

    // Grown after the check: what came since is not read.
    TempFolder::write(folder.file("f"), "abcdefghijk");
    ASSERT_TRUE(device.seek(0));
    EXPECT_EQ(device.readAll(), QByteArray("abcdef\0\0", 8));
    EXPECT_FALSE(device.endedEarly());
}

TEST(OpenedFileDevice, AFileCutAfterItsCheckIsNoted)
{
    TempFolder folder;
    TempFolder::write(folder.file("f"), "abcdef");
    std::uintmax_t size = 0;
    const OpenedFile file = openChecked(folder.file("f"), size);
    TempFolder::write(folder.file("f"), "abc"); // the same file, cut in place
    OpenedFileDevice device(file, static_cast<qint64>(size), 8);
    ASSERT_TRUE(device.openForReading());
    EXPECT_EQ(device.read(8), QByteArray("abc")) << "no zeros stand in for what was cut";
    EXPECT_TRUE(device.endedEarly());
}

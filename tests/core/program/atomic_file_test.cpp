#include "core/base/atomic_file.h"
#include "core/program/shared_procedures.h"

#include <filesystem>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace tintara;
namespace fs = std::filesystem;

TEST(AtomicFile, ReplacesContentAndLeavesNoTemporaryFile)
{
    const fs::path dir = fs::temp_directory_path() / ("tintara_atomic_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "out.txt").string();
    ASSERT_TRUE(writeFileAtomic(path, "first"));
    ASSERT_TRUE(writeFileAtomic(path, std::string("a\0b\r\n", 5)));
    EXPECT_EQ(ReadWholeFile(path), std::string("a\0b\r\n", 5));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(AtomicFile, MissingFolderFailsWithAReason)
{
    std::string error;
    EXPECT_FALSE(writeFileAtomic("/nonexistent-tintara-dir/x.txt", "x", &error));
    EXPECT_NE(error.find("/nonexistent-tintara-dir/x.txt"), std::string::npos);
}

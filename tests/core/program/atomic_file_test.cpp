/*
 * Tests writeFileAtomic. A second write replaces the content byte for byte and leaves only the
 * target file in its folder. A missing folder fails with the path in the error text. Files written
 * with a fourth argument of false take their permissions from the umask, which is checked not to
 * change while another thread creates files.
 */
#include "core/base/atomic_file.h"
#include "core/program/shared_procedures.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace tintara;
namespace fs = std::filesystem;

TEST(AtomicFile, ReplacesContentAndLeavesNoTemporaryFile)
{
    // The process id in the folder name keeps test runs that happen at the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("tintara_atomic_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "out.txt").string();
    ASSERT_TRUE(writeFileAtomic(path, "first"));
    // The embedded zero and the CR LF check that the content is written as raw bytes, not cut at
    // the zero or given changed line endings.
    ASSERT_TRUE(writeFileAtomic(path, std::string("a\0b\r\n", 5)));
    EXPECT_EQ(ReadWholeFile(path), std::string("a\0b\r\n", 5));
    // A single entry means no temporary file is left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(AtomicFile, MissingFolderFailsWithAReason)
{
    std::string error;
    EXPECT_FALSE(writeFileAtomic("/nonexistent-tintara-dir/x.txt", "x", &error));
    EXPECT_NE(error.find("/nonexistent-tintara-dir/x.txt"), std::string::npos);
}

// A new kept file gets the permissions of any new file under the process's umask, learnt without
// changing the umask: while one thread writes kept files, files another thread creates never
// come out more open than the umask allows. A file written again keeps the permissions it has.
TEST(AtomicFile, KeptFilesFollowTheUmaskWhichIsNeverChangedOnTheWay)
{
    const fs::path dir = fs::temp_directory_path() / ("tintara_atomic_mode_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // umask returns the mask it replaces; that value is put back at the end so later tests see the
    // caller's mask.
    const mode_t before = ::umask(022);
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077), mode_t(002)}) {
        ::umask(mask);
        const std::string path = (dir / "kept.txt").string();
        ::unlink(path.c_str());
        ASSERT_TRUE(writeFileAtomic(path, "x", nullptr, false));
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
        EXPECT_EQ(NewFilePermissions(), 0666 & ~mask) << std::oct << mask;
        ::umask(022);
        ASSERT_TRUE(writeFileAtomic(path, "y", nullptr, false));
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "written again: " << std::oct << mask;
    }
    ::umask(022);
    std::atomic<bool> done{false};
    // Writes 1000 times while the main loop creates files with mode 0666; a file created while the
    // umask was different could come out with group or other write bits set, which tooOpen counts.
    std::thread writer([&] {
        for (int k = 0; k < 1000; ++k)
            writeFileAtomic((dir / "kept.txt").string(), "x", nullptr, false);
        done = true;
    });
    int created = 0, tooOpen = 0;
    // Keeps creating files until the writer is done and at least 50 have been made, cycling over
    // eight names.
    while (!done || created < 50) {
        const std::string path = (dir / ("other" + std::to_string(created++ % 8))).string();
        ::unlink(path.c_str());
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0666);
        ASSERT_GE(fd, 0);
        struct stat st{};
        ::fstat(fd, &st);
        ::close(fd);
        tooOpen += (st.st_mode & 0022) != 0;
    }
    writer.join();
    ::umask(before);
    EXPECT_EQ(tooOpen, 0) << "of " << created << " files";
    fs::remove_all(dir);
}

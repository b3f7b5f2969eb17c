// Each file a batch run keeps is written once, straight into the output folder: no working copy
// is written elsewhere first, read back and written again, and no temporary folder is made. The
// test program's own rename and mkdir stand in for the C library's (a definition in the program
// comes before the library's, for Qt's calls too) and note what they were asked for.
#include "io/batch/batch_runner.h"
#include "io/picture/picture_file.h"
#include "core/colour/sort_methods.h"
#include "core/colour/sort_setup_file.h"
#include "support/method_setups.h"
#include "support/temp_folder.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

std::mutex notedMutex;
bool noting = false;
std::vector<std::string> renamedTo, madeFolders;

// Notes the files put in place and the folders made while it lives.
struct NotedWrites {
    NotedWrites()
    {
        const std::lock_guard<std::mutex> lock(notedMutex);
        renamedTo.clear();
        madeFolders.clear();
        noting = true;
    }
    ~NotedWrites()
    {
        const std::lock_guard<std::mutex> lock(notedMutex);
        noting = false;
    }
    std::map<std::string, int> placed() const
    {
        const std::lock_guard<std::mutex> lock(notedMutex);
        std::map<std::string, int> times;
        for (const std::string& path : renamedTo)
            ++times[path];
        return times;
    }
    std::vector<std::string> folders() const
    {
        const std::lock_guard<std::mutex> lock(notedMutex);
        return madeFolders;
    }
};

void note(std::vector<std::string>& list, const char* path)
{
    const std::lock_guard<std::mutex> lock(notedMutex);
    if (noting)
        list.emplace_back(path);
}

} // namespace

extern "C" int rename(const char* from, const char* to)
{
    note(renamedTo, to);
    return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" int mkdir(const char* path, mode_t mode)
{
    note(madeFolders, path);
    return static_cast<int>(syscall(SYS_mkdirat, AT_FDCWD, path, mode));
}

using namespace tintara;
using tintara::testing::TempFolder;

TEST(FileWrites, EachKeptFileIsPutInPlaceOnceAndNoTemporaryFolderIsMade)
{
    TempFolder folder;
    const SortSetup s = tintara::testing::PureRedSetup();
    const std::string setup = folder.file("method.ini");
    ASSERT_TRUE(WriteSortSetupFile(setup, s));
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(qRgb(250, 20, 20));
    const std::string red = folder.file("red.bmp"), other = folder.file("other.png");
    ASSERT_TRUE(WritePictureFile(image, QString::fromStdString(red), PictureFormat::Bmp));
    image.fill(qRgb(20, 20, 250));
    ASSERT_TRUE(WritePictureFile(image, QString::fromStdString(other), PictureFormat::Png));
    const std::string out = folder.file("out");
    ASSERT_EQ(::mkdir(out.c_str(), 0777), 0);

    // One job and two: the pictures analysed at once write no more than one after the other.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        NotedWrites noted;
        std::ostringstream o, e;
        ASSERT_EQ(RunBatchCommandLine({"--method-setup", setup, "--targets", "random:12", "--annotate", "bmp", "--jobs",
                                       jobs, "--quiet", "--out", out, red, other},
                                      o, e),
                  0)
            << e.str();
        std::map<std::string, int> expected;
        for (const char* name : {"red", "other"})
            for (const char* suffix : {".results.txt", ".histosc.txt", ".html", ".targets.csv", ".annotated.bmp"})
                expected[out + "/" + name + suffix] = 1;
        // The run's own tables: the summary, made whole on the first run (the second one's rows are
        // the same, so it is left as it is), and the names of the folder on the first run only.
        std::map<std::string, int> placed = noted.placed();
        EXPECT_EQ(placed[out + "/summary.csv"], jobs == std::string("1") ? 1 : 0);
        placed.erase(out + "/summary.csv");
        // And the run's record: made whole on the first run, its entry added in place after.
        EXPECT_EQ(placed[out + "/run.json"], jobs == std::string("1") ? 1 : 0);
        placed.erase(out + "/run.json");
        placed.erase(out + "/.names.csv");
        placed.erase(out + "/.summary.csv.index"); // the table's index, made with it
        EXPECT_EQ(placed, expected);
        // The output folder is there already; asking for it again may try to make it.
        std::vector<std::string> folders = noted.folders();
        folders.erase(std::remove(folders.begin(), folders.end(), out), folders.end());
        EXPECT_EQ(folders, std::vector<std::string>{}) << "a folder was made during the run";
    }
}

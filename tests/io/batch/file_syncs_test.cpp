// How often files are forced to the disk: once for each file the user keeps, never for a working
// file deleted again. The test program's own fsync and fdatasync stand in for the C library's
// (a definition in the program comes before the library's, for Qt's calls too) and note which
// file each one was asked for.
#include "io/batch/batch_runner.h"
#include "io/picture/picture_file.h"
#include "io/program/program_services.h"
#include "io/result_picture/picture_saver.h"
#include "core/base/settings_store.h"
#include "core/colour/sort_methods.h"
#include "core/colour/sort_setup_file.h"
#include "core/result_picture/picture_save_names.h"
#include "support/scoped_fake_notices.h"
#include "support/method_setups.h"
#include "support/temp_folder.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

std::mutex syncsMutex;
bool noting = false;
std::vector<std::string> syncedFiles;

void note(int fd)
{
    const std::lock_guard<std::mutex> lock(syncsMutex);
    if (!noting)
        return;
    char target[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    syncedFiles.push_back(n > 0 ? std::string(target, static_cast<size_t>(n)) : "?");
}

// Notes the files synced while it lives.
struct NotedSyncs {
    NotedSyncs()
    {
        const std::lock_guard<std::mutex> lock(syncsMutex);
        syncedFiles.clear();
        noting = true;
    }
    ~NotedSyncs()
    {
        const std::lock_guard<std::mutex> lock(syncsMutex);
        noting = false;
    }
    std::vector<std::string> files() const
    {
        const std::lock_guard<std::mutex> lock(syncsMutex);
        return syncedFiles;
    }
};

} // namespace

extern "C" int fsync(int fd)
{
    note(fd);
    return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    note(fd);
    return static_cast<int>(syscall(SYS_fdatasync, fd));
}

using namespace tintara;
using tintara::testing::TempFolder;

TEST(FileSyncs, ABatchPictureSyncsEachFileKeptOnceAndNoWorkingFile)
{
    TempFolder folder;
    const SortSetup s = tintara::testing::PureRedSetup();
    const std::string setup = folder.file("method.ini");
    ASSERT_TRUE(WriteSortSetupFile(setup, s));
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(qRgb(250, 20, 20));
    const std::string picture = folder.file("slide.bmp");
    ASSERT_TRUE(WritePictureFile(image, QString::fromStdString(picture), PictureFormat::Bmp));
    const std::string out = folder.file("out");

    NotedSyncs syncs;
    std::ostringstream o, e;
    ASSERT_EQ(RunBatchCommandLine({"--method-setup", setup, "--targets", "random:12", "--annotate", "bmp", "--jobs",
                                   "1", "--quiet", "--out", out, picture},
                                  o, e),
              0)
        << e.str();
    std::vector<std::string> synced = syncs.files();
    std::vector<std::string> kept;
    for (const std::string& file : synced) {
        // Written beside the file under a temporary name, then renamed over it.
        const size_t tmp = file.rfind(".tmp");
        kept.push_back(tmp == std::string::npos ? file : file.substr(0, tmp));
    }
    std::sort(kept.begin(), kept.end());
    // The run's record is synced once, at its end.
    EXPECT_EQ(kept, (std::vector<std::string>{out + "/run.json", out + "/slide.annotated.bmp",
                                              out + "/slide.histosc.txt", out + "/slide.html",
                                              out + "/slide.results.txt", out + "/slide.targets.csv"}));
}

TEST(FileSyncs, AJpegSavedThroughItsBitmapSyncsOnlyTheJpeg)
{
    MemorySettingsStore store;
    SettingsStore* previous = setSettingsStore(&store);
    TempFolder temp, programFolder, target;
    AppState state;
    state.paths.TempPath = temp.path().string();
    state.paths.ProgramPath = programFolder.path().string();
    tintara::testing::ScopedFakeNotices dialogs;
    dialogs.saveAnswers.push_back({true, target.file("cells.jpg"), kSaveJpeg});
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(90, 120, 200));
    {
        NotedSyncs syncs;
        ASSERT_TRUE(PictureSaver({}, state).SavePictureBmp(kSavePlain, picture));
        const std::vector<std::string> synced = syncs.files();
        // Qt writes the JPEG as a nameless file in its folder and names it once it is synced.
        ASSERT_EQ(synced.size(), 1u);
        EXPECT_EQ(synced[0].rfind(target.path().string() + "/", 0), 0u) << synced[0];
    }
    setSettingsStore(previous);
}

// Metafiles are drawn by a process of their own, held to a few seconds and a share of memory, and
// ended at once on a stop request: whatever a metafile asks of the drawing library, reading it ends.
#include "io/picture/picture_file.h"
#include "io/picture/wmf_render.h"
#include "core/base/program_files.h"
#include "support/temp_folder.h"
#include "support/wmf_builder.h"

#include <QByteArray>

#include <chrono>
#include <cstdlib>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tintara;
using tintara::test::WmfBuilder;
using tintara::testing::TempFolder;

namespace {

QByteArray busyMetafile() { return QByteArray::fromStdString(tintara::test::BusyMetafile()); }

// Sets the bounds for one test and puts the previous ones back.
class Limits {
public:
    explicit Limits(MetafileDrawingLimits limits) : saved_(CurrentMetafileDrawingLimits()) { SetMetafileDrawingLimits(limits); }
    ~Limits() { SetMetafileDrawingLimits(saved_); }

private:
    MetafileDrawingLimits saved_;
};

} // namespace

TEST(MetafileDrawingBound, AMetafileThatKeepsTheDrawingBusyIsRefusedAtTheProcessorTimeLimit)
{
    ASSERT_FALSE(MetafileDrawingProgram().empty());
    const Limits limits({1, 120});
    const PictureReadResult read = ReadPictureData(busyMetafile(), "busy.wmf");
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.error.contains("busy.wmf")) << read.error.toStdString();
    EXPECT_TRUE(read.error.contains("took more than 1 seconds of processor time")) << read.error.toStdString();
}

TEST(MetafileDrawingBound, TheWallClockLimitEndsADrawingThatWaits)
{
    // A drawing with processor time to spare is still ended at its wall-clock limit.
    const Limits limits({120, 1});
    const PictureReadResult read = ReadPictureData(busyMetafile(), "slow.wmf");
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.error.contains("took longer than 1 seconds")) << read.error.toStdString();
}

TEST(MetafileDrawingBound, AnOrdinaryMetafileIsDrawnAsInThisProcess)
{
    const std::string wmf = WmfBuilder(0, 0, 960, 720, 1440)
                                .window(0, 0, 960, 720)
                                .filledRect(200, 10, 30, 0, 0, 480, 720)
                                .filledRect(5, 90, 250, 480, 0, 960, 720)
                                .bytes();
    const PictureReadResult bounded = ReadPictureData(QByteArray::fromStdString(wmf), "m.wmf");
    ASSERT_TRUE(bounded.ok()) << bounded.error.toStdString();
    DrawMetafilesInThisProcess(true);
    const PictureReadResult here = ReadPictureData(QByteArray::fromStdString(wmf), "m.wmf");
    DrawMetafilesInThisProcess(false);
    ASSERT_TRUE(here.ok()) << here.error.toStdString();
    EXPECT_EQ(bounded.image, here.image);
    EXPECT_EQ(bounded.image.size(), QSize(64, 48));
    EXPECT_EQ(bounded.image.pixel(10, 10), qRgb(200, 10, 30));
    EXPECT_EQ(bounded.image.pixel(50, 40), qRgb(5, 90, 250));
}

TEST(MetafileDrawingBound, AStopRequestEndsTheDrawingAtOnce)
{
    // Abandoning is for good in a process, so it is tried in a child of the test.
    const pid_t pid = ::fork();
    if (pid == 0) {
        SetMetafileDrawingLimits({600, 600});
        std::thread stopper([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            AbandonMetafileDrawings();
        });
        const PictureReadResult read = ReadPictureData(busyMetafile(), "stopped.wmf");
        stopper.join();
        const bool stopped = !read.ok() && read.error.contains("stopped on request");
        // Later drawings are refused without being started.
        const PictureReadResult later = ReadPictureData(busyMetafile(), "later.wmf");
        ::_exit(stopped && !later.ok() && later.error.contains("stopped on request") ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A drawing program that answers wrongly is killed and reaped on every path, within the wall
// limit of the whole exchange, and what it did is said: a stand-in for tintara-wmf-draw, a shell
// script of each misbehaviour, is put where a build tree's test programs find it.
TEST(MetafileDrawingBound, ADrawingProgramThatAnswersWronglyIsKilledAndNamedForWhatItDid)
{
    const std::string real = MetafileDrawingProgram();
    ASSERT_FALSE(real.empty());
    TempFolder folder;
    const std::string program = folder.file("tintara-wmf-draw");
    // The header of an answer: "TWMF", then 1, width, height for a picture, 0 and a length for a reason.
    const std::string picture = R"(printf 'TWMF\001\000\000\000\002\000\000\000\002\000\000\000'
printf '\377\001\002\377\377\001\002\377\377\001\002\377\377\001\002\377')";
    const struct {
        const char* what;
        std::string script;
        const char* says;
    } cases[] = {
        {"no answer, writing on", "exec yes garbage", "answered with something other than the picture asked for"},
        {"a picture of another size, writing on",
         R"(printf 'TWMF\001\000\000\000\003\000\000\000\003\000\000\000'; exec yes)",
         "answered with something other than the picture asked for"},
        {"a reason longer than any, writing on", R"(printf 'TWMF\000\000\000\000\377\377\000\000\000\000\000\000'; exec yes)",
         "answered with something other than the picture asked for"},
        {"the picture, writing on", picture + "\nexec yes", "answered with something other than the picture asked for"},
        {"the picture, never ending", picture + "\nexec sleep 600", "took longer than 2 seconds"},
        {"nothing, never ending", "exec sleep 600", "took longer than 2 seconds"},
        {"its output let go of, never ending", "exec 0<&- 1>&-\nexec sleep 600", "ended its answer without ending"},
        {"killed from outside", "kill -9 $$", "was killed (signal 9) from outside the program"},
        {"broken off", "kill -11 $$", "broke off (signal 11)"},
        {"the picture, ended well", picture, ""},
    };
    const std::string buildTree = real.substr(0, real.find_last_of('/'));
    UseBuildTreeFolder(folder.path().string());
    const Limits limits({120, 2});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder::write(program, "#!/bin/sh\n" + c.script + "\n");
        ::chmod(program.c_str(), 0755);
        ASSERT_EQ(MetafileDrawingProgram(), program);
        // Without the kill the test would wait on the stand-in for ever: it gives up after a minute.
        auto drawing = std::async(std::launch::async, [] {
            QString detail;
            const QImage image = RenderWmf(tintara::test::BusyMetafile(), 96, detail, 2, 2);
            return std::make_pair(image, detail);
        });
        if (drawing.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the drawing was waited for after its wall limit";
            std::_Exit(1);
        }
        const auto [image, detail] = drawing.get();
        if (*c.says == '\0') {
            ASSERT_FALSE(image.isNull()) << detail.toStdString();
            EXPECT_EQ(image.pixel(1, 1), qRgb(2, 1, 255));
        } else {
            EXPECT_TRUE(image.isNull());
            EXPECT_TRUE(detail.contains(c.says)) << detail.toStdString();
        }
    }
    UseBuildTreeFolder(buildTree);
    EXPECT_EQ(MetafileDrawingProgram(), real);
}

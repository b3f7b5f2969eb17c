// Metafiles are drawn by a process of their own, held to a few seconds and a share of memory, and
// ended at once on a stop request: whatever a metafile asks of the drawing library, reading it ends.
#include "io/picture/picture_file.h"
#include "io/picture/wmf_render.h"
#include "support/wmf_builder.h"

#include <QByteArray>

#include <chrono>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tintara;
using tintara::test::WmfBuilder;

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

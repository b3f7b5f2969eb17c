// The stop handling of tintara-batch in a child process of its own, since it takes the process's
// signals.
#include "io/batch/stop_signals.h"
#include "core/base/temporary_files.h"
#include "io/picture/picture_file.h"
#include "io/picture/wmf_render.h"
#include "support/temp_folder.h"
#include "support/wmf_builder.h"

#include <csignal>
#include <thread>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tintara;
using tintara::testing::TempFolder;

namespace {
// Runs child in a forked process and gives its exit status, or -1 when it did not exit.
template <typename Child>
int exitStatusOf(Child child)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        child();
        ::_exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void waitForRequest()
{
    while (RequestedStopSignal() == 0)
        sched_yield();
}
} // namespace

TEST(StopSignals, TheFirstSignalAsksToStopTheSecondStopsAtOnceWithoutTemporaries)
{
    EXPECT_EQ(exitStatusOf([] {
                  InstallStopSignals();
                  ::kill(::getpid(), SIGTERM);
                  waitForRequest();
                  ::_exit(RequestedStopSignal());
              }),
              SIGTERM);

    TempFolder folder;
    std::filesystem::create_directories(folder.file("work"));
    TempFolder::write(folder.file("work/tmp.bmp"), "x");
    TempFolder::write(folder.file("summary.csv.tmpAbc123"), "x");
    const std::string work = folder.file("work"), temp = folder.file("summary.csv.tmpAbc123");
    EXPECT_EQ(exitStatusOf([&] {
                  InstallStopSignals();
                  RememberTemporary(work);
                  RememberTemporary(temp);
                  ::kill(::getpid(), SIGINT);
                  waitForRequest();
                  ::kill(::getpid(), SIGINT);
                  for (;;)
                      ::pause();
              }),
              128 + SIGINT);
    EXPECT_EQ(folder.entryCount(), 0u);
}

TEST(StopSignals, TheFirstSignalEndsAMetafileDrawingAtOnce)
{
    // The run stops after the picture in hand; a metafile being drawn is not left to draw on for
    // minutes first.
    const QByteArray busy = QByteArray::fromStdString(tintara::test::BusyMetafile());
    EXPECT_EQ(exitStatusOf([&] {
                  InstallStopSignals();
                  SetMetafileDrawingLimits({600, 600});
                  const pid_t self = ::getpid();
                  std::thread([self] {
                      ::usleep(300 * 1000);
                      ::kill(self, SIGTERM);
                  }).detach();
                  const PictureReadResult read = ReadPictureData(busy, "busy.wmf");
                  ::_exit(!read.ok() && read.error.contains("stopped on request") ? 7 : 1);
              }),
              7);
}

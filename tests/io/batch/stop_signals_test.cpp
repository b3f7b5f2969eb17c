// The stop handling of tintara-batch in a child process of its own, since it takes the process's
// signals.
#include "io/batch/stop_signals.h"
#include "core/base/temporary_files.h"
#include "support/temp_folder.h"

#include <csignal>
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

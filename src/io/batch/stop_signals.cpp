#include "io/batch/stop_signals.h"

#include "core/base/temporary_files.h"
#include "io/picture/wmf_render.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace tintara {

namespace {

std::atomic<int> requested{0};

void say(const char* text)
{
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, std::strlen(text));
}

// Runs as an ordinary thread, not in a signal handler, so it may remove folders.
void watch(sigset_t set)
{
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0)
            continue;
        if (requested.exchange(signal) == 0) {
            // A metafile being drawn is not a picture in hand that ends by itself.
            AbandonMetafileDrawings();
            say("tintara-batch: stopping after the pictures in hand, a whole slide after its fields in hand (once more to "
                "stop at once)\n");
            continue;
        }
        RemoveTemporariesForExit();
        say("tintara-batch: stopped\n");
        ::_exit(128 + signal);
    }
}

} // namespace

void InstallStopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return;
    std::thread(watch, set).detach();
}

int RequestedStopSignal() { return requested.load(); }

} // namespace tintara

#include "io/batch/stop_signals.h"

#include "core/base/temporary_files.h"
#include "io/picture/wmf_render.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace tintara {

namespace {

std::atomic<int> requested{0};

// The action of a stop at once, run under its lock.
std::mutex& actionMutex()
{
    static std::mutex m;
    return m;
}
std::function<void(int)>& action()
{
    static std::function<void(int)> a;
    return a;
}

// Runs the action on a thread of its own, waiting for it a few seconds at most: a lock another
// process holds must not keep a run from stopping at once.
void lastWords(int signal)
{
    struct Done {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    const auto done = std::make_shared<Done>();
    std::thread([signal, done] {
        {
            const std::lock_guard<std::mutex> lock(actionMutex());
            if (action())
                action()(signal);
        }
        const std::lock_guard<std::mutex> lock(done->mutex);
        done->done = true;
        done->ended.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(done->mutex);
    done->ended.wait_for(lock, std::chrono::seconds(3), [&] { return done->done; });
}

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
        lastWords(signal);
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

void SetStopAtOnceAction(std::function<void(int)> given)
{
    const std::lock_guard<std::mutex> lock(actionMutex());
    action() = std::move(given);
}

} // namespace tintara

#include "io/batch/worker_pool.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace tintara {

std::optional<size_t> WorkerPool::take(const std::function<bool(size_t)>& gate)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (halted_ || next_ >= items_)
        return std::nullopt;
    if (gate && !gate(next_)) {
        halted_ = true;
        return std::nullopt;
    }
    return next_++;
}

void WorkerPool::halt()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    halted_ = true;
}

bool WorkerPool::halted() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return halted_;
}

size_t WorkerPool::handedOut() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return next_;
}

std::string WorkerPool::failure() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

void WorkerPool::run(unsigned threads, const std::function<void(bool ownThread)>& worker)
{
    const size_t wanted = std::min<size_t>(std::max(1u, threads), std::max<size_t>(items_, 1));
    std::vector<std::thread> extra;
    for (size_t i = 1; i < wanted; ++i) {
        try {
            extra.emplace_back([this, &worker] {
                // On a thread of its own an escaping exception would end the whole program.
                try {
                    worker(true);
                } catch (const std::exception& e) {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    halted_ = true;
                    if (failure_.empty())
                        failure_ = std::string("the analysis stopped: ") + e.what();
                } catch (...) {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    halted_ = true;
                    if (failure_.empty())
                        failure_ = "the analysis stopped";
                }
            });
        } catch (const std::system_error&) {
            break; // the system has no more threads to give: the ones started do the work
        }
    }
    std::exception_ptr escaped;
    try {
        worker(false);
    } catch (...) {
        // Not thrown on before the other threads are done with the items they share.
        escaped = std::current_exception();
        halt();
    }
    for (std::thread& t : extra)
        t.join();
    if (escaped)
        std::rethrow_exception(escaped);
}

} // namespace tintara

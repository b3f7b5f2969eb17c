#pragma once
// The workers of tintara-batch: items numbered 0 up handed out in their order, one at a time, to
// a few threads (the calling thread one of them), until all are handed out or the pool is halted.
// The pictures of a run and the fields of a whole slide are both worked through one.
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace tintara {

class WorkerPool {
public:
    explicit WorkerPool(size_t items) : items_(items) {}
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The next item, or none once all are handed out or the pool is halted. gate, when given, is
    // asked under the pool's lock (so never by two workers at once) with the item about to be
    // handed out; false halts the pool, and that item is not handed out.
    std::optional<size_t> take(const std::function<bool(size_t)>& gate = {});

    // No item is handed out any more; those in hand are finished.
    void halt();
    bool halted() const;
    // How many items were handed out.
    size_t handedOut() const;

    // Runs worker on at most threads threads, and on no more than there are items (at least
    // one): the calling thread and threads - 1 of the pool's own, each told whether it is one of
    // the pool's own. Returns when every worker has returned. An exception escaping a worker
    // halts the pool; one from the calling thread is thrown on once the others are done, the
    // first from another thread is kept (failure()). Where the system has no more threads to
    // give, the ones started do the work.
    void run(unsigned threads, const std::function<void(bool ownThread)>& worker);

    // What ended a worker on a thread of its own ("" when none did).
    std::string failure() const;

private:
    const size_t items_;
    mutable std::mutex mutex_; // what follows
    size_t next_ = 0;
    bool halted_ = false;
    std::string failure_;
};

} // namespace tintara

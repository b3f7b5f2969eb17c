// The pool the pictures of a run and the fields of a slide are worked through: every item handed
// out once and in order, a halt or a refused item stops the handing out, and an exception on any
// thread stops the pool without ending the program.
#include "io/batch/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace tintara;

TEST(WorkerPool, HandsOutEveryItemOnceInOrderOnAsManyThreadsAsAsked)
{
    struct Case {
        size_t items;
        unsigned threads;
        size_t threadsUsed; // never more than the items, at least one
    };
    for (const Case c : {Case{10, 1, 1}, Case{10, 3, 3}, Case{2, 8, 2}, Case{0, 4, 1}, Case{7, 0, 1}}) {
        SCOPED_TRACE(std::to_string(c.items) + " items, " + std::to_string(c.threads) + " threads");
        WorkerPool pool(c.items);
        std::mutex m;
        std::vector<size_t> order, gated;
        std::vector<std::thread::id> workers;
        pool.run(c.threads, [&](bool) {
            {
                const std::lock_guard<std::mutex> lock(m);
                workers.push_back(std::this_thread::get_id());
            }
            while (const auto k = pool.take([&](size_t item) {
                       gated.push_back(item); // under the pool's lock
                       return true;
                   })) {
                const std::lock_guard<std::mutex> lock(m);
                order.push_back(*k);
            }
        });
        EXPECT_EQ(workers.size(), c.threadsUsed);
        std::vector<size_t> all(c.items);
        for (size_t k = 0; k < c.items; ++k)
            all[k] = k;
        EXPECT_EQ(gated, all); // asked in order, each once
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, all);
        EXPECT_EQ(pool.handedOut(), c.items);
        EXPECT_FALSE(pool.halted());
    }
}

TEST(WorkerPool, ARefusedItemOrAHaltStopsTheHandingOut)
{
    WorkerPool refused(10);
    std::vector<size_t> taken;
    refused.run(3, [&](bool) {
        while (const auto k = refused.take([](size_t item) { return item != 4; })) {
            static std::mutex m;
            const std::lock_guard<std::mutex> lock(m);
            taken.push_back(*k);
        }
    });
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(refused.handedOut(), 4u); // the refused item was not handed out
    EXPECT_TRUE(refused.halted());
    EXPECT_FALSE(refused.take());

    WorkerPool halted(10);
    std::atomic<int> count{0};
    halted.run(1, [&](bool) {
        while (const auto k = halted.take()) {
            ++count;
            if (*k == 2)
                halted.halt();
        }
    });
    EXPECT_EQ(count.load(), 3);
    EXPECT_EQ(halted.handedOut(), 3u);
}

TEST(WorkerPool, AnExceptionStopsThePoolAndIsGivenOn)
{
    // On a thread of the pool's own: kept, in words, and no item is handed out after it.
    WorkerPool own(1000);
    own.run(2, [&](bool ownThread) {
        if (ownThread) {
            // Once the calling thread holds its item, so that exactly one was handed out.
            while (own.handedOut() == 0)
                std::this_thread::yield();
            throw std::runtime_error("no memory left");
        }
        while (own.take())
            while (!own.halted())
                std::this_thread::yield();
    });
    EXPECT_EQ(own.failure(), "the analysis stopped: no memory left");
    EXPECT_TRUE(own.halted());
    EXPECT_EQ(own.handedOut(), 1u);

    // On the calling thread: thrown on, once the other threads are done.
    WorkerPool calling(50);
    std::atomic<int> ownDone{0};
    EXPECT_THROW(calling.run(3,
                             [&](bool ownThread) {
                                 if (!ownThread)
                                     throw std::logic_error("broken");
                                 while (calling.take())
                                     std::this_thread::yield();
                                 ++ownDone;
                             }),
                 std::logic_error);
    EXPECT_EQ(ownDone.load(), 2);
    EXPECT_EQ(calling.failure(), "");
}

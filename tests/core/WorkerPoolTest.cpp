#include "model/core/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qv {
namespace {

TEST(WorkerPool, HasAtLeastTwoThreadsByDefault) {
    EXPECT_GE(WorkerPool::defaultThreadCount(), 2u);
}

// A chain of continuations far longer than the pool has threads: each job submits the
// next and returns, so two threads carry any length of chain.
TEST(WorkerPool, ContinuationChainsNeverNeedMoreThreads) {
    WorkerPool pool(2);
    std::mutex mutex;
    std::condition_variable done;
    int finished = 0;
    std::atomic<int> steps{0};
    std::function<void(int)> step = [&](int left) {
        ++steps;
        if (left > 0) {
            pool.submit([&, left] { step(left - 1); });
            return;
        }
        std::lock_guard lock(mutex);
        ++finished;
        done.notify_all();
    };
    for (int chain = 0; chain < 8; ++chain)
        pool.submit([&] { step(5000); });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return finished == 8; });
    EXPECT_EQ(steps.load(), 8 * 5001);
}

// Both threads of a pool busy with blocked jobs, a third job waiting: stand-ins come only
// for threads whose work was cancelled, and they end once the blocked threads are back.
TEST(WorkerPool, OnlyThreadsStuckInCancelledWorkAreStoodInForUntilTheyAreBack) {
    for (bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "still wanted");
        WorkerPool pool(2);
        CancellationToken owner;
        std::mutex mutex;
        std::condition_variable changed;
        int blocked = 0;
        bool released = false;
        std::atomic<bool> waitingJobRan{false};
        for (int i = 0; i < 2; ++i) {
            pool.submit(
                [&] {
                    std::unique_lock lock(mutex);
                    ++blocked;
                    changed.notify_all();
                    changed.wait(lock, [&] { return released; });
                },
                &owner);
        }
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return blocked == 2; });
        }
        if (cancelled)
            owner.cancel();
        pool.submit([&] { waitingJobRan = true; });
        // Long enough for a stand-in to come, should one come.
        const int tries = cancelled ? 500 : 50;
        for (int i = 0; i < tries && !waitingJobRan; ++i) {
            pool.replaceStuckThreads();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(waitingJobRan.load(), cancelled);
        EXPECT_EQ(pool.threadCount(), cancelled ? 4u : 2u);

        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
        for (int i = 0; i < 500 && (pool.threadCount() > 2 || !waitingJobRan); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(waitingJobRan.load());
        EXPECT_EQ(pool.threadCount(), 2u) << "stand-ins end when they are not needed";
    }
}

TEST(WorkerPool, QueuedJobsStillRunWhenThePoolGoes) {
    std::atomic<int> ran{0};
    {
        WorkerPool pool(1);
        for (int i = 0; i < 1000; ++i)
            pool.submit([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 1000);
}

} // namespace
} // namespace qv

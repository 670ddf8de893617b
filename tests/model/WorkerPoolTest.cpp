#include "model/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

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

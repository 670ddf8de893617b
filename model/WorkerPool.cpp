#include "model/WorkerPool.h"

#include <algorithm>

namespace qv {

WorkerPool::WorkerPool(size_t threadCount) {
    threadCount = std::max<size_t>(threadCount, 1);
    threads_.reserve(threadCount);
    for (size_t i = 0; i < threadCount; ++i)
        threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

WorkerPool& WorkerPool::shared() {
    // Never destroyed: a scan still running while the process exits (the user quit
    // mid-scan) must not find its pool gone; the threads end with the process.
    static WorkerPool* pool = new WorkerPool(defaultThreadCount());
    return *pool;
}

size_t WorkerPool::defaultThreadCount() {
    return std::max<size_t>(std::thread::hardware_concurrency(), 2);
}

void WorkerPool::submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                return; // stopping, and nothing left to run
            job = std::move(jobs_.back());
            jobs_.pop_back();
        }
        job();
    }
}

} // namespace qv

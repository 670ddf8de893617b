#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

// A fixed set of plain threads that run submitted jobs. Jobs never wait for other jobs:
// work that depends on other work is written as a continuation that the last finishing
// piece submits, so the pool cannot run out of threads however deep the work nests.
//
// Jobs run newest first. For a tree walk this keeps the work depth-first, so few folders
// are half-done at any time and their temporaries stay few.
class WorkerPool {
public:
    using Job = std::function<void()>;

    // Starts `threadCount` threads (at least 1).
    explicit WorkerPool(size_t threadCount);
    // Runs the jobs still queued, then joins the threads.
    ~WorkerPool();

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The process-wide pool, started on first use with defaultThreadCount() threads and
    // kept until the process ends.
    static WorkerPool& shared();
    // The number of active processors, at least 2.
    static size_t defaultThreadCount();

    size_t threadCount() const { return threads_.size(); }

    // Queues a job. A job must not throw and must not block waiting for other jobs.
    void submit(Job job);

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Job> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace qv

#pragma once

#include "model/core/Cancellation.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qv {

// A set of plain threads that run submitted jobs. Jobs never wait for other jobs: work
// that depends on other work is written as a continuation that the last finishing piece
// submits, so the pool cannot run out of threads however deep the work nests.
//
// Jobs run newest first. For a tree walk this keeps the work depth-first, so few folders
// are half-done at any time and their temporaries stay few.
//
// A job can still block where nothing can reach it: a scan whose share stopped answering
// leaves its threads stuck in the kernel, and cancelling the scan does not bring them
// back. Jobs are therefore submitted with the token of the work they belong to, and
// replaceStuckThreads() starts a thread for each one that is busy with cancelled work
// while other jobs wait, up to a cap. Threads beyond the pool's size end once there is
// nothing left for them.
class WorkerPool {
public:
    using Job = std::function<void()>;

    // Starts `threadCount` threads (at least 1); at most `maxExtraThreads` more are started
    // to stand in for threads stuck in cancelled work.
    explicit WorkerPool(size_t threadCount, size_t maxExtraThreads = kDefaultMaxExtraThreads);
    // Runs the jobs still queued, then joins the threads.
    ~WorkerPool();

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    static constexpr size_t kDefaultMaxExtraThreads = 64;

    // The process-wide pool, started on first use with defaultThreadCount() threads and
    // kept until the process ends.
    static WorkerPool& shared();
    // Two threads for each active processor. A scan's jobs spend most of their time in
    // the kernel, and on a cold cache most of that waiting for the disk: more threads than
    // processors keep more requests in flight while each waits, and cost no processor
    // time when nothing waits. (Three did no better cold, and every thread keeps a little
    // memory of its own between scans.)
    static constexpr size_t kThreadsPerProcessor = 2;
    static size_t defaultThreadCount();

    // The threads running now, stand-ins included.
    size_t threadCount() const;

    // Queues a job. A job must not throw and must not block waiting for other jobs.
    // `owner`, when given, is the token of the work the job belongs to; it must stay alive
    // until the job has started.
    void submit(Job job, const CancellationToken* owner = nullptr);

    // While jobs wait and no thread is free, starts a thread for every thread that is
    // busy with a job whose owner was cancelled (within the cap). Cheap; those waiting for
    // their work call it now and then.
    void replaceStuckThreads();

private:
    struct Queued {
        Job job;
        const CancellationToken* owner;
    };
    struct Worker {
        std::thread thread;
        bool busy = false;
        // The token of the running job, copied when the thread moves to other work, so it
        // can be read after that work's owner is gone.
        std::optional<CancellationToken> owner;
    };
    using WorkerList = std::list<Worker>;

    void work(WorkerList::iterator self);
    // The callers hold the lock.
    void startThread();
    size_t stuckCount() const;
    size_t healthyCount() const { return workers_.size() - stuckCount(); }

    const size_t baseCount_;
    const size_t maxCount_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable exited_;
    std::vector<Queued> jobs_;
    size_t idle_ = 0;
    bool stopping_ = false;
    WorkerList workers_;
    // Threads that ended and are still to be joined.
    std::vector<std::thread> ended_;
};

} // namespace qv

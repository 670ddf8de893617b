#include "model/core/WorkerPool.h"

#include <algorithm>
#include <iterator>

namespace qv {

WorkerPool::WorkerPool(size_t threadCount, size_t maxExtraThreads)
    : baseCount_(std::max<size_t>(threadCount, 1)), maxCount_(baseCount_ + maxExtraThreads) {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < baseCount_; ++i)
        startThread();
}

WorkerPool::~WorkerPool() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    exited_.wait(lock, [this] { return workers_.empty(); });
    std::vector<std::thread> ended = std::move(ended_);
    lock.unlock();
    for (std::thread& t : ended)
        t.join();
}

WorkerPool& WorkerPool::shared() {
    // Never destroyed: a scan still running while the process exits (the user quit
    // mid-scan) must not find its pool gone; the threads end with the process.
    static WorkerPool* pool = new WorkerPool(defaultThreadCount());
    return *pool;
}

size_t WorkerPool::defaultThreadCount() {
    return kThreadsPerProcessor * std::max<size_t>(std::thread::hardware_concurrency(), 1);
}

size_t WorkerPool::threadCount() const {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

void WorkerPool::submit(Job job, const CancellationToken* owner) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({std::move(job), owner});
    }
    wake_.notify_one();
}

void WorkerPool::replaceStuckThreads() {
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(mutex_);
        ended.swap(ended_);
        if (!stopping_ && !jobs_.empty() && idle_ == 0) {
            for (size_t healthy = healthyCount(); healthy < baseCount_ && workers_.size() < maxCount_;
                 ++healthy) {
                try {
                    startThread();
                } catch (...) {
                    break; // no thread to be had now; the next call tries again
                }
            }
        }
    }
    for (std::thread& t : ended)
        t.join();
}

void WorkerPool::startThread() {
    workers_.emplace_back();
    const WorkerList::iterator self = std::prev(workers_.end());
    try {
        // The new thread waits for the lock the caller holds, so its record is complete
        // before it looks at it.
        self->thread = std::thread([this, self] { work(self); });
    } catch (...) {
        workers_.erase(self);
        throw;
    }
}

size_t WorkerPool::stuckCount() const {
    return size_t(std::count_if(workers_.begin(), workers_.end(),
                                [](const Worker& w) { return w.busy && w.owner && w.owner->isCancelled(); }));
}

void WorkerPool::work(WorkerList::iterator self) {
    std::unique_lock lock(mutex_);
    for (;;) {
        self->busy = false;
        bool surplus = false;
        while (jobs_.empty() && !stopping_) {
            // A stand-in for a stuck thread ends once the pool has its full number of
            // threads that are not stuck without it.
            if (workers_.size() > baseCount_ && healthyCount() > baseCount_) {
                surplus = true;
                break;
            }
            ++idle_;
            wake_.wait(lock);
            --idle_;
        }
        if (surplus || jobs_.empty())
            break; // stopping, and nothing left to run
        Queued next = std::move(jobs_.back());
        jobs_.pop_back();
        self->busy = true;
        if (!next.owner)
            self->owner.reset();
        else if (!self->owner || !self->owner->sameAs(*next.owner))
            self->owner = *next.owner;
        lock.unlock();
        next.job();
        // What the job held goes before the lock is taken again.
        next.job = nullptr;
        lock.lock();
    }
    ended_.push_back(std::move(self->thread));
    workers_.erase(self);
    exited_.notify_all();
}

} // namespace qv

#include "model/BackgroundTreeWalk.h"

#include "model/core/TreeLock.h"
#include "model/core/WorkerPool.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <thread>

namespace qv {

struct BackgroundTreeWalk::Job {
    Walk walk;
    std::function<void()> done;
    std::atomic<bool> cancelled{false};
    // Read and written on the GUI thread only: the object the result goes to, none once it
    // dropped the job.
    BackgroundTreeWalk* owner = nullptr;
};

// The count of visited nodes at which to look again: a stride on, or just past the budget.
size_t BackgroundTreeWalk::Control::nextCheckAfter(size_t visited, size_t budget) {
    return std::min(visited + kStride, budget < SIZE_MAX ? budget + 1 : SIZE_MAX);
}

bool BackgroundTreeWalk::Control::check() {
    nextCheck_ = nextCheckAfter(visited_, budget_);
    if (cancelled_ && cancelled_->load(std::memory_order_relaxed))
        return false;
    if (read_ && !read_->yieldToChanges())
        return false;
    return visited_ <= budget_;
}

BackgroundTreeWalk::BackgroundTreeWalk() = default;

BackgroundTreeWalk::~BackgroundTreeWalk() {
    cancel();
}

bool BackgroundTreeWalk::runHere(const Walk& walk, size_t budget) {
    Control control;
    control.budget_ = budget;
    control.nextCheck_ = Control::nextCheckAfter(0, budget);
    return walk(control);
}

void BackgroundTreeWalk::start(Walk walk, std::function<void()> done) {
    cancel();
    auto job = std::make_shared<Job>();
    job->walk = std::move(walk);
    job->done = std::move(done);
    job->owner = this;
    job_ = job;
    WorkerPool::shared().submit([job] { run(job); });
}

void BackgroundTreeWalk::cancel() {
    if (!job_)
        return;
    job_->cancelled.store(true, std::memory_order_relaxed);
    job_->owner = nullptr;
    job_.reset();
}

void BackgroundTreeWalk::run(const std::shared_ptr<Job>& job) {
    bool finished = false;
    for (int attempt = 0; !finished; ++attempt) {
        if (attempt > 1) {
            // Overtaken again and again: the tree is changing item by item (a long cleanup).
            // Waiting a little between tries lets the changes settle instead of walking the
            // whole tree after each one.
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * std::min(attempt, 20)));
        }
        if (job->cancelled.load(std::memory_order_relaxed))
            break;
        TreeRead read;
        Control control;
        control.read_ = &read;
        control.cancelled_ = &job->cancelled;
        finished = job->walk(control) && read.isCurrent();
    }
    // The walk's hold on its tree goes here, off the GUI thread: it may be the last one.
    job->walk = nullptr;
    if (!finished)
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [job] {
                BackgroundTreeWalk* owner = job->owner;
                if (!owner || owner->job_ != job)
                    return;
                owner->job_.reset();
                job->owner = nullptr;
                std::function<void()> done = std::move(job->done);
                done();
            },
            Qt::QueuedConnection);
}

} // namespace qv

#include "model/core/TreeLock.h"

#include <atomic>
#include <shared_mutex>

namespace qv {

namespace {

std::shared_mutex gTreeMutex;
std::atomic<uint64_t> gChangeCount{0};
// Changes waiting for the lock or holding it. Walks do not take the lock while this is not
// zero: the system's lock lets new readers in ahead of a waiting writer, and walks that keep
// coming back would hold a change off for as long as they run.
std::atomic<uint32_t> gChangesWaiting{0};
thread_local int tChangeDepth = 0;

void takeShared() {
    for (uint32_t waiting = gChangesWaiting.load(std::memory_order_acquire); waiting != 0;
         waiting = gChangesWaiting.load(std::memory_order_acquire))
        gChangesWaiting.wait(waiting, std::memory_order_acquire);
    gTreeMutex.lock_shared();
}

} // namespace

TreeChange::TreeChange() {
    if (tChangeDepth++ > 0)
        return;
    gChangesWaiting.fetch_add(1, std::memory_order_acq_rel);
    gTreeMutex.lock();
}

TreeChange::~TreeChange() {
    if (--tChangeDepth > 0)
        return;
    gChangeCount.fetch_add(1, std::memory_order_acq_rel);
    gTreeMutex.unlock();
    if (gChangesWaiting.fetch_sub(1, std::memory_order_acq_rel) == 1)
        gChangesWaiting.notify_all();
}

TreeRead::TreeRead() {
    takeShared();
    startCount_ = gChangeCount.load(std::memory_order_acquire);
}

TreeRead::~TreeRead() {
    gTreeMutex.unlock_shared();
}

bool TreeRead::yieldToChanges() {
    if (gChangesWaiting.load(std::memory_order_acquire) != 0) {
        gTreeMutex.unlock_shared();
        takeShared();
    }
    return isCurrent();
}

bool TreeRead::isCurrent() const {
    return gChangeCount.load(std::memory_order_acquire) == startCount_;
}

uint64_t treeChangeCount() {
    return gChangeCount.load(std::memory_order_acquire);
}

} // namespace qv

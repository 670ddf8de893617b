/*
 * Runs a fixed list of file operations on a worker thread and hands the results to an owner on
 * another thread. start() launches run(), which performs each item, reads back what was asked for
 * and posts an outcome into waiting_; take() empties waiting_ from the owner's side. The mutex
 * guards waiting_ and wakePending_, while progress and the cancel request travel through atomics.
 */
#include "model/core/FileBatch.h"

#include "model/core/Saturating.h"

#include <algorithm>

namespace qv {

FileBatch::FileBatch(Kind kind, std::vector<Item> items, FileOperations& operations, Wake wake,
                     std::vector<std::string> capacityPaths)
    : kind_(kind), items_(std::move(items)), operations_(operations), wake_(std::move(wake)),
      capacityPaths_(std::move(capacityPaths)) {
    for (const Item& item : items_)
        totalBytes_ = satAdd(totalBytes_, std::max<int64_t>(item.bytes, 0));
}

FileBatch::~FileBatch() {
    // Both signals must come before the wait: the first stops the items, the second ends
    // read-backs and skips the capacity reads. Joining last keeps the members alive while run()
    // uses them.
    cancel();
    abandoned_.cancel();
    wait();
}

void FileBatch::start() {
    thread_ = std::thread(&FileBatch::run, this);
}

void FileBatch::cancel() {
    cancelRequested_.store(true, std::memory_order_relaxed);
}

void FileBatch::wait() {
    if (thread_.joinable())
        thread_.join();
}

FileBatch::Progress FileBatch::progress() const {
    return {itemsDone_.load(std::memory_order_relaxed),
            satAdd(bytesOfItemsDone_.load(std::memory_order_relaxed),
                   bytesOfCurrentItem_.load(std::memory_order_relaxed))};
}

FileBatch::Taken FileBatch::take() {
    std::lock_guard lock(mutex_);
    Taken taken = std::move(waiting_);
    // Moving copies the plain `finished` flag, so without this reset a later take would report the
    // end again.
    waiting_ = {};
    wakePending_ = false;
    return taken;
}

FileOperationResult FileBatch::perform(const Item& item, const FileOperationControl& control) {
    switch (kind_) {
    case Kind::trash:
        return operations_.moveToTrash(item.path, control);
    case Kind::move:
        return operations_.moveItem(item.path, item.destination, control);
    case Kind::copy:
        return operations_.copyItem(item.path, item.destination, control);
    // Eviction gets no control, so a cancel during it takes effect only before the next item.
    case Kind::evict:
        return operations_.evictItem(item.path);
    }
    return FileOperationResult::failure("Unknown operation.");
}

FileBatch::ReadBack FileBatch::readBack(const std::string& path, int copies) const {
    ReadBack back;
    ItemReader::Result read = ItemReader::read(path, abandoned_);
    back.state = read.state;
    if (read.state != ItemReader::State::read)
        return back;
    back.copies.reserve(size_t(copies));
    // Starts at 1 because the node just read serves as the last copy: for 3 copies, two are
    // duplicated and the original is moved in.
    for (int i = 1; i < copies; ++i)
        back.copies.push_back(ItemReader::copy(*read.node));
    back.copies.push_back(std::move(read.node));
    return back;
}

void FileBatch::post(Outcome outcome) {
    bool wakeNow = false;
    {
        std::lock_guard lock(mutex_);
        waiting_.outcomes.push_back(std::move(outcome));
        // If three outcomes arrive before a take, only the first finds the flag false and wakes
        // the owner.
        wakeNow = !std::exchange(wakePending_, true);
    }
    // Called after the lock is released, so a callback may call take() directly without
    // deadlocking.
    if (wakeNow && wake_)
        wake_();
}

void FileBatch::run() {
    for (size_t index = 0; index < items_.size(); ++index) {
        if (isCancelRequested())
            break;
        const Item& item = items_[index];
        const int64_t itemBytes = std::max<int64_t>(item.bytes, 0);
        bytesOfCurrentItem_.store(0, std::memory_order_relaxed);
        FileOperationControl control;
        control.cancelRequested = &cancelRequested_;
        control.scanRoot = item.scanRoot;
        control.progressed = [this, itemBytes](int64_t bytesDone, int64_t) {
            // An item of 100 bytes that reports 130 counts as 100.
            bytesOfCurrentItem_.store(std::clamp<int64_t>(bytesDone, 0, itemBytes),
                                      std::memory_order_relaxed);
        };

        Outcome outcome;
        outcome.index = index;
        // An exception leaving the thread would end the process; here it becomes this item's
        // failure and the loop goes on.
        try {
            outcome.result = perform(item, control);
        } catch (const std::exception& e) {
            outcome.result = FileOperationResult::failure(e.what());
        } catch (...) {
            outcome.result = FileOperationResult::failure("Unknown error.");
        }
        const FileOperationResult::Outcome answer = outcome.result.outcome;
        const bool placed = answer == FileOperationResult::Outcome::succeeded ||
                            answer == FileOperationResult::Outcome::partlyDone;
        if (placed && item.landingTrees > 0 && (kind_ == Kind::move || kind_ == Kind::copy))
            outcome.landed = readBack(item.destination, item.landingTrees);
        if (answer == FileOperationResult::Outcome::partlyDone && item.sourceTrees > 0)
            outcome.remainder = readBack(item.path, item.sourceTrees);

        // Cleared before the item joins the done ones, so a reader in between sees too
        // little rather than the item twice.
        bytesOfCurrentItem_.store(0, std::memory_order_relaxed);
        // Failed items add their full size too.
        bytesOfItemsDone_.fetch_add(itemBytes, std::memory_order_relaxed);
        itemsDone_.fetch_add(1, std::memory_order_relaxed);
        post(std::move(outcome));
    }

    std::vector<std::pair<std::string, std::optional<VolumeCapacity>>> capacities;
    // A plain cancel still reads the capacities, since items done earlier may have changed them.
    if (!abandoned_.isCancelled())
        for (const std::string& path : capacityPaths_)
            capacities.emplace_back(path, volumeCapacity(path));
    bool wakeNow = false;
    {
        std::lock_guard lock(mutex_);
        // Set under the same lock as the capacities, so whoever sees `finished` has them too.
        waiting_.finished = true;
        waiting_.capacities = std::move(capacities);
        wakeNow = !std::exchange(wakePending_, true);
    }
    if (wakeNow && wake_)
        wake_();
}

} // namespace qv

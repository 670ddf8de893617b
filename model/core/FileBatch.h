#pragma once

#include "model/core/Cancellation.h"
#include "model/core/FileNode.h"
#include "model/core/ItemReader.h"
#include "platform/FileOperations.h"
#include "platform/VolumeCapacity.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qv {

// One cleanup operation's file work (a move to the Trash, a move, a copy or an eviction of
// several items), done on a thread of its own, one item after another, so that the window
// keeps answering however long a cross-device move takes. The worker knows nothing of the
// trees: it is given plain paths and hands back, item by item, what happened and, where
// asked, the item as it now stands on disk, read into fresh nodes that the GUI thread grafts
// into its trees. It never touches a node of a tree the window shows.
//
// Outcomes are collected under a lock and taken by the owner; the worker calls `wake` when
// the first of them is waiting after a take (or the batch ended), so a burst of quick items
// costs the owner one wake-up, however many finished meanwhile.
class FileBatch {
public:
    enum class Kind { trash, move, copy, evict };

    struct Item {
        std::string path;
        // Move and copy: the full new path.
        std::string destination;
        // The root of the scan the item came from (see FileOperationControl::scanRoot).
        std::string scanRoot;
        // What the progress counts for the item: its logical size.
        int64_t bytes = 0;
        // Move and copy: how many of the window's trees hold the destination's folder; the
        // item is read back from its new place once for each, so each can take it in.
        int landingTrees = 0;
        // Move: how many trees hold the item; after a move that was only partly done, what
        // is left of it is read back once for each.
        int sourceTrees = 0;
    };

    // The item read back from disk: fresh nodes, one tree per tree that asked for it.
    struct ReadBack {
        ItemReader::State state = ItemReader::State::unreadable;
        std::vector<FileNodePtr> copies;
    };

    struct Outcome {
        size_t index = 0;
        FileOperationResult result;
        // After a move or copy that put the item in place: the item at its destination.
        std::optional<ReadBack> landed;
        // After a move that was only partly done: what is left at the item's own place.
        std::optional<ReadBack> remainder;
    };

    struct Progress {
        // Items the file layer has answered for.
        size_t itemsDone = 0;
        // The bytes of the items answered for, and what the item in the works reported.
        int64_t bytesDone = 0;
    };

    // What the owner takes: the outcomes since the last take, in item order, and once the
    // worker is through, `finished` with the capacities read afresh at the end.
    struct Taken {
        std::vector<Outcome> outcomes;
        bool finished = false;
        std::vector<std::pair<std::string, std::optional<VolumeCapacity>>> capacities;
    };

    using Wake = std::function<void()>;

    // `operations` must outlive the batch. `capacityPaths` are the volumes whose figures are
    // read again once every item is done (a move off a volume gives it space back).
    FileBatch(Kind kind, std::vector<Item> items, FileOperations& operations, Wake wake,
              std::vector<std::string> capacityPaths = {});
    // Asks the worker to stop and waits until it has: the item in the works is finished or
    // put back by the file layer first.
    ~FileBatch();

    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // Starts the worker; throws std::system_error when no thread can be had.
    void start();
    // Stops before the next item and, through the file layer's control, inside the current
    // one at its next safe point. Any thread.
    void cancel();
    bool isCancelRequested() const { return cancelRequested_.load(std::memory_order_relaxed); }

    Kind kind() const { return kind_; }
    const std::vector<Item>& items() const { return items_; }
    int64_t totalBytes() const { return totalBytes_; }
    Progress progress() const;

    Taken take();
    // Blocks until the worker is through (tests and quitting).
    void wait();

private:
    void run();
    FileOperationResult perform(const Item& item, const FileOperationControl& control);
    ReadBack readBack(const std::string& path, int copies) const;
    void post(Outcome outcome);

    const Kind kind_;
    const std::vector<Item> items_;
    FileOperations& operations_;
    const Wake wake_;
    const std::vector<std::string> capacityPaths_;
    int64_t totalBytes_ = 0;

    std::atomic<bool> cancelRequested_{false};
    // Ends the read-backs too, which a Cancel lets finish (the item is already in place).
    CancellationToken abandoned_;

    std::atomic<size_t> itemsDone_{0};
    std::atomic<int64_t> bytesOfItemsDone_{0};
    std::atomic<int64_t> bytesOfCurrentItem_{0};

    mutable std::mutex mutex_;
    Taken waiting_;
    bool wakePending_ = false;

    std::thread thread_;
};

} // namespace qv

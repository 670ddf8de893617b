#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace qv {

// The outcome of one file operation on one item. `message` says, in words a user can
// read, why it failed; it is empty on success. It is one sentence that leaves the item's
// name out ("Couldn't move it to the Trash: Permission denied."), for the window shows it
// after the name.
struct FileOperationResult {
    enum class Outcome {
        succeeded, // the item is wholly at its new place (or in the Trash, or copied)
        failed,    // nothing changed: the item is wholly where it was
        cancelled, // stopped on request before it was done; the item is wholly where it was
        // A move to another file system copied the item but left part of the original in
        // place (it changed meanwhile, or could not be removed): the item is at its new
        // place and the original no longer matches what was scanned.
        partlyDone,
    };

    Outcome outcome = Outcome::failed;
    std::string message;

    bool succeeded() const { return outcome == Outcome::succeeded; }

    static FileOperationResult success() { return {Outcome::succeeded, {}}; }
    static FileOperationResult failure(std::string message) { return {Outcome::failed, std::move(message)}; }
    static FileOperationResult cancelled(std::string message) {
        return {Outcome::cancelled, std::move(message)};
    }
    static FileOperationResult partlyDone(std::string message) {
        return {Outcome::partlyDone, std::move(message)};
    }
};

// How the window follows one item's operation and asks it to stop. The operation reports
// and polls from the thread it runs on, between files and between blocks of a large file.
struct FileOperationControl {
    // Bytes copied and entries done so far of this item; empty when nobody listens. Called
    // on the operation's thread, after every few entries and every few MiB of a large file,
    // and once at the end; a rename or a move to the Trash is one entry of no bytes.
    std::function<void(int64_t bytesDone, int64_t entriesDone)> progressed;
    // Set by the window's Cancel: the operation stops at its next safe point and leaves the
    // item wholly where it was. A move to another file system that has begun to remove the
    // original (its copy made and flushed) is past that point and finishes.
    const std::atomic<bool>* cancelRequested = nullptr;
    // The root of the scan the item was found in; empty when the path is to be taken as it
    // is. Below it the path is resolved without following links, so that an operation acts
    // only on the item that was scanned, never on what a folder swapped for a link leads to.
    std::string scanRoot;

    bool isCancelled() const { return cancelRequested && cancelRequested->load(std::memory_order_relaxed); }
    void report(int64_t bytesDone, int64_t entriesDone) const {
        if (progressed)
            progressed(bytesDone, entriesDone);
    }
};

// The file-changing calls of the cleanup operations, one item at a time. Paths are
// absolute and raw bytes. The window goes through this interface so that tests can
// put a fake layer in its place. The calls may run on a thread other than the GUI thread,
// one at a time.
class FileOperations {
public:
    virtual ~FileOperations() = default;

    // Moves the item to the user's Trash (or the Trash of the volume that holds it).
    // Never deletes anything when that is not possible.
    virtual FileOperationResult moveToTrash(const std::string& path, const FileOperationControl& control) = 0;
    // Moves the item to `destination`, the full new path (chosen folder plus the item's
    // name). Never replaces or merges with an item already there.
    virtual FileOperationResult moveItem(const std::string& path, const std::string& destination,
                                         const FileOperationControl& control) = 0;
    // Copies the item, and a folder's whole content, to `destination`. Never replaces or
    // merges with an item already there.
    virtual FileOperationResult copyItem(const std::string& path, const std::string& destination,
                                         const FileOperationControl& control) = 0;
    // Removes the local copy of a downloaded cloud item, keeping the cloud copy.
    virtual FileOperationResult evictItem(const std::string& path) = 0;
    // Whether this system keeps files in the cloud at all: without, there is nothing
    // evictItem could ever do, and the window offers no Remove Download.
    virtual bool supportsEviction() const { return true; }
};

// The layer over this system's file system.
std::unique_ptr<FileOperations> makeSystemFileOperations();

} // namespace qv

#pragma once

#include <memory>
#include <string>
#include <utility>

namespace qv {

// The outcome of one file operation on one item. `message` says, in words a user can
// read, why it failed; it is empty on success. It is one sentence that leaves the item's
// name out ("Couldn't move it to the Trash: Permission denied."), for the window shows it
// after the name.
struct FileOperationResult {
    bool succeeded = false;
    std::string message;

    static FileOperationResult success() { return {true, {}}; }
    static FileOperationResult failure(std::string message) { return {false, std::move(message)}; }
};

// The file-changing calls of the cleanup operations, one item at a time. Paths are
// absolute and raw bytes. The window goes through this interface so that tests can
// put a fake layer in its place.
class FileOperations {
public:
    virtual ~FileOperations() = default;

    // Moves the item to the user's Trash (or the Trash of the volume that holds it).
    // Never deletes anything when that is not possible.
    virtual FileOperationResult moveToTrash(const std::string& path) = 0;
    // Moves the item to `destination`, the full new path (chosen folder plus the item's
    // name). Never replaces or merges with an item already there.
    virtual FileOperationResult moveItem(const std::string& path, const std::string& destination) = 0;
    // Copies the item, and a folder's whole content, to `destination`. Never replaces or
    // merges with an item already there.
    virtual FileOperationResult copyItem(const std::string& path, const std::string& destination) = 0;
    // Removes the local copy of a downloaded cloud item, keeping the cloud copy.
    virtual FileOperationResult evictItem(const std::string& path) = 0;
};

// The layer over this system's file system.
std::unique_ptr<FileOperations> makeSystemFileOperations();

} // namespace qv

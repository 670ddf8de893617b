#pragma once

#include "platform/FileCopier.h"
#include "platform/FileOperations.h"

#include <functional>
#include <string>

namespace qv {

// Moves an item without ever replacing anything at the destination. On one file system that
// is renameat2 with RENAME_NOREPLACE; a file system that can't do that fails the item, since
// a plain rename would replace what is there.
//
// Across file systems the item is first checked to be removable as a whole (every folder
// writable, no entry marked immutable or append-only, no volume mounted inside it, no route
// from the item to the destination), then copied, each file compared with its original as
// it is copied, and the copy flushed to its device. Only then the original is removed, and
// of it only what was copied, each entry only while it is still the entry that was copied:
// anything added or changed meanwhile stays, and the result says so.
class FileMover {
public:
    // renameat2's signature; tests put failures in its place.
    using RenameCall = std::function<int(int, const char*, int, const char*, unsigned)>;

    struct Hooks {
        RenameCall rename;
        // Runs between the copy's comparison and flush and the removal of the original; tests
        // change the original there.
        std::function<void()> beforeRemovingOriginal;
    };

    FileMover();
    explicit FileMover(RenameCall rename) : FileMover(Hooks{std::move(rename), {}}) {}
    explicit FileMover(Hooks hooks);

    // Moves `path` to `destination`, the full new path (a folder that exists, then the new
    // name).
    FileOperationResult moveItem(const std::string& path, const std::string& destination,
                                 const FileOperationControl& control = {}) const;

private:
    Hooks hooks_;
    FileCopier copier_;
};

} // namespace qv

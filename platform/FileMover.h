#pragma once

#include "platform/FileOperations.h"

#include <functional>
#include <string>

namespace qv {

// Moves an item without ever replacing anything at the destination. On one file system that
// is renameat2 with RENAME_NOREPLACE; a file system that can't do that fails the item, since
// a plain rename would replace what is there. Across file systems the item is copied,
// compared with the original, flushed to its device, and only then the original is removed,
// without following links and without entering other volumes (an item with a volume mounted
// inside it is refused).
class FileMover {
public:
    // renameat2's signature; tests put failures in its place.
    using RenameCall = std::function<int(int, const char*, int, const char*, unsigned)>;

    FileMover();
    explicit FileMover(RenameCall rename) : rename_(std::move(rename)) {}

    // Moves `path` to `destination`, the full new path (a folder that exists, then the new
    // name).
    FileOperationResult moveItem(const std::string& path, const std::string& destination) const;

private:
    RenameCall rename_;
};

} // namespace qv

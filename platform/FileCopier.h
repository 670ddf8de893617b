#pragma once

#include "platform/FileOperations.h"
#include "platform/FileTreeWalker.h"

#include <optional>
#include <string>

namespace qv {

// Copies an item, and a folder with everything in it, without ever replacing or merging with
// anything at the destination: files are made with O_EXCL and folders with mkdir, so an
// existing name fails the item. Links stay links, pipes and devices are made anew (never
// opened, since reading a pipe would block), modes, owners where allowed, and times to the
// nanosecond are kept. A copy that fails halfway is removed again.
class FileCopier {
public:
    struct Options {
        // Fail on a folder of another file system inside the item instead of copying it.
        bool stayOnDevice = false;
        // Fail on a folder inside the item whose entries we may not remove, before copying
        // it: a move removes the original afterwards and should find that out first.
        bool requireRemovableSource = false;
    };

    FileCopier() = default;
    explicit FileCopier(Options options) : options_(options) {}

    // Copies `path` to `destination`, the full new path (a folder that exists, then the
    // new name).
    FileOperationResult copyItem(const std::string& path, const std::string& destination) const;

    // Copies the entry `name` of the folder `sourceFolderFd` to `destinationName` in
    // `destinationFolderFd`. On failure nothing of the copy is left behind.
    std::optional<TreeFailure> copy(int sourceFolderFd, const std::string& name, int destinationFolderFd,
                                    const std::string& destinationName) const;

private:
    Options options_;
};

} // namespace qv

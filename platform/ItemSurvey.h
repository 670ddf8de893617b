#pragma once

#include "platform/FileOperations.h"
#include "platform/FileTreeWalker.h"
#include "platform/ItemPath.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace qv {

// A walk over an item before anything of it is copied, so that an operation that can't be
// done is refused while nothing has changed yet. For a copy it finds a route back into the
// item: a folder of the item that is the destination folder or one above it, which a bind
// mount shows where no path comparison sees it. A move, which removes the original once it is
// copied, is refused too when any entry can't be taken away afterwards (a folder we may not
// write, an entry marked immutable or append-only, a sticky folder's entry of someone else)
// or a volume is mounted inside.
class ItemSurvey {
public:
    enum class Purpose { copy, move };

    ItemSurvey(Purpose purpose, const FileOperationControl& control,
               const std::vector<FileId>& destinationChain);

    // Walks the entry `name` of the folder `holderFd`: none when the operation may go on, a
    // failure saying why not (or that it was cancelled) otherwise. Whether the holding folder
    // lets the item go is the caller's to check.
    std::optional<TreeFailure> run(int holderFd, const std::string& name);

    // The entries met, the item's own included.
    uint64_t entries() const { return entries_; }

    // "immutable" or "append-only" when the flags of the entry `name` of `folderFd` forbid
    // taking it, and for a folder anything in it, out of its folder; an empty `name` asks
    // about `folderFd` itself. statx tells on most file systems; elsewhere the inode's flags
    // are asked for, of files and folders only, since opening a device or a pipe may do
    // something.
    static std::optional<std::string_view> lockOf(int folderFd, const char* name, mode_t type);

private:
    class Visitor;

    Purpose purpose_;
    const FileOperationControl& control_;
    const std::vector<FileId>& destinationChain_;
    uint64_t entries_ = 0;
};

} // namespace qv

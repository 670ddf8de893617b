#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qv {

// Why a walk over an item, or one of its steps, stopped.
struct TreeFailure {
    int error = 0;            // an errno; 0 when `reason` says it in words
    std::string reason;       // own words, used when not empty
    std::string relativePath; // where, from inside the walked item; empty for the item itself
    bool cancelled = false;   // not a failure: the walk was asked to stop

    static TreeFailure fromErrno(int error) { return {error, {}, {}}; }
    static TreeFailure because(std::string reason) { return {0, std::move(reason), {}}; }
    static TreeFailure cancel() { return {0, "Cancelled", {}, true}; }

    // "Permission denied", or "“photos/a.jpg”: Permission denied" for an entry inside, on one
    // line, with a long path cut in the middle.
    std::string text() const;
};

// Walks an item and, for a folder, everything in it, depth first, holding open only the
// folders on the way down. Links are never followed: every folder is opened with O_NOFOLLOW
// and checked to be the entry that was listed, so an entry swapped for a link while the walk
// runs is refused instead of leading out of the tree.
class FileTreeWalker {
public:
    struct Entry {
        int parentFd;              // the folder that holds the entry
        const char* name;          // its name there
        const struct stat& status; // the entry itself (lstat)
        int folderFd;              // a folder's own descriptor; -1 for everything else
        int depth;                 // 0 for the walked item
        const std::string& relativePath;
    };
    // None goes on; a failure stops the walk and is its result.
    using Step = std::optional<TreeFailure>;

    class Visitor {
    public:
        virtual ~Visitor() = default;
        // A folder, before its entries.
        virtual Step enterFolder(const Entry&) { return {}; }
        // The same folder, after its entries.
        virtual Step leaveFolder(const Entry&) { return {}; }
        // Every entry that is not a folder.
        virtual Step visitItem(const Entry&) { return {}; }
    };

    // When set, a folder of another file system inside the item fails the walk: a mount
    // point is not part of the item.
    bool stayOnDevice = false;

    Step walk(int parentFd, const std::string& name, Visitor& visitor) const;
};

// Raises this process's limit of open descriptors to what it is allowed. A walk holds
// one or two descriptors for each folder on its way down, and a desktop session starts
// programs with 1024 of them though it allows hundreds of thousands: a tree a few hundred
// folders deep would fail for no reason of its own. Qt's and GLib's event loops wait with
// poll, not select, so descriptors numbered past 1024 do them no harm.
void useTheDescriptorsAllowed();

// Adds the names in the folder open at `folderFd` (read access), without "." and "..", to
// `names`. Returns 0 or the errno of the failed read.
int readFolderNames(int folderFd, std::vector<std::string>& names);

// Removes an item and everything in it, without following links and without entering another
// file system. `makeWritable` first gives each folder's owner the rights to empty it: for a
// copy of our own that holds read-only folders.
std::optional<TreeFailure> removeTree(int parentFd, const std::string& name, bool makeWritable = false);

} // namespace qv

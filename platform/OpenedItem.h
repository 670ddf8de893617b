#pragma once

#include "platform/FileTreeWalker.h"
#include "platform/ItemPath.h"
#include "platform/UniqueFd.h"

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <variant>

namespace qv {

// Why an operation refuses an item that is no longer where the scan found it.
inline constexpr std::string_view kChangedSinceScan = "It changed since the scan; rescan to act on it";

// An item an operation is to act on: the folder that holds it, open, and the item as it is
// there now. Every later step goes through `folder` and `path.name`, so that it acts on this
// entry, not on whatever the path leads to a moment later.
// The message of a failed operation: "Couldn't copy it: Permission denied." for most, but
// just the request to rescan for an item that is not the one the scan found.
std::string failureMessage(std::string_view attempted, const TreeFailure& failure);

struct OpenedItem {
    ItemPath path;
    UniqueFd folder;      // O_PATH, enough for the *at calls
    struct stat item {};  // the item itself (lstat)
    std::string scanRoot; // as given to open(); empty for none
    // The folder's path below `scanRoot` ("a/b"; empty for the root itself), when there is
    // a scan root.
    std::string belowScanRoot;
    // The holding folder's path with every link resolved.
    std::string canonicalFolder;

    // Opens the item at `path`. With a `scanRoot`, the path is resolved below it without
    // following a link in any component: the root is opened the way the scan opened it (a
    // root that is a link to a folder leads to that folder), then each folder below with
    // O_NOFOLLOW, and the item is taken as the entry it is. A folder on the way that was
    // swapped for a link, or anything gone, refuses the item with kChangedSinceScan.
    static std::variant<OpenedItem, TreeFailure> open(const std::string& path, const std::string& scanRoot);
};

} // namespace qv

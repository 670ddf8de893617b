#pragma once

#include "platform/FileTreeWalker.h"
#include "platform/ItemPath.h"
#include "platform/UniqueFd.h"

#include <string>
#include <sys/stat.h>
#include <variant>
#include <vector>

namespace qv {

// The two ends of a move or copy, opened and checked: the item exists (below the scan root,
// when there is one, as OpenedItem resolves it), the folder that is to hold the new entry
// exists, and it is neither the item itself nor inside it (a copy of a folder into itself
// would never end).
struct ItemTransfer {
    ItemPath source;
    ItemPath destination;
    UniqueFd sourceFolder;      // O_PATH, enough for the *at calls
    UniqueFd destinationFolder; // O_PATH
    struct stat item {};        // the item itself (lstat)
    // The destination folder and every folder above it. A copy never enters one of them:
    // that would be a route back into the item, through a bind mount say, that no path
    // comparison sees.
    std::vector<FileId> destinationChain;

    static std::variant<ItemTransfer, TreeFailure>
    open(const std::string& path, const std::string& destination, const std::string& scanRoot = {});
};

// Why a destination can't take the item: it is inside it.
inline constexpr std::string_view kDestinationInside = "The destination is inside it";

} // namespace qv

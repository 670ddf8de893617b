#pragma once

#include "platform/FileTreeWalker.h"
#include "platform/ItemPath.h"
#include "platform/UniqueFd.h"

#include <string>
#include <sys/stat.h>
#include <variant>

namespace qv {

// The two ends of a move or copy, opened and checked: the item exists, the folder that is to
// hold the new entry exists, and it is neither the item itself nor inside it (a copy of a
// folder into itself would never end).
struct ItemTransfer {
    ItemPath source;
    ItemPath destination;
    UniqueFd sourceFolder;      // O_PATH, enough for the *at calls
    UniqueFd destinationFolder; // O_PATH
    struct stat item {};        // the item itself (lstat)

    static std::variant<ItemTransfer, TreeFailure> open(const std::string& path,
                                                        const std::string& destination);
};

} // namespace qv

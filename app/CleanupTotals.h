#pragma once

#include "model/FileNode.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv {

class CleanupListStore;

// The given nodes without those that lie inside another given node (and without repeats of
// one node), in the order given. A folder and a file inside it both on the cleanup list
// are one item to act on: the file goes with its folder, and its bytes are already part of
// the folder's.
std::vector<FileNodePtr> outermostNodes(std::span<const FileNodePtr> nodes);

// Whether `node` is one of `ancestors` or lies inside one of them (by identity, along the
// parent links).
bool liesInAny(const FileNode& node, const std::vector<const FileNode*>& sortedAncestors);

// The figures of the cleanup bar. Bytes are counted once however the listed items nest:
// each sum runs over the outermost items of its own kind.
struct CleanupTotals {
    size_t itemCount = 0;
    size_t trashableCount = 0;
    int64_t trashableAllocatedSize = 0;
    int64_t downloadedAllocatedSize = 0;
    int64_t totalLogicalSize = 0;

    static CleanupTotals of(const CleanupListStore& store);
};

} // namespace qv

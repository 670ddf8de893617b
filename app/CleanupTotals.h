#pragma once

#include "model/core/FileNode.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv {

class CleanupListStore;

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
    // The other measure of the same items, for the tool tips that name both.
    int64_t trashableLogicalSize = 0;
    int64_t totalAllocatedSize = 0;

    static CleanupTotals of(const CleanupListStore& store);
};

} // namespace qv

/*
 * Computes the cleanup list's counts and byte sums, and tests whether a node is, or lies inside,
 * one of a given set. Sums run over outermost nodes only and saturate instead of overflowing.
 */
#include "app/CleanupTotals.h"

#include "model/CleanupListStore.h"
#include "model/core/Saturating.h"

#include <algorithm>

namespace qv {

// Needs `sortedAncestors` in ascending pointer order, since the binary search relies on it. The
// node itself counts as a match; after that its parent chain is searched up to the root.
bool liesInAny(const FileNode& node, const std::vector<const FileNode*>& sortedAncestors) {
    if (std::binary_search(sortedAncestors.begin(), sortedAncestors.end(), &node))
        return true;
    for (FileNodePtr up = node.parent(); up; up = up->parent())
        if (std::binary_search(sortedAncestors.begin(), sortedAncestors.end(), up.get()))
            return true;
    return false;
}

namespace {

template <class Size> int64_t sumOver(const std::vector<FileNodePtr>& nodes, Size size) {
    int64_t sum = 0;
    for (const FileNodePtr& node : nodes)
        sum = satAdd(sum, size(*node));
    return sum;
}

} // namespace

CleanupTotals CleanupTotals::of(const CleanupListStore& store) {
    // Each list is reduced on its own, so a file is dropped only when a folder holding it is in
    // the same list.
    const std::vector<FileNodePtr> trashable = outermostNodes(store.trashableItems());
    const std::vector<FileNodePtr> downloaded = outermostNodes(store.downloadedItems());
    const std::vector<FileNodePtr> all = outermostNodes(store.items());
    CleanupTotals totals;
    // Counts listed items before the reduction, unlike `trashableCount`: a trashable folder listed
    // with one trashable file inside it gives 2 here and 1 there.
    totals.itemCount = store.items().size();
    totals.trashableCount = trashable.size();
    totals.trashableAllocatedSize = sumOver(trashable, [](const FileNode& n) { return n.allocatedSize(); });
    totals.downloadedAllocatedSize = sumOver(downloaded, [](const FileNode& n) { return n.allocatedSize(); });
    totals.totalLogicalSize = sumOver(all, [](const FileNode& n) { return n.logicalSize(); });
    totals.trashableLogicalSize = sumOver(trashable, [](const FileNode& n) { return n.logicalSize(); });
    totals.totalAllocatedSize = sumOver(all, [](const FileNode& n) { return n.allocatedSize(); });
    return totals;
}

} // namespace qv

/*
 * Works out what a map layout needs before it places segments: which children of the tree root
 * count as top-level, which position each has by size, and what a volume root shows.
 * LayoutFocus::resolve sets the tree root and the size cut first, and the position lookups read
 * both, so they need a resolved focus. A position comes from a linear scan for one child or from a
 * single pass over a sorted list for many. The two agree because both rank by size and then by
 * stored place.
 */
#include "map/QuorvaLayoutEngine.h"

#include "model/core/Saturating.h"

#include <algorithm>

namespace qv {

std::unordered_map<const FileNode*, int> topLevelIndexMap(std::span<const FileNodePtr> children) {
    std::unordered_map<const FileNode*, int> map;
    map.reserve(children.size());
    for (size_t i = 0; i < children.size(); ++i)
        map[children[i].get()] = int(i);
    return map;
}

LayoutFocus LayoutFocus::resolve(const FileNodePtr& focused, double threshold, bool countAtRoot) {
    LayoutFocus focus;
    if (!focused)
        return focus;
    focus.treeRoot = qv::treeRoot(focused);
    const FileNode& root = *focus.treeRoot;
    // The floor of 1 keeps the cut above zero for an empty tree when the threshold is positive.
    // With threshold 0.25 and a root of 1000 bytes the cut is 250: a child of 250 is top-level,
    // one of 249 is not.
    focus.topLevelCut = threshold * double(std::max<int64_t>(root.allocatedSize(), 1));

    focus.isRoot = focused == focus.treeRoot;
    if (!focus.isRoot || countAtRoot) {
        int count = 0;
        for (const FileNodePtr& child : root.children())
            if (focus.isTopLevel(*child))
                ++count;
        focus.topLevelCount = std::max(count, 1);
    }
    if (!focus.isRoot) {
        // The focused node's branch: its ancestor directly below the tree root.
        FileNodePtr branch = focused;
        // Climbs until the next parent is the tree root. A focused node directly below the root is
        // its own branch, and the loop body does not run.
        for (FileNodePtr up = branch->parent(); up && up != focus.treeRoot; up = up->parent())
            branch = up;
        focus.focusHueIndex = focus.topLevelPosition(*branch);
    }
    return focus;
}

bool LayoutFocus::isTopLevel(const FileNode& child) const {
    return !child.isHidden() && double(child.allocatedSize()) >= topLevelCut;
}

int LayoutFocus::topLevelPosition(const FileNode& child) const {
    if (!treeRoot || !isTopLevel(child))
        return 0;
    // Its place in the size order (largest first, equal sizes in stored order) among the
    // top-level entries, found without sorting the root's children.
    const auto children = treeRoot->children();
    size_t stored = children.size();
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].get() == &child)
            stored = i; // a node listed twice keeps its later place
    if (stored == children.size())
        return 0;
    const int64_t size = child.allocatedSize();
    int position = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        const FileNode& c = *children[i];
        if (&c == &child || !isTopLevel(c))
            continue;
        // With stored sizes 50, 80, 50 the last child gets position 2: the 80 is larger, and the
        // first 50 is equal but stored earlier.
        if (c.allocatedSize() > size || (c.allocatedSize() == size && i < stored))
            ++position;
    }
    return position;
}

std::vector<int> topLevelPositions(const LayoutFocus& focus,
                                   std::span<const FileNode* const> sortedRootChildren, int* topLevelCount) {
    std::vector<int> positions(sortedRootChildren.size(), 0);
    int next = 0;
    for (size_t k = 0; k < sortedRootChildren.size(); ++k)
        if (focus.isTopLevel(*sortedRootChildren[k]))
            positions[k] = next++;
    if (topLevelCount)
        *topLevelCount = std::max(next, 1);
    return positions;
}

void sortLargestFirst(std::vector<SizedChild>& children) {
    // std::sort is not stable, so the stored order has to be compared explicitly to keep equal
    // sizes in place.
    std::sort(children.begin(), children.end(), [](const SizedChild& a, const SizedChild& b) {
        return a.size != b.size ? a.size > b.size : a.order < b.order;
    });
}

std::vector<const FileNode*> nodesOf(const std::vector<SizedChild>& children) {
    std::vector<const FileNode*> nodes(children.size());
    for (size_t i = 0; i < children.size(); ++i)
        nodes[i] = children[i].node;
    return nodes;
}

VolumeEntries collectVolumeEntries(const FileNode& focused, const VolumeContext& context, bool groupHidden) {
    VolumeEntries entries;
    int64_t childSum = 0;
    ChildPartition parts = partitionChildren(
        focused, groupHidden,
        [&](const FileNode&, int64_t x) {
            // Runs for children that partitionChildren has not grouped as hidden; answering node
            // for each keeps even tiny ones as entries of their own.
            childSum = satAdd(childSum, x);
            return ChildPlace::node;
        },
        focused.childCount());
    sortLargestFirst(parts.nodes);
    entries.children = std::move(parts.nodes);
    entries.childSum = childSum;
    entries.nodeEntryCount = parts.nodeEntryCount;
    const SpaceAccounting& acc = context.accounting;
    entries.hidden = parts.hiddenSum >= 1 ? parts.hiddenSum : 0;
    entries.inaccessible = acc.inaccessibleSpace();
    entries.freeSpace =
        context.showFreeSpace && acc.volumeAvailableCapacity >= 1 ? acc.volumeAvailableCapacity : 0;
    return entries;
}

} // namespace qv

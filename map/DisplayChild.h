#pragma once

#include "model/core/FileNode.h"
#include "model/core/Saturating.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// Hidden children below this size may be grouped; at or above it they always stay
// separate, however small a share of their folder they are.
inline constexpr int64_t kHiddenItemsSizeLimit = 1073741824; // 1 GiB
// ... and only when below this share of the folder's allocated size.
inline constexpr double kHiddenItemsShareLimit = 0.02;

// Ids of a folder's two aggregates. Shifting the parent id left by 8 and complementing
// gives negative numbers for every id below 2^55, so they never meet a node id (node
// ids count up from 1) nor each other. Computed unsigned so no id overflows.
constexpr int64_t hiddenAggregateID(int64_t parentID) {
    return int64_t(~(uint64_t(parentID) << 8));
}
constexpr int64_t smallerObjectsAggregateID(int64_t parentID) {
    return int64_t(~((uint64_t(parentID) << 8) | 1u));
}

// The hidden-items rule shared by the map, its hidden-items panel and the file list: a
// hidden child under 1 GiB that is below 2 % of its folder's allocated size, or any
// hidden child under 1 GiB when the folder's size is below 1 byte. Inline: the layouts ask
// it of every child of a folder.
inline bool isSmallHiddenChild(const FileNode& child, int64_t parentAllocatedSize) {
    if (!child.isHidden())
        return false;
    const int64_t size = child.allocatedSize();
    if (size >= kHiddenItemsSizeLimit)
        return false;
    return parentAllocatedSize < 1 || double(size) < double(parentAllocatedSize) * kHiddenItemsShareLimit;
}

// A child as the engines sort it: size and stored position copied out of the node, so
// sorting never touches the nodes themselves (in a big folder they are spread over
// memory and each visit is a cache miss).
struct SizedChild {
    int64_t size;
    uint32_t order; // stored position among the folder's children
    const FileNode* node;
};

// Where a layout puts a child that is not a grouped small hidden one.
enum class ChildPlace {
    node,           // shown as itself
    smallerObjects, // summed into the folder's smaller-objects aggregate
    none,           // takes no part at all
};

// A folder's children split the way the map shows them.
struct ChildPartition {
    std::vector<SizedChild> nodes; // the children placed as themselves, in stored order
    int64_t smallerObjectsSum = 0; // allocated sizes of the children placed in the smaller objects
    size_t nodeEntryCount = 0;     // children that are not grouped hidden ones, whatever their place
    std::vector<uint32_t> hidden;  // stored positions of the grouped small hidden children
    int64_t hiddenSum = 0;         // their allocated sizes, summed
};

// The one pass over a folder's children behind every grouping of the map: both layouts,
// the hidden-items panel and makeDisplayChildren. With `groupHidden` the small hidden
// children are set aside; every other child goes where `place(child, allocatedSize)`
// says. `place` is called once per such child, in stored order, so it may keep a running
// figure of its own (the pass keeps only what every caller needs: a folder of a million
// children feels each step). `reserve` is room for node entries made up front, worth it
// when most children become one.
template <class Place>
ChildPartition partitionChildren(const FileNode& folder, bool groupHidden, Place&& place,
                                 size_t reserve = 0) {
    // Locals, not the result's fields: those would go through memory on every child.
    std::vector<SizedChild> nodes;
    nodes.reserve(reserve);
    std::vector<uint32_t> hidden;
    int64_t smallerObjectsSum = 0, hiddenSum = 0;
    const int64_t folderSize = folder.allocatedSize();
    const auto children = folder.children();
    for (size_t i = 0; i < children.size(); ++i) {
        const FileNode& child = *children[i];
        const int64_t size = child.allocatedSize();
        if (groupHidden && isSmallHiddenChild(child, folderSize)) {
            hidden.push_back(uint32_t(i));
            hiddenSum = satAdd(hiddenSum, size);
            continue;
        }
        switch (place(child, size)) {
        case ChildPlace::node:
            nodes.push_back({size, uint32_t(i), &child});
            break;
        case ChildPlace::smallerObjects:
            smallerObjectsSum = satAdd(smallerObjectsSum, size);
            break;
        case ChildPlace::none:
            break;
        }
    }
    const size_t nodeEntryCount = children.size() - hidden.size();
    return {std::move(nodes), smallerObjectsSum, nodeEntryCount, std::move(hidden), hiddenSum};
}

// The small hidden children of `folder`, in stored child order (the members of its
// hidden-items aggregate when grouping is on).
std::vector<FileNodePtr> smallHiddenChildren(const FileNode& folder);

// A child of a folder as the map shows it: the node itself, or an aggregate of several.
struct DisplayChild {
    enum class Kind { node, hiddenAggregate, smallerObjectsAggregate };

    // Same record for both aggregate kinds.
    struct Aggregate {
        int64_t id = 0;
        std::vector<FileNodePtr> members; // in the parent's stored child order
        int64_t allocatedSize = 0;        // sum over members
        int64_t logicalSize = 0;          // sum over members
    };
    using HiddenAggregate = Aggregate;
    using SmallerObjectsAggregate = Aggregate;

    Kind kind = Kind::node;
    FileNodePtr node;    // kind == node
    Aggregate aggregate; // the two aggregate kinds

    static DisplayChild makeNode(FileNodePtr n) { return {Kind::node, std::move(n), {}}; }
    static DisplayChild makeHiddenAggregate(Aggregate a) { return {Kind::hiddenAggregate, {}, std::move(a)}; }
    static DisplayChild makeSmallerObjectsAggregate(Aggregate a) {
        return {Kind::smallerObjectsAggregate, {}, std::move(a)};
    }

    // The node's id, or the aggregate's.
    int64_t id() const { return kind == Kind::node ? (node ? node->id() : 0) : aggregate.id; }
};

// The folder's children as the map shows them. Grouping off: every child as a node
// entry, in stored order. Grouping on: the children that are not small hidden ones, in
// stored order, then (if any) one hidden-items aggregate with id
// hiddenAggregateID(folder.id()). Never sorted by size, never a smaller-objects entry.
std::vector<DisplayChild> makeDisplayChildren(const FileNode& folder, bool groupHidden);

} // namespace qv

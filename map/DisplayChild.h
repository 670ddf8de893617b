#pragma once

#include "model/core/FileNode.h"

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
// hidden child under 1 GiB when the folder's size is below 1 byte.
bool isSmallHiddenChild(const FileNode& child, int64_t parentAllocatedSize);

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

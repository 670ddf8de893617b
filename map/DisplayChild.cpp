/*
 * Splits a folder's children with partitionChildren and turns the result back into node pointers.
 * The callbacks give every ungrouped child the same place. Positions in the partition index
 * folder.children(), so the child list must not change during a call.
 */
#include "map/DisplayChild.h"

#include "model/core/Saturating.h"

namespace qv {

namespace {

ChildPlace asNode(const FileNode&, int64_t) {
    return ChildPlace::node;
}

ChildPlace leftOut(const FileNode&, int64_t) {
    return ChildPlace::none;
}

} // namespace

std::vector<FileNodePtr> smallHiddenChildren(const FileNode& folder) {
    // Grouping is forced on, and leftOut keeps the remaining children from filling a node list
    // that is not read here.
    const ChildPartition parts = partitionChildren(folder, true, leftOut);
    const auto children = folder.children();
    std::vector<FileNodePtr> result;
    result.reserve(parts.hidden.size());
    for (uint32_t i : parts.hidden)
        result.push_back(children[i]);
    return result;
}

std::vector<DisplayChild> makeDisplayChildren(const FileNode& folder, bool groupHidden) {
    const auto children = folder.children();
    const ChildPartition parts = partitionChildren(folder, groupHidden, asNode, children.size());
    std::vector<DisplayChild> result;
    result.reserve(parts.nodes.size() + 1);
    for (const SizedChild& child : parts.nodes)
        result.push_back(DisplayChild::makeNode(children[child.order]));
    if (parts.hidden.empty())
        return result;
    DisplayChild::Aggregate hidden;
    hidden.id = hiddenAggregateID(folder.id());
    hidden.allocatedSize = parts.hiddenSum;
    hidden.members.reserve(parts.hidden.size());
    for (uint32_t i : parts.hidden) {
        hidden.members.push_back(children[i]);
        // The partition sums allocated sizes only, so logical sizes are added up here, capped
        // rather than wrapped on overflow.
        hidden.logicalSize = satAdd(hidden.logicalSize, children[i]->logicalSize());
    }
    result.push_back(DisplayChild::makeHiddenAggregate(std::move(hidden)));
    return result;
}

} // namespace qv

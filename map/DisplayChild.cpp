#include "map/DisplayChild.h"

#include "model/core/Saturating.h"

namespace qv {

bool isSmallHiddenChild(const FileNode& child, int64_t parentAllocatedSize) {
    if (!child.isHidden())
        return false;
    const int64_t size = child.allocatedSize();
    if (size >= kHiddenItemsSizeLimit)
        return false;
    return parentAllocatedSize < 1 || double(size) < double(parentAllocatedSize) * kHiddenItemsShareLimit;
}

std::vector<FileNodePtr> smallHiddenChildren(const FileNode& folder) {
    std::vector<FileNodePtr> result;
    const int64_t parentSize = folder.allocatedSize();
    for (const FileNodePtr& child : folder.children())
        if (isSmallHiddenChild(*child, parentSize))
            result.push_back(child);
    return result;
}

std::vector<DisplayChild> makeDisplayChildren(const FileNode& folder, bool groupHidden) {
    std::vector<DisplayChild> result;
    const auto children = folder.children();
    result.reserve(children.size());
    if (!groupHidden) {
        for (const FileNodePtr& child : children)
            result.push_back(DisplayChild::makeNode(child));
        return result;
    }
    const int64_t parentSize = folder.allocatedSize();
    DisplayChild::Aggregate hidden;
    hidden.id = hiddenAggregateID(folder.id());
    for (const FileNodePtr& child : children) {
        if (isSmallHiddenChild(*child, parentSize)) {
            hidden.members.push_back(child);
            hidden.allocatedSize = satAdd(hidden.allocatedSize, child->allocatedSize());
            hidden.logicalSize = satAdd(hidden.logicalSize, child->logicalSize());
        } else {
            result.push_back(DisplayChild::makeNode(child));
        }
    }
    if (!hidden.members.empty())
        result.push_back(DisplayChild::makeHiddenAggregate(std::move(hidden)));
    return result;
}

} // namespace qv

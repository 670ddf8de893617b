#pragma once

// Small FileNode trees for the layout, panel and size-text tests. Folder sizes are the sums
// of their children, as a scan leaves them.

#include "model/core/FileNode.h"
#include "model/core/Saturating.h"

#include <string_view>
#include <vector>

namespace qv::test {

inline FileNodePtr file(std::string_view name, int64_t size, bool hidden = false,
                        CloudStatus cloud = CloudStatus::notApplicable) {
    return FileNode::create({.name = name,
                             .isDirectory = false,
                             .logicalSize = size,
                             .allocatedSize = size,
                             .cloudStatus = cloud,
                             .isHidden = hidden});
}

inline FileNodePtr folder(std::string_view name, std::vector<FileNodePtr> children, bool hidden = false) {
    int64_t logical = 0, allocated = 0;
    for (const auto& c : children) {
        logical = satAdd(logical, c->logicalSize());
        allocated = satAdd(allocated, c->allocatedSize());
    }
    auto f = FileNode::create({.name = name,
                               .isDirectory = true,
                               .logicalSize = logical,
                               .allocatedSize = allocated,
                               .isHidden = hidden});
    f->adoptChildren(std::move(children));
    return f;
}

// A folder whose own size is given, whatever its children add up to.
inline FileNodePtr folderOfSize(std::string_view name, int64_t size, std::vector<FileNodePtr> children = {}) {
    auto f =
        FileNode::create({.name = name, .isDirectory = true, .logicalSize = size, .allocatedSize = size});
    f->adoptChildren(std::move(children));
    return f;
}

} // namespace qv::test

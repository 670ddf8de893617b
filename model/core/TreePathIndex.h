#pragma once

#include "model/core/FileNode.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace qv {

// Finds the nodes of one scanned tree by their paths (raw bytes): how a change made on disk
// through one tree reaches every other tree the window holds of the same place. A folder
// that is searched often gets an index of its children's names the first time it holds
// many, so thousands of items taken from one large folder cost a pass over it once, not once
// each. The index reads the tree as it was when built: look everything up first, then
// change the tree. GUI thread only.
class TreePathIndex {
public:
    explicit TreePathIndex(FileNodePtr root);

    const FileNodePtr& root() const { return root_; }
    // Whether `path` is the root's path or lies under it.
    bool covers(std::string_view path) const;
    // The node at `path`, or none when the tree holds nothing there (or does not cover it).
    FileNodePtr find(std::string_view path);

private:
    const FileNodePtr* child(const FileNode& folder, std::string_view name);

    FileNodePtr root_;
    std::string rootPath_;
    std::unordered_map<const FileNode*, std::unordered_map<std::string_view, const FileNodePtr*>> indexes_;
};

} // namespace qv

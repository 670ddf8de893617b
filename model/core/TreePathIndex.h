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
// each. The index may be kept while the tree changes, so that a file operation applied a
// slice at a time pays for each large folder once: a child taken out of its folder is no
// longer found, and a folder that gains children must be forgotten (forget()) before the
// next lookup. GUI thread only.
class TreePathIndex {
public:
    explicit TreePathIndex(FileNodePtr root);

    const FileNodePtr& root() const { return root_; }
    // Whether `path` is the root's path or lies under it.
    bool covers(std::string_view path) const;
    // The node at `path`, or none when the tree holds nothing there (or does not cover it).
    FileNodePtr find(std::string_view path);
    // Drops the index of `folder`'s children, if it has one: its children were added to or
    // replaced, and the next lookup reads them afresh.
    void forget(const FileNode& folder);

private:
    struct FolderIndex {
        // Held, so the folder's address stays its own while the index lives.
        FileNodePtr folder;
        // The names point into the children's own bytes; the children are held for that.
        std::unordered_map<std::string_view, FileNodePtr> children;
    };

    const FileNode* child(const FileNode& folder, std::string_view name);

    FileNodePtr root_;
    std::string rootPath_;
    std::unordered_map<const FileNode*, FolderIndex> indexes_;
};

} // namespace qv

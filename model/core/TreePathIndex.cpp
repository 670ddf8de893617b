/*
 * Resolves a path by cutting off the root's path and descending one name at a time from the root
 * node. Small folders are scanned directly; larger ones go through a name map built at first use
 * and kept until forget() drops it. Removals are caught by checking the parent link at lookup, but
 * additions are not seen.
 */
#include "model/core/TreePathIndex.h"

#include "platform/ItemPath.h"

namespace qv {

namespace {

// Below this many children a folder is searched in place: building an index costs more.
constexpr size_t kIndexedFolderSize = 64;

} // namespace

TreePathIndex::TreePathIndex(FileNodePtr root) : root_(std::move(root)) {
    if (root_)
        rootPath_ = root_->url();
}

bool TreePathIndex::covers(std::string_view path) const {
    return root_ && isAtOrUnder(path, rootPath_);
}

FileNodePtr TreePathIndex::find(std::string_view path) {
    if (!covers(path))
        return {};
    // For root /data, the path /data/a//b leaves /a//b: slashes are skipped singly, then a and b
    // are looked up. The root's own path leaves nothing, so the root is returned.
    std::string_view rest = path.substr(rootPath_.size());
    const FileNode* found = root_.get();
    while (!rest.empty()) {
        if (rest.front() == '/') {
            rest.remove_prefix(1);
            continue;
        }
        const size_t end = rest.find('/');
        const std::string_view name = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        found = child(*found, name);
        if (!found)
            return {};
    }
    return FileNodePtr(const_cast<FileNode*>(found));
}

void TreePathIndex::forget(const FileNode& folder) {
    indexes_.erase(&folder);
}

const FileNode* TreePathIndex::child(const FileNode& folder, std::string_view name) {
    const auto children = folder.children();
    if (children.size() < kIndexedFolderSize) {
        for (const FileNodePtr& c : children)
            if (c->name() == name)
                return c.get();
        return nullptr;
    }
    auto [it, fresh] = indexes_.try_emplace(&folder);
    if (fresh) {
        it->second.folder = FileNodePtr(const_cast<FileNode*>(&folder));
        it->second.children.reserve(children.size());
        // emplace keeps the first of two equal names, the same child the direct search would
        // return.
        for (const FileNodePtr& c : children)
            it->second.children.emplace(c->name(), c);
    }
    const auto hit = it->second.children.find(name);
    // A child that has left the folder since the index was made is not there any more.
    if (hit == it->second.children.end() || !hit->second->isChildOf(&folder))
        return nullptr;
    return hit->second.get();
}

} // namespace qv

#include "model/TreeMutator.h"

#include "model/Saturating.h"
#include "model/TreeLock.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qv {

namespace {

// Once the parent link is cleared the location could only be guessed from the name; pin
// the real one first, so a row or cleanup entry still holding the node acts on the right
// file.
void pinLocation(FileNode& node) {
    if (!node.hasCachedUrl()) {
        std::string location = node.url();
        if (!node.hasCachedUrl())
            node.cacheUrl(location);
    }
}

void subtractFromAncestors(FileNodePtr first, int64_t logicalDelta, int64_t allocatedDelta) {
    for (FileNodePtr ancestor = std::move(first); ancestor; ancestor = ancestor->parent()) {
        ancestor->setAllocatedSize(satSub(ancestor->allocatedSize(), allocatedDelta));
        ancestor->setLogicalSize(satSub(ancestor->logicalSize(), logicalDelta));
    }
}

} // namespace

void TreeMutator::remove(FileNode& node) {
    // The parent's entry may be the node's last owner; it must outlive its removal.
    const FileNodePtr keep(&node);
    const TreeChange change;
    FileNodePtr parent = node.parent();
    if (!parent)
        return;
    pinLocation(node);
    parent->removeChild(&node);
    subtractFromAncestors(parent, node.logicalSize(), node.sharesStorage() ? 0 : node.allocatedSize());
    node.setParent(nullptr);
}

void TreeMutator::remove(std::span<const FileNodePtr> nodes) {
    const TreeChange change;
    // Only nodes that leave count as holders: a scan root stays, and so does what it holds.
    std::vector<FileNodePtr> withParent;
    withParent.reserve(nodes.size());
    for (const FileNodePtr& node : nodes)
        if (node && node->parent())
            withParent.push_back(node);

    struct Folder {
        FileNodePtr node;
        std::unordered_set<const FileNode*> leaving;
        int64_t logical = 0;
        int64_t allocated = 0;
    };
    std::unordered_map<const FileNode*, size_t> folderIndex;
    std::vector<Folder> folders;
    std::vector<FileNodePtr> leaving;
    for (const FileNodePtr& node : outermostNodes(withParent)) {
        FileNodePtr parent = node->parent();
        auto [it, fresh] = folderIndex.try_emplace(parent.get(), folders.size());
        if (fresh)
            folders.push_back({parent, {}, 0, 0});
        Folder& folder = folders[it->second];
        folder.leaving.insert(node.get());
        pinLocation(*node);
        folder.logical = satAdd(folder.logical, node->logicalSize());
        folder.allocated = satAdd(folder.allocated, node->sharesStorage() ? 0 : node->allocatedSize());
        leaving.push_back(node);
    }

    for (Folder& folder : folders) {
        std::vector<FileNodePtr> kept;
        kept.reserve(folder.node->childCount() - std::min(folder.node->childCount(), folder.leaving.size()));
        for (const FileNodePtr& child : folder.node->children())
            if (!folder.leaving.count(child.get()))
                kept.push_back(child);
        // The nodes leaving are held by `leaving` while their folder lets go of them.
        folder.node->adoptChildren(std::move(kept));
        subtractFromAncestors(folder.node, folder.logical, folder.allocated);
    }
    for (const FileNodePtr& node : leaving)
        node->setParent(nullptr);
}

void TreeMutator::evict(FileNode& node) {
    const TreeChange change;
    const int64_t freed = node.allocatedSize();
    std::vector<FileNode*> pending{&node};
    while (!pending.empty()) {
        FileNode* current = pending.back();
        pending.pop_back();
        current->setAllocatedSize(0);
        if (current == &node || current->cloudStatus() == CloudStatus::cloudDownloaded)
            current->setCloudStatus(CloudStatus::cloudPlaceholder);
        for (const FileNodePtr& child : current->children())
            pending.push_back(child.get());
    }
    for (FileNodePtr up = node.parent(); up; up = up->parent())
        up->setAllocatedSize(satSub(up->allocatedSize(), freed));
}

} // namespace qv

#include "model/core/TreeMutator.h"

#include "model/core/Saturating.h"
#include "model/core/TreeLock.h"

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

void addToAncestors(FileNodePtr first, int64_t logicalDelta, int64_t allocatedDelta) {
    for (FileNodePtr ancestor = std::move(first); ancestor; ancestor = ancestor->parent()) {
        ancestor->setAllocatedSize(satAdd(ancestor->allocatedSize(), allocatedDelta));
        ancestor->setLogicalSize(satAdd(ancestor->logicalSize(), logicalDelta));
    }
}

int64_t chargedAllocatedSize(const FileNode& node) {
    return node.sharesStorage() ? 0 : node.allocatedSize();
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
    subtractFromAncestors(parent, node.logicalSize(), chargedAllocatedSize(node));
    node.setParent(nullptr);
}

TreeMutator::Freed TreeMutator::remove(std::span<const FileNodePtr> nodes) {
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
        folder.allocated = satAdd(folder.allocated, chargedAllocatedSize(*node));
        leaving.push_back(node);
    }

    Freed freed;
    for (Folder& folder : folders) {
        freed.logical = satAdd(freed.logical, folder.logical);
        freed.allocated = satAdd(freed.allocated, folder.allocated);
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
    return freed;
}

void TreeMutator::insert(FileNode& folder, FileNodePtr node) {
    if (!folder.isDirectory() || !node)
        return;
    const TreeChange change;
    for (const FileNodePtr& child : folder.children())
        if (child->name() == node->name()) {
            remove(*child);
            break;
        }
    std::vector<FileNodePtr> children(folder.children().begin(), folder.children().end());
    children.push_back(node);
    folder.adoptChildren(std::move(children));
    addToAncestors(FileNodePtr(&folder), node->logicalSize(), chargedAllocatedSize(*node));
}

void TreeMutator::replaceContent(FileNode& node, FileNode& fresh) {
    const TreeChange change;
    const int64_t logicalBefore = node.logicalSize();
    const int64_t allocatedBefore = chargedAllocatedSize(node);

    // The children it had leave the tree for good; a holder of one keeps its real location.
    for (const FileNodePtr& child : node.children()) {
        pinLocation(*child);
        child->setParent(nullptr);
    }
    std::vector<FileNodePtr> children(fresh.children().begin(), fresh.children().end());
    // Emptied first: a node cleared while it still lists them would cut their parent links.
    fresh.adoptChildren({});
    node.adoptChildren(std::move(children));
    node.setLogicalSize(fresh.logicalSize());
    node.setAllocatedSize(fresh.allocatedSize());
    node.setSharesStorage(fresh.sharesStorage());
    node.setRestricted(fresh.isRestricted());
    node.setCloudStatus(fresh.cloudStatus());
    node.setModificationDate(fresh.modificationDate());

    const FileNodePtr parent = node.parent();
    subtractFromAncestors(parent, logicalBefore, allocatedBefore);
    addToAncestors(parent, node.logicalSize(), chargedAllocatedSize(node));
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
    subtractFromAncestors(node.parent(), 0, freed);
}

} // namespace qv

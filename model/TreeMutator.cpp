#include "model/TreeMutator.h"

#include "model/Saturating.h"

namespace qv {

void TreeMutator::remove(FileNode& node) {
    FileNodePtr parent = node.parent();
    if (!parent)
        return;
    // The parent's entry may be the node's last owner; it must outlive its removal.
    const FileNodePtr keep(&node);
    // Once the parent link is cleared the location could only be guessed from the name;
    // pin the real one first, so a row or cleanup entry still holding the node acts on
    // the right file.
    if (!node.hasCachedUrl()) {
        std::string location = node.url();
        if (!node.hasCachedUrl())
            node.cacheUrl(location);
    }
    parent->removeChild(&node);
    const int64_t logicalDelta = node.logicalSize();
    const int64_t allocatedDelta = node.sharesStorage() ? 0 : node.allocatedSize();
    for (FileNodePtr ancestor = parent; ancestor; ancestor = ancestor->parent()) {
        ancestor->setAllocatedSize(satSub(ancestor->allocatedSize(), allocatedDelta));
        ancestor->setLogicalSize(satSub(ancestor->logicalSize(), logicalDelta));
    }
    node.setParent(nullptr);
}

} // namespace qv

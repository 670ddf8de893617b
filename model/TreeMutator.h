#pragma once

#include "model/FileNode.h"

#include <span>

namespace qv {

// Changes a scanned tree after a file operation, keeping every ancestor's sums in step.
// GUI thread only, like every other change to a finished tree. Each call holds a TreeChange
// while it touches nodes, so walks on other threads (the panels') never read a node while
// it changes; any other change of a tree a window holds must do the same.
class TreeMutator {
public:
    // Removes `node` from its parent's children (by identity; the others keep their
    // order) and takes its logical size, and its allocated size unless it shares
    // storage, off every ancestor. The node keeps its fields and its children, and keeps
    // resolving to the location it had; when the tree was its only owner, it is freed as
    // the call returns. Does nothing for a node without a parent.
    static void remove(FileNode& node);
    // Removes every node as remove() does for one, in time linear in the nodes and the
    // children of their folders (one at a time costs a pass over the folder's children for
    // each node, which is quadratic when thousands leave one folder). A node inside another
    // node of the batch stays where it is, within the subtree that leaves with it; repeats
    // and nodes without a parent are skipped. Each folder's children keep their order.
    static void remove(std::span<const FileNodePtr> nodes);
    // After the download of `node` was removed: it and everything under it keep nothing
    // allocated, the node and its downloaded descendants become placeholders, and its
    // allocated size is taken off every ancestor; logical sizes stay. The node stays in the
    // tree, and taking one of its items off later subtracts nothing more.
    static void evict(FileNode& node);
};

} // namespace qv

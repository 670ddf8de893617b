#pragma once

#include "model/core/FileNode.h"

#include <cstdint>
#include <span>

namespace qv {

// Changes a scanned tree after a file operation: takes nodes out, or puts in what the
// operation brought into it, keeping every ancestor's sums in step. GUI thread only, like
// every other change to a finished tree. Each call holds a TreeChange while it touches nodes,
// so walks on other threads (the panels') never read a node while it changes; any other
// change of a tree a window holds must do the same.
class TreeMutator {
public:
    // Removes `node` from its parent's children (by identity; the others keep their
    // order) and takes its logical size, and its allocated size unless it shares
    // storage, off every ancestor. The node keeps its fields and its children, and keeps
    // resolving to the location it had; when the tree was its only owner, it is freed as
    // the call returns. Does nothing for a node without a parent.
    static void remove(FileNode& node);
    // What a removal took off the trees: the sizes it subtracted from the ancestors of what
    // left, summed over the nodes that left (a node inside another of the same call counts
    // with its folder only; a node that shares storage frees no allocated size, as it is
    // charged none).
    struct Freed {
        int64_t logical = 0;
        int64_t allocated = 0;
    };
    // Removes every node as remove() does for one, in time linear in the nodes and the
    // children of their folders (one at a time costs a pass over the folder's children for
    // each node, which is quadratic when thousands leave one folder). A node inside another
    // node of the batch stays where it is, within the subtree that leaves with it; repeats
    // and nodes without a parent are skipped. Each folder's children keep their order.
    static Freed remove(std::span<const FileNodePtr> nodes);

    // Puts `node`, the root of a tree in use nowhere else, into `folder` as its last child,
    // and adds its logical size, and its allocated size unless it shares storage, to the
    // folder and every ancestor. A child of that name the folder holds already is taken out
    // first, as remove() does: it stood for what is no longer on disk. Does nothing when
    // `folder` is not a folder.
    static void insert(FileNode& folder, FileNodePtr node);
    // Gives `node` the content read afresh into `fresh` (a tree in use nowhere else, left
    // empty): its sizes, its flags and, for a folder, its children. The children it had
    // leave as remove() takes nodes out, so a row or list entry still holding one no longer
    // counts it as part of the tree. The change in size goes onto every ancestor. The node
    // keeps its identity, so the focus, the rows and the cleanup list holding it stay valid.
    static void replaceContent(FileNode& node, FileNode& fresh);
    // After the download of `node` was removed: it and everything under it keep nothing
    // allocated, the node and its downloaded descendants become placeholders, and its
    // allocated size is taken off every ancestor; logical sizes stay. The node stays in the
    // tree, and taking one of its items off later subtracts nothing more.
    static void evict(FileNode& node);
};

} // namespace qv

#pragma once

#include "model/FileNode.h"

namespace qv {

// Takes nodes out of a scanned tree after a file operation, keeping every ancestor's
// sums in step. Main thread only, like every other change to a finished tree.
class TreeMutator {
public:
    // Removes `node` from its parent's children (by identity; the others keep their
    // order) and takes its logical size, and its allocated size unless it shares
    // storage, off every ancestor. The node keeps its fields and its children, and keeps
    // resolving to the location it had; when the tree was its only owner, it is freed as
    // the call returns. Does nothing for a node without a parent.
    static void remove(FileNode& node);
};

} // namespace qv

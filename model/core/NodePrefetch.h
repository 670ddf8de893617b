#pragma once

#include "model/core/FileNode.h"

#include <cstddef>

namespace qv {

// Asks for the node a few places on in `nodes` (references to nodes, some maybe none) while the
// caller works on the one at `i`. The rows of a list come in display order, which is no order
// in memory: a million of them would otherwise each wait for memory in turn.
template <class Nodes> void prefetchNodeAhead(const Nodes& nodes, size_t i) {
    constexpr size_t kAhead = 16;
    if (i + kAhead < nodes.size())
        if (const FileNode* node = nodes[i + kAhead].get())
            __builtin_prefetch(node);
}

} // namespace qv

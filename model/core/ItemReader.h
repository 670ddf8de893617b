#pragma once

#include "model/core/Cancellation.h"
#include "model/core/FileNode.h"

#include <string>

namespace qv {

// Reads one item as it stands on disk now into fresh nodes, the way a scan would have found
// it: a folder is scanned with the bulk engine, anything else (a file, a link) becomes one
// node from its own record. It is how a tree learns of what a file operation put into it, or
// left of an item in it, without a rescan of the whole source. Any thread.
class ItemReader {
public:
    enum class State {
        read,       // `node` holds the item
        absent,     // nothing is at the path
        unreadable, // something is there, but it could not be read (or the read was cancelled)
    };
    struct Result {
        State state = State::unreadable;
        FileNodePtr node;
    };

    static Result read(const std::string& path, const CancellationToken& cancel);

    // A copy of the tree under `root` made of fresh nodes, for a second tree to hold: a node
    // has one parent, so two trees of one place each need their own. The copy's root keeps
    // the location `root` has cached, if any.
    static FileNodePtr copy(const FileNode& root);
};

} // namespace qv

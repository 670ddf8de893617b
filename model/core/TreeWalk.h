#pragma once

#include "model/core/FileNode.h"

#include <vector>

namespace qv {

// Visits every node below `root` depth first in stored order: each child in turn, and a
// folder's contents right after the folder, before its later siblings. `visit(FileNode&)`
// answers whether to enter the node's children (it is asked for files too; they have none).
// Before each node `keepGoing()` is asked whether to go on; when it answers false the walk
// stops there and returns false, otherwise it returns true once every node was visited.
// No recursion: a chain of folders as deep as the file system allows must not exhaust the
// stack. The tree must not change during the walk (a walk off the GUI thread holds a
// TreeRead and stops when its keepGoing() finds the tree changed).
template <class Visit, class KeepGoing>
bool walkDepthFirstWhile(const FileNode& root, Visit&& visit, KeepGoing&& keepGoing) {
    struct Frame {
        const FileNodePtr* next;
        const FileNodePtr* end;
    };
    std::vector<Frame> stack;
    stack.reserve(64);
    auto top = root.children();
    stack.push_back({top.data(), top.data() + top.size()});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.end) {
            stack.pop_back();
            continue;
        }
        if (!keepGoing())
            return false;
        FileNode& node = **frame.next++;
        if (!visit(node) || !node.isDirectory())
            continue;
        auto children = node.children();
        if (!children.empty())
            stack.push_back({children.data(), children.data() + children.size()});
    }
    return true;
}

// The whole walk, without stopping.
template <class Visit> void walkDepthFirst(const FileNode& root, Visit&& visit) {
    walkDepthFirstWhile(root, visit, [] { return true; });
}

} // namespace qv

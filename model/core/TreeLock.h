#pragma once

#include <cstdint>

namespace qv {

// A finished tree (one a window shows or keeps in its cache) changes only on the GUI thread,
// while walks on worker threads read it. One process-wide lock keeps them apart: a change
// holds it exclusively for as long as it touches nodes (children, sizes, flags), a walk holds
// it shared and, between two short stretches of its work, lets a waiting change go first.
// Every change counts up a number, so a walk that let one in can tell that its place in the
// tree may be gone and that it must start over.
//
// Reads on the GUI thread need no lock: the changes happen there too. A tree that a scan is
// still building is not shared yet and needs none either.

// Holds the lock exclusively from construction to destruction. GUI thread only. Nesting on
// that thread is allowed: only the outermost change takes and releases the lock, and the
// whole of it counts as one change.
class TreeChange {
public:
    TreeChange();
    ~TreeChange();
    TreeChange(const TreeChange&) = delete;
    TreeChange& operator=(const TreeChange&) = delete;
};

// Holds the lock shared from construction to destruction, for a walk on a worker thread.
// The walk must call yieldToChanges() often (every few thousand nodes), or a change on the
// GUI thread waits for it.
class TreeRead {
public:
    // Waits while a change is under way or waiting.
    TreeRead();
    ~TreeRead();
    TreeRead(const TreeRead&) = delete;
    TreeRead& operator=(const TreeRead&) = delete;

    // Lets a waiting change take the lock, then takes it back. True when no change has
    // happened since this read began, so every node pointer the walk holds is still good;
    // false when one has, and the walk must let go of them and start over.
    bool yieldToChanges();
    // Whether no change has happened since this read began.
    bool isCurrent() const;

private:
    uint64_t startCount_;
};

// How many changes have been made so far.
uint64_t treeChangeCount();

} // namespace qv

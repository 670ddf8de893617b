#pragma once

#include <cstddef>

namespace qv {

// Memory for tree nodes. A scan makes a million small blocks of a few dozen sizes,
// and the general allocator's header and 16-byte rounding would add about a fifth to
// each. Blocks up to kMaxPooledSize come from 1 MiB slabs in 8-byte size classes,
// with free lists per thread in front of a shared pool. Threads take blocks from the
// pool and give surplus back in bounded batches, so the tree one thread frees serves the
// scan the next threads run, and no thread sits on more than a couple of batches a
// class. A thread's lists go to the pool when it ends. Slab memory is kept for reuse
// until releaseFreeMemory() hands the wholly free slabs back to the system. Larger
// blocks go to the general allocator.
//
// Built with QV_NODES_MALLOC, every block comes from the general allocator instead, so
// tools that watch it (AddressSanitizer) see each node's lifetime; the pool would reuse
// a freed node's memory out of their sight.
namespace NodeAllocator {

constexpr size_t kMaxPooledSize = 256;

#ifdef QV_NODES_MALLOC
constexpr bool kIsPooled = false;
#else
constexpr bool kIsPooled = true;
#endif

void* allocate(size_t size);
// `size` must be the size the block was allocated with.
void deallocate(void* block, size_t size);

// Starts the blocks of a new tree (a scan) on slabs of their own, so the slabs of the
// tree before it are not shared with it and can go back to the system once it is freed.
// Each thread moves to a fresh slab the next time it cuts a block.
void startTree();

// Hands the slabs whose blocks are all free back to the system, but for a few kept for
// the next scan, and asks the general allocator to do the same with its free pages. The
// calling thread's own free blocks go to the shared pool first; the rest of the work runs
// on a thread of its own, so the caller does not wait for it. Called once a large tree is
// freed: otherwise a rescan would leave the process at two trees' worth of memory.
void releaseFreeMemory();

// The slab part of releaseFreeMemory(), done on the calling thread: returns how many slabs
// went back. Blocks in other threads' own lists keep their slabs. For tests.
size_t releaseFreeSlabs();

} // namespace NodeAllocator

} // namespace qv

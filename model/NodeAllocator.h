#pragma once

#include <cstddef>

namespace qv {

// Memory for tree nodes. A scan makes a million small blocks of a few dozen sizes,
// and the general allocator's header and 16-byte rounding would add about a fifth to
// each. Blocks up to kMaxPooledSize come from 1 MiB slabs in 8-byte size classes,
// with free lists per thread in front of a shared pool. Threads take blocks from the
// pool and give surplus back in bounded batches, so the tree one thread frees serves the
// scan the next threads run, and no thread sits on more than a couple of batches a
// class. A thread's lists go to the pool when it ends. Slab memory is kept for reuse,
// not handed back to the system. Larger blocks go to the general allocator.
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

} // namespace NodeAllocator

} // namespace qv

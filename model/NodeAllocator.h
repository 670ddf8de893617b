#pragma once

#include <cstddef>

namespace qv {

// Memory for tree nodes. A scan makes a million small blocks of a few dozen sizes,
// and the general allocator's header and 16-byte rounding would add about a fifth to
// each. Blocks up to kMaxPooledSize come from 64 KiB slabs in 8-byte size classes,
// with free lists per thread; a thread's lists go to a shared pool when it ends, so a
// tree freed on a background thread feeds the next scan. Slab memory is kept for reuse,
// not handed back to the system. Larger blocks go to the general allocator.
namespace NodeAllocator {

constexpr size_t kMaxPooledSize = 256;

void* allocate(size_t size);
// `size` must be the size the block was allocated with.
void deallocate(void* block, size_t size);

} // namespace NodeAllocator

} // namespace qv

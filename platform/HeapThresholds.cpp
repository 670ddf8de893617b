#include "platform/HeapThresholds.h"

#include <cstdlib> // defines __GLIBC__ with the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qv {

void pinHeapThresholds() {
#if defined(__GLIBC__)
    // Setting the mapping threshold turns the sliding off for both; the heaps go on handing
    // back free space at their top beyond the default 128 KiB. 1 MiB keeps mid-sized
    // buffers (images, a folder's listing) in the heaps and anything larger in mappings.
    constexpr int kMappingThreshold = 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kMappingThreshold);
#endif
}

} // namespace qv

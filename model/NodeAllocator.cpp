#include "model/NodeAllocator.h"

#include <sys/mman.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

namespace qv::NodeAllocator {

#ifdef QV_NODES_MALLOC

void* allocate(size_t size) {
    return ::operator new(std::max<size_t>(size, 1));
}

void deallocate(void* block, size_t) {
    ::operator delete(block);
}

#else

namespace {

constexpr size_t kGranule = 8;
constexpr size_t kClassCount = kMaxPooledSize / kGranule; // class c holds blocks of (c + 1) * 8 bytes
// Slabs are mappings of their own, not blocks of the general allocator: a tree outlives
// the scan's short-lived buffers, and its slabs scattered among them would keep the
// general allocator's heaps from ever giving those back. A slab page no block has reached
// yet costs nothing, so the slabs can be large.
constexpr size_t kSlabSize = 1024 * 1024;
// Blocks move between a thread and the shared pool in batches of about this many bytes:
// large enough that the pool's lock is rare, small enough that a thread which frees a
// whole tree, or allocates the first node of a scan, moves no more than that at a time.
constexpr size_t kBatchBytes = 16 * 1024;
// The unused end of a slab whose thread ended is kept for the next slab a thread needs
// when at least this large.
constexpr size_t kMinSpareRegion = 1024;

struct FreeBlock {
    FreeBlock* next;
    // Set in the first block of a full batch while it waits in the shared pool: the batch
    // under it.
    FreeBlock* nextBatch;
};
// Every block has room for both links: the smallest class is not used.
constexpr size_t kMinBlockSize = sizeof(FreeBlock);
static_assert(kMinBlockSize % kGranule == 0);

size_t classOf(size_t size) {
    return (std::max(size, kMinBlockSize) + kGranule - 1) / kGranule - 1;
}
size_t blockSizeOf(size_t c) {
    return (c + 1) * kGranule;
}
size_t batchCountOf(size_t c) {
    return kBatchBytes / blockSizeOf(c);
}

struct FreeList {
    FreeBlock* head = nullptr;
    size_t count = 0;

    void push(void* p) {
        auto* b = static_cast<FreeBlock*>(p);
        b->next = head;
        head = b;
        ++count;
    }
    void* pop() {
        FreeBlock* b = head;
        head = b->next;
        --count;
        return b;
    }
    // Keeps the first `keep` blocks (the most recently freed, likely still in cache) and
    // returns the rest, which must be non-empty, as a list of its own.
    FreeList splitAfter(size_t keep) {
        FreeBlock* last = head;
        for (size_t i = 1; i < keep; ++i)
            last = last->next;
        FreeList rest{last->next, count - keep};
        last->next = nullptr;
        count = keep;
        return rest;
    }
};

// The unused end of a slab, kept in its own first bytes.
struct SpareRegion {
    char* end;
    SpareRegion* next;
};

struct SharedPool {
    std::mutex mutex;
    // Per class: a stack of full batches of batchCountOf(c) blocks, linked through their
    // first blocks, so taking or giving one is a constant-time step under the lock; and
    // one list of fewer blocks than a batch, from ended threads.
    FreeBlock* fullBatches[kClassCount] = {};
    FreeList partial[kClassCount];
    SpareRegion* spareRegions = nullptr;

    // The callers hold the lock.
    void pushBatch(size_t c, FreeList batch) {
        batch.head->nextBatch = fullBatches[c];
        fullBatches[c] = batch.head;
    }
    // At most one batch, possibly none.
    FreeList takeBatch(size_t c) {
        if (FreeBlock* b = fullBatches[c]) {
            fullBatches[c] = b->nextBatch;
            return {b, batchCountOf(c)};
        }
        return std::exchange(partial[c], {});
    }
    void pushOne(size_t c, void* block) {
        partial[c].push(block);
        if (partial[c].count == batchCountOf(c))
            pushBatch(c, std::exchange(partial[c], {}));
    }
    void* popOne(size_t c) {
        if (!partial[c].head)
            partial[c] = takeBatch(c);
        return partial[c].head ? partial[c].pop() : nullptr;
    }
    // Adds a list of any length, keeping every full batch full.
    void give(size_t c, FreeList list) {
        while (list.head) {
            FreeBlock* b = list.head;
            list.head = b->next;
            pushOne(c, b);
        }
    }
};

// Never destroyed: threads that end during process exit still hand their lists back.
SharedPool& shared() {
    static SharedPool* pool = new SharedPool;
    return *pool;
}

struct ThreadCache {
    FreeList lists[kClassCount];
    char* bump = nullptr;
    char* bumpEnd = nullptr;

    ~ThreadCache();
};

// Plain flag, readable after the cache itself is gone (late frees at thread exit).
thread_local bool tCacheGone = false;

ThreadCache::~ThreadCache() {
    SharedPool& pool = shared();
    std::lock_guard lock(pool.mutex);
    for (size_t c = 0; c < kClassCount; ++c)
        pool.give(c, std::exchange(lists[c], {}));
    // Scans run on short-lived threads; without this each would strand most of a slab.
    if (size_t(bumpEnd - bump) >= kMinSpareRegion) {
        auto* spare = new (bump) SpareRegion{bumpEnd, pool.spareRegions};
        pool.spareRegions = spare;
    }
    tCacheGone = true;
}

ThreadCache& cache() {
    thread_local ThreadCache c;
    return c;
}

char* mapSlab() {
    void* p = ::mmap(nullptr, kSlabSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<char*>(p);
}

} // namespace

void* allocate(size_t size) {
    if (size > kMaxPooledSize)
        return ::operator new(size);
    const size_t c = classOf(size);
    if (tCacheGone) {
        SharedPool& pool = shared();
        std::lock_guard lock(pool.mutex);
        if (void* p = pool.popOne(c))
            return p;
        return ::operator new(blockSizeOf(c));
    }
    ThreadCache& tc = cache();
    FreeList& local = tc.lists[c];
    if (!local.head) {
        SharedPool& pool = shared();
        std::lock_guard lock(pool.mutex);
        local = pool.takeBatch(c);
    }
    if (local.head)
        return local.pop();
    const size_t block = blockSizeOf(c);
    if (size_t(tc.bumpEnd - tc.bump) < block) {
        // The slab's tail that no longer fits a block is left unused; it is under one
        // block, so at most 256 bytes a slab.
        SpareRegion* spare = nullptr;
        {
            SharedPool& pool = shared();
            std::lock_guard lock(pool.mutex);
            if ((spare = pool.spareRegions))
                pool.spareRegions = spare->next;
        }
        if (spare) {
            tc.bumpEnd = spare->end;
            tc.bump = reinterpret_cast<char*>(spare);
        } else {
            tc.bump = mapSlab();
            tc.bumpEnd = tc.bump + kSlabSize;
        }
    }
    void* p = tc.bump;
    tc.bump += block;
    return p;
}

void deallocate(void* block, size_t size) {
    if (!block)
        return;
    if (size > kMaxPooledSize) {
        ::operator delete(block);
        return;
    }
    const size_t c = classOf(size);
    if (tCacheGone) {
        SharedPool& pool = shared();
        std::lock_guard lock(pool.mutex);
        pool.pushOne(c, block);
        return;
    }
    FreeList& local = cache().lists[c];
    local.push(block);
    // A thread freeing a tree would otherwise keep all of it, out of reach of the scan
    // that runs meanwhile on other threads.
    const size_t batch = batchCountOf(c);
    if (local.count >= 2 * batch) {
        FreeList surplus = local.splitAfter(batch);
        SharedPool& pool = shared();
        std::lock_guard lock(pool.mutex);
        pool.pushBatch(c, surplus);
    }
}

#endif

} // namespace qv::NodeAllocator

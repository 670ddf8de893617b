#include "model/NodeAllocator.h"

#include <mutex>
#include <new>

namespace qv::NodeAllocator {

namespace {

constexpr size_t kGranule = 8;
constexpr size_t kClassCount = kMaxPooledSize / kGranule; // class c holds blocks of (c + 1) * 8 bytes
constexpr size_t kSlabSize = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct FreeList {
    FreeBlock* head = nullptr;
    FreeBlock* tail = nullptr;

    void push(void* p) {
        auto* b = static_cast<FreeBlock*>(p);
        b->next = head;
        head = b;
        if (!tail)
            tail = b;
    }
    void* pop() {
        FreeBlock* b = head;
        head = b->next;
        if (!head)
            tail = nullptr;
        return b;
    }
    // Moves all of `other` in front of this list in constant time.
    void splice(FreeList& other) {
        if (!other.head)
            return;
        other.tail->next = head;
        if (!tail)
            tail = other.tail;
        head = other.head;
        other = {};
    }
};

struct SharedPool {
    std::mutex mutex;
    FreeList lists[kClassCount];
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
        pool.lists[c].splice(lists[c]);
    tCacheGone = true;
}

ThreadCache& cache() {
    thread_local ThreadCache c;
    return c;
}

size_t classOf(size_t size) { return (size + kGranule - 1) / kGranule - 1; }

} // namespace

void* allocate(size_t size) {
    if (size == 0)
        size = 1;
    if (size > kMaxPooledSize)
        return ::operator new(size);
    const size_t c = classOf(size);
    if (tCacheGone) {
        SharedPool& pool = shared();
        std::lock_guard lock(pool.mutex);
        if (pool.lists[c].head)
            return pool.lists[c].pop();
        return ::operator new((c + 1) * kGranule);
    }
    ThreadCache& tc = cache();
    FreeList& local = tc.lists[c];
    if (!local.head) {
        SharedPool& pool = shared();
        std::lock_guard lock(pool.mutex);
        local.splice(pool.lists[c]);
    }
    if (local.head)
        return local.pop();
    const size_t block = (c + 1) * kGranule;
    if (size_t(tc.bumpEnd - tc.bump) < block) {
        // The slab's tail that no longer fits a block is left unused; it is under one
        // block, so at most 256 bytes a slab.
        tc.bump = static_cast<char*>(::operator new(kSlabSize));
        tc.bumpEnd = tc.bump + kSlabSize;
    }
    void* p = tc.bump;
    tc.bump += block;
    return p;
}

void deallocate(void* block, size_t size) {
    if (!block)
        return;
    if (size == 0)
        size = 1;
    if (size > kMaxPooledSize) {
        ::operator delete(block);
        return;
    }
    const size_t c = classOf(size);
    if (tCacheGone) {
        SharedPool& pool = shared();
        std::lock_guard lock(pool.mutex);
        pool.lists[c].push(block);
        return;
    }
    cache().lists[c].push(block);
}

} // namespace qv::NodeAllocator

#include "model/core/NodeAllocator.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <malloc.h>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv::NodeAllocator {

#ifdef QV_NODES_MALLOC

void* allocate(size_t size) {
    return ::operator new(std::max<size_t>(size, 1));
}

void deallocate(void* block, size_t) {
    ::operator delete(block);
}

void startTree() {}

size_t releaseFreeSlabs() {
    return 0;
}

void releaseFreeMemory() {}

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
// Wholly free slabs kept when free memory is handed back, for the next scan to start on.
constexpr size_t kReservedSlabs = 4;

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
    uint64_t generation; // of the blocks cut before it
};

// Blocks of one tree are cut from other slabs than the blocks of the tree before it, so
// that freeing a tree leaves its slabs wholly free. Bumped when a new tree is started.
std::atomic<uint64_t> gGeneration{0};

struct SharedPool {
    std::mutex mutex;
    // Per class: a stack of full batches of batchCountOf(c) blocks, linked through their
    // first blocks, so taking or giving one is a constant-time step under the lock; and
    // one list of fewer blocks than a batch, from ended threads.
    FreeBlock* fullBatches[kClassCount] = {};
    FreeList partial[kClassCount];
    SpareRegion* spareRegions = nullptr;
    // Every slab by its start: how many of its bytes blocks were cut from, once no thread
    // cuts from it any more (none while one still does), and how many bytes of free blocks
    // were taken out of the lists because the pages they were in went back to the system.
    struct SlabInfo {
        std::optional<size_t> carved;
        size_t dropped = 0;
    };
    std::unordered_map<uintptr_t, SlabInfo> slabs;
    // Held for the whole of a release, so releases run one at a time; never taken while
    // holding `mutex`.
    std::mutex releaseMutex;

    // Whether a class has free blocks here, readable without the lock: while a new tree
    // is made there are none, and looking for them under the lock at every node made the
    // scan threads queue for it.
    std::atomic<bool> stocked[kClassCount] = {};

    // The callers hold the lock.
    void restock(size_t c) { stocked[c].store(fullBatches[c] || partial[c].head, std::memory_order_relaxed); }
    void pushBatch(size_t c, FreeList batch) {
        batch.head->nextBatch = fullBatches[c];
        fullBatches[c] = batch.head;
        restock(c);
    }
    // At most one batch, possibly none.
    FreeList takeBatch(size_t c) {
        FreeList taken;
        if (FreeBlock* b = fullBatches[c]) {
            fullBatches[c] = b->nextBatch;
            taken = {b, batchCountOf(c)};
        } else {
            taken = std::exchange(partial[c], {});
        }
        restock(c);
        return taken;
    }
    void pushOne(size_t c, void* block) {
        partial[c].push(block);
        if (partial[c].count == batchCountOf(c))
            pushBatch(c, std::exchange(partial[c], {}));
        restock(c);
    }
    void* popOne(size_t c) {
        if (!partial[c].head)
            partial[c] = takeBatch(c);
        void* p = partial[c].head ? partial[c].pop() : nullptr;
        restock(c);
        return p;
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

uintptr_t slabOf(const void* block) {
    return reinterpret_cast<uintptr_t>(block) & ~uintptr_t(kSlabSize - 1);
}

// A slab aligned to its size, so every block's slab follows from its address.
char* mapSlab() {
    void* p = ::mmap(nullptr, 2 * kSlabSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + kSlabSize - 1) & ~uintptr_t(kSlabSize - 1);
    if (aligned > start)
        ::munmap(p, aligned - start);
    if (aligned + kSlabSize < start + 2 * kSlabSize)
        ::munmap(reinterpret_cast<void*>(aligned + kSlabSize), start + 2 * kSlabSize - aligned - kSlabSize);
    return reinterpret_cast<char*>(aligned);
}

// The callers hold the pool's lock. `bump` is where cutting stopped in the slab the region
// up to `bumpEnd` belongs to.
void retireSlab(SharedPool& pool, char* bump, char* bumpEnd) {
    if (!bumpEnd)
        return;
    const uintptr_t slab = slabOf(bumpEnd - 1);
    pool.slabs[slab].carved = size_t(reinterpret_cast<uintptr_t>(bump) - slab);
}

struct ThreadCache {
    FreeList lists[kClassCount];
    char* bump = nullptr;
    char* bumpEnd = nullptr;
    uint64_t generation = 0; // of the blocks cut from the current region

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
        auto* spare = new (bump) SpareRegion{bumpEnd, pool.spareRegions, generation};
        pool.spareRegions = spare;
    } else {
        retireSlab(pool, bump, bumpEnd);
    }
    tCacheGone = true;
}

ThreadCache& cache() {
    thread_local ThreadCache c;
    return c;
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
        if (pool.stocked[c].load(std::memory_order_relaxed)) {
            std::lock_guard lock(pool.mutex);
            local = pool.takeBatch(c);
        }
    }
    if (local.head)
        return local.pop();
    const size_t block = blockSizeOf(c);
    const uint64_t generation = gGeneration.load(std::memory_order_relaxed);
    if (size_t(tc.bumpEnd - tc.bump) < block || tc.generation != generation) {
        // The slab's tail that no longer fits a block is left unused; it is under one
        // block, so at most 256 bytes a slab. So is the rest of a slab the previous tree
        // was cut from: pages no block reached cost nothing, and the slab can go back to
        // the system once that tree is freed.
        SharedPool& pool = shared();
        SpareRegion* spare = nullptr;
        {
            std::lock_guard lock(pool.mutex);
            retireSlab(pool, tc.bump, tc.bumpEnd);
            while ((spare = pool.spareRegions)) {
                pool.spareRegions = spare->next;
                if (spare->generation == generation)
                    break;
                retireSlab(pool, reinterpret_cast<char*>(spare), spare->end);
            }
            if (spare)
                pool.slabs[slabOf(spare)].carved.reset();
        }
        tc.generation = generation;
        if (spare) {
            tc.bumpEnd = spare->end;
            tc.bump = reinterpret_cast<char*>(spare);
        } else {
            char* slab = mapSlab();
            {
                std::lock_guard lock(pool.mutex);
                try {
                    pool.slabs.emplace(uintptr_t(slab), SharedPool::SlabInfo{});
                } catch (...) {
                    ::munmap(slab, kSlabSize);
                    throw;
                }
            }
            tc.bump = slab;
            tc.bumpEnd = slab + kSlabSize;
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

namespace {

// The free blocks of one class taken out of the pool: its full batches and a partial list.
struct ClassBlocks {
    FreeBlock* fullBatches = nullptr;
    FreeList partial;

    template <typename Visit> void forEach(size_t c, Visit visit) const {
        for (FreeBlock* batch = fullBatches; batch; batch = batch->nextBatch) {
            FreeBlock* b = batch;
            for (size_t i = 0; i < batchCountOf(c); ++i, b = b->next)
                visit(b);
        }
        for (FreeBlock* b = partial.head; b; b = b->next)
            visit(b);
    }
};

// Blocks being put back into batches, without the pool's lock.
struct Rebuilt {
    FreeBlock* fullBatches = nullptr;
    FreeBlock* lastBatch = nullptr;
    FreeList partial;

    void add(size_t c, FreeBlock* b) {
        partial.push(b);
        if (partial.count == batchCountOf(c)) {
            FreeBlock* head = std::exchange(partial, {}).head;
            head->nextBatch = fullBatches;
            if (!fullBatches)
                lastBatch = head;
            fullBatches = head;
        }
    }
};

} // namespace

void startTree() {
    gGeneration.fetch_add(1, std::memory_order_relaxed);
}

namespace {

constexpr size_t kPageSize = 4096;
constexpr size_t kPagesPerSlab = kSlabSize / kPageSize;

// What the free blocks of one slab cover, counted on a release.
struct SlabCount {
    size_t carved = 0;
    size_t dropped = 0;             // free bytes already taken out of the lists
    size_t free = 0;                // free bytes in the lists
    std::vector<uint16_t> pageFree; // free bytes a page, filled in for slabs that stay
};

} // namespace

size_t releaseFreeSlabs() {
    SharedPool& pool = shared();
    ClassBlocks taken[kClassCount];
    std::unordered_map<uintptr_t, SlabCount> counts; // by slab
    std::lock_guard releasing(pool.releaseMutex);
    {
        std::lock_guard lock(pool.mutex);
        for (size_t c = 0; c < kClassCount; ++c) {
            taken[c].fullBatches = std::exchange(pool.fullBatches[c], nullptr);
            taken[c].partial = std::exchange(pool.partial[c], {});
            pool.restock(c);
        }
        // Only slabs no thread cuts from any more can be wholly free.
        for (const auto& [slab, info] : pool.slabs)
            if (info.carved)
                counts.emplace(slab, SlabCount{.carved = *info.carved, .dropped = info.dropped});
    }
    // The walks over the free blocks touch each one, so they run without the lock:
    // threads that need blocks meanwhile cut fresh ones.
    for (size_t c = 0; c < kClassCount; ++c) {
        taken[c].forEach(c, [&](FreeBlock* b) {
            auto it = counts.find(slabOf(b));
            if (it != counts.end())
                it->second.free += blockSizeOf(c);
        });
    }
    // A wholly free slab goes, bar a few kept for the next scan. In a slab that still
    // holds live blocks (a tree was made while the one before it was alive), the pages
    // its free blocks cover whole go instead.
    std::vector<uintptr_t> released;
    size_t kept = 0;
    for (auto& [slab, count] : counts) {
        if (count.free + count.dropped == count.carved) {
            if (kept++ >= kReservedSlabs)
                released.push_back(slab);
        } else if (count.free > 0) {
            count.pageFree.assign(kPagesPerSlab, 0);
        }
    }
    for (uintptr_t slab : released)
        counts.erase(slab);
    std::unordered_map<uintptr_t, bool> releasedSet;
    for (uintptr_t slab : released)
        releasedSet.emplace(slab, true);
    for (size_t c = 0; c < kClassCount; ++c) {
        taken[c].forEach(c, [&](FreeBlock* b) {
            auto it = counts.find(slabOf(b));
            if (it == counts.end() || it->second.pageFree.empty())
                return;
            size_t from = reinterpret_cast<uintptr_t>(b) - it->first;
            const size_t to = from + blockSizeOf(c);
            while (from < to) {
                const size_t pageEnd = (from / kPageSize + 1) * kPageSize;
                const size_t end = std::min(to, pageEnd);
                it->second.pageFree[from / kPageSize] += uint16_t(end - from);
                from = end;
            }
        });
    }
    // A page goes when free blocks cover every byte of it that was ever cut. The blocks
    // that start in it leave the lists (their links are in it); one that starts before it
    // and reaches into it stays, and its tail is simply zero when it is used again.
    auto pageGoes = [&](const SlabCount& count, size_t offset) {
        const size_t page = offset / kPageSize;
        const size_t cut =
            std::min(kPageSize, count.carved > page * kPageSize ? count.carved - page * kPageSize : 0);
        return cut > 0 && count.pageFree[page] == cut;
    };
    Rebuilt rebuilt[kClassCount];
    for (size_t c = 0; c < kClassCount; ++c) {
        // Links are read before a block is put on another list.
        std::vector<FreeBlock*> batchHeads;
        for (FreeBlock* batch = taken[c].fullBatches; batch; batch = batch->nextBatch)
            batchHeads.push_back(batch);
        auto keep = [&](FreeBlock* b) {
            const uintptr_t slab = slabOf(b);
            if (releasedSet.contains(slab))
                return;
            auto it = counts.find(slab);
            if (it != counts.end() && !it->second.pageFree.empty() &&
                pageGoes(it->second, reinterpret_cast<uintptr_t>(b) - slab)) {
                it->second.dropped += blockSizeOf(c);
                return;
            }
            rebuilt[c].add(c, b);
        };
        for (FreeBlock* head : batchHeads) {
            FreeBlock* b = head;
            for (size_t i = 0; i < batchCountOf(c); ++i) {
                FreeBlock* next = b->next;
                keep(b);
                b = next;
            }
        }
        for (FreeBlock* b = taken[c].partial.head; b;) {
            FreeBlock* next = b->next;
            keep(b);
            b = next;
        }
    }
    // Before the kept blocks go back: one of them may reach into a page that goes, and
    // whatever is written there once it is handed out must not be undone.
    for (const auto& [slab, count] : counts) {
        if (count.pageFree.empty())
            continue;
        for (size_t page = 0; page < kPagesPerSlab;) {
            if (!pageGoes(count, page * kPageSize)) {
                ++page;
                continue;
            }
            size_t last = page;
            while (last + 1 < kPagesPerSlab && pageGoes(count, (last + 1) * kPageSize))
                ++last;
            ::madvise(reinterpret_cast<void*>(slab + page * kPageSize), (last - page + 1) * kPageSize,
                      MADV_DONTNEED);
            page = last + 1;
        }
    }
    {
        std::lock_guard lock(pool.mutex);
        for (size_t c = 0; c < kClassCount; ++c) {
            Rebuilt& r = rebuilt[c];
            if (r.fullBatches) {
                r.lastBatch->nextBatch = pool.fullBatches[c];
                pool.fullBatches[c] = r.fullBatches;
                pool.restock(c);
            }
            pool.give(c, r.partial);
        }
        for (uintptr_t slab : released)
            pool.slabs.erase(slab);
        for (const auto& [slab, count] : counts)
            pool.slabs.at(slab).dropped = count.dropped;
    }
    for (uintptr_t slab : released)
        ::munmap(reinterpret_cast<void*>(slab), kSlabSize);
    return released.size();
}

void releaseFreeMemory() {
    // This thread's own blocks go first, so the slabs they are in can be wholly free.
    if (!tCacheGone) {
        ThreadCache& tc = cache();
        SharedPool& pool = shared();
        std::lock_guard lock(pool.mutex);
        for (size_t c = 0; c < kClassCount; ++c)
            pool.give(c, std::exchange(tc.lists[c], {}));
    }
    try {
        std::thread([] {
            releaseFreeSlabs();
            // The children lists and the scan's temporaries come from the general allocator,
            // which keeps freed pages unless asked.
            ::malloc_trim(0);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the memory stays for the next scan, as it did before.
    }
}

#endif

} // namespace qv::NodeAllocator

#include "model/core/NodeAllocator.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <set>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qv {
namespace {

// Tests of how the pool hands memory around; a build that routes nodes through the
// general allocator has no pool to test.
#define SKIP_WITHOUT_POOL()                                                                                  \
    if (!NodeAllocator::kIsPooled)                                                                           \
    GTEST_SKIP() << "nodes come from the general allocator in this build"

TEST(NodeAllocator, BlocksOfEverySizeAreDistinctAndKeepTheirContents) {
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (size_t size = 1; size <= NodeAllocator::kMaxPooledSize + 40; size += 7) {
        for (int i = 0; i < 50; ++i) {
            auto* p = static_cast<unsigned char*>(NodeAllocator::allocate(size));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
            std::memset(p, int(size & 0xff), size);
            blocks.emplace_back(p, size);
        }
    }
    for (auto [p, size] : blocks)
        for (size_t i = 0; i < size; ++i)
            ASSERT_EQ(p[i], (unsigned char)(size & 0xff)) << "block of " << size << " overwritten";
    for (auto [p, size] : blocks)
        NodeAllocator::deallocate(p, size);
}

TEST(NodeAllocator, FreedBlocksAreReusedForTheSameSize) {
    SKIP_WITHOUT_POOL();
    void* a = NodeAllocator::allocate(72);
    NodeAllocator::deallocate(a, 72);
    EXPECT_EQ(NodeAllocator::allocate(70), a); // same 8-byte class
    NodeAllocator::deallocate(a, 70);
}

TEST(NodeAllocator, BlocksFreedByAThreadThatEndedServeOtherThreads) {
    SKIP_WITHOUT_POOL();
    // A replaced tree is freed on a short-lived background thread; its memory must not
    // be stranded with that thread.
    constexpr size_t kSize = 200;
    std::vector<void*> made;
    std::thread maker([&] {
        for (int i = 0; i < 1000; ++i)
            made.push_back(NodeAllocator::allocate(kSize));
    });
    maker.join();
    std::thread freer([&] {
        for (void* p : made)
            NodeAllocator::deallocate(p, kSize);
    });
    freer.join();
    std::set<void*> freed(made.begin(), made.end());
    std::vector<void*> again;
    std::thread user([&] {
        for (int i = 0; i < 1000; ++i)
            again.push_back(NodeAllocator::allocate(kSize));
    });
    user.join();
    size_t reused = 0;
    for (void* p : again)
        reused += freed.count(p);
    EXPECT_EQ(reused, again.size());
    for (void* p : again)
        NodeAllocator::deallocate(p, kSize);
}

// A rescan: the old tree is freed on one thread while the new scan starts on a fresh
// thread (which allocates a node or two) and runs on workers (which allocate the rest).
// Whatever the first two threads do, the workers must get the freed memory back.
struct HandOverCase {
    const char* name;
    bool freerStillRunning;  // the freeing thread has not ended when the workers allocate
    bool scanThreadTakesOne; // a thread that stays alive allocated one block first
};

void PrintTo(const HandOverCase& c, std::ostream* os) {
    *os << c.name;
}

class NodeAllocatorHandOver : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(NodeAllocatorHandOver, MemoryFreedOnOneThreadServesTheNextThreadsThatAllocate) {
    SKIP_WITHOUT_POOL();
    const HandOverCase& param = GetParam();
    constexpr size_t kSize = 120;
    constexpr int kCount = 20000;

    std::vector<void*> made;
    std::thread maker([&] {
        for (int i = 0; i < kCount; ++i)
            made.push_back(NodeAllocator::allocate(kSize));
    });
    maker.join();

    std::promise<void> freed, freerMayEnd;
    std::thread freer([&] {
        for (void* p : made)
            NodeAllocator::deallocate(p, kSize);
        freed.set_value();
        if (param.freerStillRunning)
            freerMayEnd.get_future().wait();
    });
    freed.get_future().wait();
    if (!param.freerStillRunning)
        freer.join();

    void* taken = nullptr;
    std::promise<void> tookOne, takerMayEnd;
    std::thread taker;
    if (param.scanThreadTakesOne) {
        taker = std::thread([&] {
            taken = NodeAllocator::allocate(kSize);
            tookOne.set_value();
            takerMayEnd.get_future().wait();
            NodeAllocator::deallocate(taken, kSize);
        });
        tookOne.get_future().wait();
    }

    const std::set<void*> freedBlocks(made.begin(), made.end());
    std::vector<void*> again;
    std::thread worker([&] {
        for (int i = 0; i < kCount; ++i)
            again.push_back(NodeAllocator::allocate(kSize));
    });
    worker.join();
    size_t reused = 0;
    for (void* p : again)
        reused += freedBlocks.count(p);
    // Each of the other two threads may keep a bounded batch, never the whole tree.
    EXPECT_GE(reused, size_t(kCount) * 9 / 10) << "of " << kCount << " freed blocks";

    if (param.scanThreadTakesOne) {
        takerMayEnd.set_value();
        taker.join();
    }
    if (param.freerStillRunning) {
        freerMayEnd.set_value();
        freer.join();
    }
    for (void* p : again)
        NodeAllocator::deallocate(p, kSize);
}

INSTANTIATE_TEST_SUITE_P(Threads, NodeAllocatorHandOver,
                         ::testing::Values(HandOverCase{"FreerRunningOn", true, false},
                                           HandOverCase{"ScanThreadTookOne", false, true},
                                           HandOverCase{"Both", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NodeAllocator, ShortLivedThreadsCarryOnTheSameSlab) {
    SKIP_WITHOUT_POOL();
    // Every scan starts on a thread of its own that makes a few nodes and ends; if each
    // such thread left the rest of its slab behind, memory would grow with every scan.
    // No node has this size, so at most a few blocks of it wait in the pool; after them
    // the threads cut fresh blocks, and each should follow on from the one before.
    constexpr size_t kSize = 24;
    constexpr int kThreads = 200;
    std::vector<void*> blocks;
    for (int i = 0; i < kThreads; ++i)
        std::thread([&] { blocks.push_back(NodeAllocator::allocate(kSize)); }).join();
    int adjacent = 0;
    for (size_t i = 1; i < blocks.size(); ++i)
        adjacent += static_cast<char*>(blocks[i]) == static_cast<char*>(blocks[i - 1]) + kSize;
    EXPECT_GE(adjacent, kThreads / 2);
    for (void* p : blocks)
        NodeAllocator::deallocate(p, kSize);
}

// A rescan makes the new tree while the old one is alive, then frees the old one: the
// slabs that leaves wholly free go back to the system (a few stay for the next scan), and
// the memory that stays still serves.
TEST(NodeAllocator, WhollyFreeSlabsGoBackToTheSystemAndTheRestStillServes) {
    SKIP_WITHOUT_POOL();
    constexpr size_t kSize = 248;     // a size no node of these tests has, so these slabs are ours alone
    constexpr int kCount = 40 * 4096; // about 40 slabs
    constexpr uintptr_t kSlabMask = ~uintptr_t(1024 * 1024 - 1);
    // The replaced tree, then its successor, made while it is still alive.
    std::vector<void*> made, next;
    std::thread maker([&] {
        for (int i = 0; i < kCount; ++i)
            made.push_back(NodeAllocator::allocate(kSize));
        NodeAllocator::startTree();
        for (int i = 0; i < 1000; ++i)
            next.push_back(NodeAllocator::allocate(kSize));
    });
    maker.join();
    std::set<uintptr_t> slabs, nextSlabs;
    for (void* p : made)
        slabs.insert(reinterpret_cast<uintptr_t>(p) & kSlabMask);
    for (void* p : next)
        nextSlabs.insert(reinterpret_cast<uintptr_t>(p) & kSlabMask);
    for (uintptr_t slab : nextSlabs)
        EXPECT_FALSE(slabs.contains(slab)) << "a slab holds blocks of both trees";
    std::thread freer([&] {
        for (void* p : made)
            NodeAllocator::deallocate(p, kSize);
    });
    freer.join();

    EXPECT_GE(NodeAllocator::releaseFreeSlabs(), 1u);
    size_t unmapped = 0;
    for (uintptr_t slab : slabs)
        unmapped += ::msync(reinterpret_cast<void*>(slab), 4096, MS_ASYNC) != 0 && errno == ENOMEM;
    // Kept: the few reserved slabs and the one the making thread had not finished.
    EXPECT_GE(unmapped + 6, slabs.size()) << "of " << slabs.size() << " slabs";

    std::vector<unsigned char*> again;
    std::thread user([&] {
        for (int i = 0; i < kCount; ++i) {
            auto* p = static_cast<unsigned char*>(NodeAllocator::allocate(kSize));
            std::memset(p, i & 0xff, kSize);
            again.push_back(p);
        }
    });
    user.join();
    EXPECT_EQ(std::set<unsigned char*>(again.begin(), again.end()).size(), again.size());
    for (size_t i = 0; i < again.size(); ++i)
        ASSERT_EQ(again[i][kSize - 1], (unsigned char)(i & 0xff));
    for (unsigned char* p : again)
        NodeAllocator::deallocate(p, kSize);
    for (void* p : next)
        NodeAllocator::deallocate(p, kSize);
}

// A slab that still holds a few live blocks cannot go, but the pages its free blocks
// cover whole can; once the last blocks are freed too, the slab goes.
TEST(NodeAllocator, PagesOfFreeBlocksGoBackWhileTheirSlabStillHoldsLiveOnes) {
    SKIP_WITHOUT_POOL();
    constexpr size_t kSize = 240; // a size of its own among these tests
    constexpr int kCount = 8 * 4096;
    constexpr int kEvery = 64; // one live block every few pages
    constexpr uintptr_t kSlabMask = ~uintptr_t(1024 * 1024 - 1);
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char*> made;
    std::thread maker([&] {
        for (int i = 0; i < kCount; ++i) {
            auto* p = static_cast<unsigned char*>(NodeAllocator::allocate(kSize));
            std::memset(p, i & 0xff, kSize);
            made.push_back(p);
        }
    });
    maker.join();
    std::set<uintptr_t> slabs, livePages;
    for (int i = 0; i < kCount; ++i) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(made[size_t(i)]);
        slabs.insert(at & kSlabMask);
        if (i % kEvery == 0)
            for (uintptr_t p = at & ~uintptr_t(page - 1); p < at + kSize; p += page)
                livePages.insert(p);
    }
    std::thread freer([&] {
        for (int i = 0; i < kCount; ++i)
            if (i % kEvery != 0)
                NodeAllocator::deallocate(made[size_t(i)], kSize);
    });
    freer.join();
    NodeAllocator::releaseFreeSlabs();

    for (int i = 0; i < kCount; i += kEvery)
        for (size_t b = 0; b < kSize; ++b)
            ASSERT_EQ(made[size_t(i)][b], (unsigned char)(i & 0xff)) << "a live block lost its content";
    // Pages of the blocks made that hold no live block: resident or not.
    size_t freePages = 0, residentFreePages = 0;
    std::set<uintptr_t> seen;
    for (unsigned char* p : made) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(page - 1);
        if (livePages.contains(at) || !seen.insert(at).second)
            continue;
        unsigned char resident = 0;
        ASSERT_EQ(::mincore(reinterpret_cast<void*>(at), page, &resident), 0);
        ++freePages;
        residentFreePages += resident & 1;
    }
    // Kept: the slab the making thread had not finished, and those a few blocks reach into.
    EXPECT_LE(residentFreePages * 4, freePages)
        << residentFreePages << " of " << freePages << " still resident";

    std::thread rest([&] {
        for (int i = 0; i < kCount; i += kEvery)
            NodeAllocator::deallocate(made[size_t(i)], kSize);
    });
    rest.join();
    NodeAllocator::releaseFreeSlabs();
    size_t unmapped = 0;
    for (uintptr_t slab : slabs)
        unmapped += ::msync(reinterpret_cast<void*>(slab), 4096, MS_ASYNC) != 0 && errno == ENOMEM;
    EXPECT_GE(unmapped + 6, slabs.size()) << "of " << slabs.size() << " slabs";
}

} // namespace
} // namespace qv

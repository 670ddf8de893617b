/*
 * Checks that live blocks do not overwrite each other and that freed ones are handed out again, on
 * one thread and across threads. Callers pass the size again when they free a block.
 */
#include "model/NodeAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace qv {
namespace {

TEST(NodeAllocator, BlocksOfEverySizeAreDistinctAndKeepTheirContents) {
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    // Steps of 7 give sizes with varying remainders modulo 8, and the extra 40 bytes take the loop
    // past the pooled limit.
    for (size_t size = 1; size <= NodeAllocator::kMaxPooledSize + 40; size += 7) {
        for (int i = 0; i < 50; ++i) {
            auto* p = static_cast<unsigned char*>(NodeAllocator::allocate(size));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
            // Blocks stay allocated until all are filled, so a write that strays into a block of
            // another size shows up in the check below.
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
    void* a = NodeAllocator::allocate(72);
    NodeAllocator::deallocate(a, 72);
    // Both 70 and 72 round up to 72.
    EXPECT_EQ(NodeAllocator::allocate(70), a); // same 8-byte class
    NodeAllocator::deallocate(a, 70);
}

TEST(NodeAllocator, BlocksFreedByAThreadThatEndedServeOtherThreads) {
    // A replaced tree is freed on a short-lived background thread; its memory must not
    // be stranded with that thread.
    constexpr size_t kSize = 200;
    std::vector<void*> made;
    std::thread maker([&] {
        for (int i = 0; i < 1000; ++i)
            made.push_back(NodeAllocator::allocate(kSize));
    });
    // Joined before the next thread starts, so the blocks are freed by a thread that did not
    // allocate them.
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
    // All 1000 blocks must come from the freed set, not just some.
    EXPECT_EQ(reused, again.size());
    for (void* p : again)
        NodeAllocator::deallocate(p, kSize);
}

} // namespace
} // namespace qv

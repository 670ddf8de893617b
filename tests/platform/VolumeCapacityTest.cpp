/*
 * Checks how the figures statvfs reports become a total and an available byte count: first with
 * made-up figures handed to volumeCapacityFrom, then by asking volumeCapacity about a real
 * directory and about a path that is not there.
 */
#include "platform/VolumeCapacity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace qv {
namespace {

struct statvfs figures(uint64_t frsize, uint64_t bsize, uint64_t blocks, uint64_t bfree, uint64_t bavail) {
    struct statvfs fs {};
    fs.f_frsize = frsize;
    fs.f_bsize = bsize;
    fs.f_blocks = blocks;
    fs.f_bfree = bfree;
    fs.f_bavail = bavail;
    return fs;
}

// The total is the used blocks plus those an ordinary user may still take: 1000 less 300 free is
// 700, and 250 available make 950, times 4096. With 20 free out of 10 blocks the used part counts
// as zero, which leaves the 5 available.
TEST(VolumeCapacity, TotalLeavesOutTheSuperuserReserve) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // Times 4096 this no longer fits in 64 bits, so both figures must stop at kMax instead of
    // wrapping.
    constexpr uint64_t kHuge = std::numeric_limits<uint64_t>::max() / 2;
    struct Case {
        const char* label;
        struct statvfs fs;
        VolumeCapacity expected;
    } cases[] = {
        {"reserve left out",
         figures(4096, 65536, 1000, 300, 250),
         {.total = 950 * 4096, .available = 250 * 4096}},
        {"no fragment size", figures(0, 512, 10, 5, 5), {.total = 10 * 512, .available = 5 * 512}},
        {"full volume", figures(4096, 4096, 100, 0, 0), {.total = 100 * 4096, .available = 0}},
        {"free beyond blocks", figures(4096, 4096, 10, 20, 5), {.total = 5 * 4096, .available = 5 * 4096}},
        {"saturates", figures(4096, 4096, kHuge, 0, kHuge), {.total = kMax, .available = kMax}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(volumeCapacityFrom(c.fs), c.expected) << c.label;
}

TEST(VolumeCapacity, ReadsTheVolumeOfAnExistingPathOnly) {
    auto tmp = volumeCapacity(std::filesystem::temp_directory_path().string());
    ASSERT_TRUE(tmp);
    EXPECT_GT(tmp->total, 0);
    EXPECT_LE(tmp->available, tmp->total);
    EXPECT_EQ(volumeCapacity("/no/such/path/here"), std::nullopt);
}

} // namespace
} // namespace qv

/*
 * Checks two helpers that classify files by where their bytes live: one finds nodes whose storage
 * another node also uses, the other finds files kept in cloud folders. The tracker tests register
 * nodes under a device and stream number, then read the return value, the flag on the nodes and
 * the count of shared streams. The detector tests build prefixes from a home folder and hand them,
 * with a file's flags and path, to the status call. The last test changes the HOME variable of the
 * whole process.
 */
#include "model/core/SharedStorageTracker.h"
#include "model/core/CloudStatusDetector.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qv {
namespace {

FileNodePtr fileNode(int64_t allocated = 4096) {
    return FileNode::create({.name = "f", .logicalSize = allocated, .allocatedSize = allocated});
}

TEST(SharedStorageTracker, ThreeLinksToOneFileAreOneSharedStream) {
    SharedStorageTracker tracker;
    EXPECT_EQ(tracker.duplicateStreamCount(), 0);
    FileNodePtr a = fileNode(), b = fileNode(), c = fileNode();
    EXPECT_TRUE(tracker.registerNode(3, 99, *a));
    EXPECT_FALSE(a->sharesStorage()) << "a stream met once is not shared";
    // Registering b answers false for b but also flags a, so the tracker has to be able to reach
    // the first node of a stream again later.
    EXPECT_FALSE(tracker.registerNode(3, 99, *b));
    EXPECT_TRUE(a->sharesStorage());
    EXPECT_FALSE(tracker.registerNode(3, 99, *c));
    // Streams are counted, not extra links: three nodes on key 3/99 give 1, not 2.
    EXPECT_EQ(tracker.duplicateStreamCount(), 1);
    EXPECT_EQ(a->allocatedSize(), 4096) << "the first node keeps its size";
}

TEST(SharedStorageTracker, TheSameStreamOnAnotherDeviceIsAnotherKey) {
    SharedStorageTracker tracker;
    FileNodePtr a = fileNode(), b = fileNode();
    EXPECT_TRUE(tracker.registerNode(1, 500, *a));
    EXPECT_TRUE(tracker.registerNode(2, 500, *b));
    EXPECT_FALSE(a->sharesStorage());
    EXPECT_FALSE(b->sharesStorage());
    EXPECT_EQ(tracker.duplicateStreamCount(), 0);
}

TEST(SharedStorageTracker, ShardIsTheLowBitsOfTheSplitMixFinish) {
    // Device and stream are not interchangeable in the mix: 0/1 lands in shard 5 and 1/0 in shard
    // 15.
    struct Case {
        uint32_t device;
        uint64_t stream;
        size_t shard;
    } cases[] = {
        {0, 0, 0}, {0, 1, 5}, {1, 0, 15}, {16777220, 12345678, 1}, {0xffffffffu, ~uint64_t(0), 3}, {42, 7, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SharedStorageTracker::shardIndex(c.device, c.stream), c.shard)
            << c.device << "/" << c.stream;
}

TEST(SharedStorageTracker, ConcurrentRegistrationsFindExactlyOneFirstNodePerStream) {
    constexpr int kThreads = 8;
    constexpr int kStreams = 2000;
    SharedStorageTracker tracker;
    // Sized before the first thread starts, so the inner lists stay in place while running threads
    // read theirs and the main thread fills the next.
    std::vector<std::vector<FileNodePtr>> nodes(kThreads);
    std::atomic<int> firsts{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        for (int s = 0; s < kStreams; ++s)
            nodes[t].push_back(fileNode());
        threads.emplace_back([&, t] {
            for (int s = 0; s < kStreams; ++s) {
                // Of the 8 * 2000 = 16000 calls, 2000 return true. The other callers flag their
                // own node here; the flag of the first node is left to the tracker.
                if (tracker.registerNode(uint32_t(s % 3), uint64_t(s), *nodes[t][s]))
                    ++firsts;
                else
                    nodes[t][s]->setSharesStorage(true);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(firsts.load(), kStreams);
    EXPECT_EQ(tracker.duplicateStreamCount(), kStreams);
    for (const auto& list : nodes) {
        for (const FileNodePtr& n : list)
            EXPECT_TRUE(n->sharesStorage());
    }
}

TEST(CloudStatusDetector, DatalessFlagThenCloudFoldersDecideTheStatus) {
    const auto prefixes = CloudStatusDetector::cloudPrefixes("/home/me");
    ASSERT_EQ(prefixes, (std::vector<std::string>{"/home/me/Library/Mobile Documents/",
                                                  "/home/me/Library/CloudStorage/"}));
    // Flag 0x40000000 decides by itself, even outside the prefixes. Otherwise the path must begin
    // with a prefix, letter case and closing slash included, so the cloud folder itself does not
    // match.
    struct Case {
        uint32_t flags;
        const char* path;
        CloudStatus status;
    } cases[] = {
        {0x40000000, "/home/me/Library/Mobile Documents/a", CloudStatus::cloudPlaceholder},
        {0x40000000, "/elsewhere/b", CloudStatus::cloudPlaceholder},
        {0, "/home/me/Library/Mobile Documents", CloudStatus::notApplicable},
        {0, "/home/me/Library/Mobile Documents/x/y", CloudStatus::cloudDownloaded},
        {0, "/home/me/Library/CloudStorage/Drive/z", CloudStatus::cloudDownloaded},
        {0, "/home/me/library/cloudstorage/Drive/z", CloudStatus::notApplicable},
        {0, "/home/me/Documents/a", CloudStatus::notApplicable},
        {0x8000, "/home/me/Documents/a", CloudStatus::notApplicable},
    };
    CloudStatusDetector detector;
    for (const Case& c : cases)
        EXPECT_EQ(detector.status(c.flags, c.path, prefixes), c.status) << c.path;
}

TEST(CloudStatusDetector, TheHomeFolderComesFromHomeWithoutTrailingSeparator) {
    const test::ScopedVariable home("HOME", "/home/me//");
    // Both closing slashes have to go, or the prefixes built from this folder would contain a run
    // of three.
    EXPECT_EQ(CloudStatusDetector::homeFolder(), "/home/me");
    EXPECT_EQ(CloudStatusDetector::currentUserCloudPrefixes().front(), "/home/me/Library/Mobile Documents/");
    ::unsetenv("HOME");
    // Without HOME the password database answers.
    EXPECT_TRUE(CloudStatusDetector::homeFolder().has_value());
}

} // namespace
} // namespace qv

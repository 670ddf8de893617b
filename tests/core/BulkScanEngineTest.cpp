/*
 * Checks BulkScanEngine by comparing three things after a scan: the node tree it returns, the
 * summary it prints to stdout and the space accounting. The fixture tests scan a real temporary
 * tree, while the others feed the engine listings held in memory, so that sizes, ids and devices
 * can be chosen exactly. Behaviour is steered through the engine's constructor arguments: a device
 * lookup, a test for the system root, a limit on subfolder scans, a directory reader and a worker
 * pool. Wrapped readers count, delay, alter or fail the reads, and since the engine may call them
 * from several threads, their counters are atomic or guarded by a mutex. Tests that cancel a scan
 * also check that nothing was printed.
 */
#include "model/core/BulkScanEngine.h"

#include "ScanTestSupport.h"
#include "model/core/WorkerPool.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

namespace qv {
namespace {

using namespace qv::test;

// With no device known for the root, an entry cannot be found to lie on another volume, so no test
// using this loses entries to the device check.
std::optional<int32_t> noDevice(const std::string&) {
    return std::nullopt;
}
// Keeps the skip set for the system root out of play, so every folder in a listing gets read.
bool neverSystemRoot(const std::string&) {
    return false;
}

class BulkScanFixture : public ::testing::Test {
protected:
    // The count includes the root itself, which is why a root that cannot be read still gives one
    // item.
    static constexpr int kNodeCount = kFixtureNodeCount;
    static constexpr const char* kBadName = kFixtureBadName;

    // GoogleTest builds a new fixture object for each test and calls this first, so folders that
    // one test adds do not change the node count another test relies on.
    void SetUp() override {
        root = dir.path();
        makeFixtureTree(dir);
    }

    struct Outcome {
        ScanResult result;
        BulkSummary summary;
    };

    // Meant for scans that should run to the end: the callers dereference result.root right away,
    // and a cancelled scan has no root. The summary is parsed from the text captured while the
    // scan ran.
    Outcome scan(BulkScanEngine& engine) {
        CapturedScan scanned = scanCapturingStdout(engine, root);
        EXPECT_FALSE(scanned.cancelled);
        return {scanned.result, parseBulkSummary(scanned.printed)};
    }

    TempDir dir;
    std::string root;
};

TEST_F(BulkScanFixture, FixtureTreeIsScannedWithItsFlagsAndLinksCountedOnce) {
    BulkScanEngine engine(defaultDeviceIDProvider, isRootPath, 8);
    Outcome out = scan(engine);
    const FileNode& r = *out.result.root;

    // Only the root keeps its location; every other one is built when first asked for.
    for (const FileNode* n : allNodes(r))
        EXPECT_EQ(n->hasCachedUrl(), n == &r) << n->name();
    EXPECT_EQ(r.url(), root);
    // The name is whatever follows the last slash, so a root of "/a/b" would be named "b".
    EXPECT_EQ(r.name(), root.substr(root.rfind('/') + 1));
    EXPECT_FALSE(r.parent());
    ASSERT_NE(childNamed(r, "._x"), nullptr) << "an ordinary file with space of its own";
    EXPECT_EQ(childNamed(r, "._x")->logicalSize(), 5);
    EXPECT_TRUE(childNamed(r, ".profile")->isHidden());
    EXPECT_TRUE(childNamed(r, ".hiddendir")->isHidden());
    EXPECT_FALSE(childNamed(r, "a.txt")->isHidden());

    // The link stays a leaf with no children. Following it would add nodes beyond the fixture's
    // count.
    const FileNode* link = childNamed(r, "linkToDir");
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->isDirectory());
    EXPECT_EQ(link->childCount(), 0u);
    ASSERT_NE(childNamed(r, "fifo"), nullptr);
    EXPECT_FALSE(childNamed(r, "fifo")->isDirectory());

    const FileNode* bad = childNamed(r, kBadName);
    ASSERT_NE(bad, nullptr);
    // The path is rebuilt from the parent's location and the stored name, so lstat finds the file
    // only if every byte of that name was kept as the directory gave it.
    struct stat st {};
    EXPECT_EQ(::lstat(bad->url().c_str(), &st), 0) << "a raw-byte name must still name the file";
    EXPECT_EQ(bad->logicalSize(), 20);

    const FileNode* empty = childNamed(r, "empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isDirectory());
    EXPECT_EQ(empty->childCount(), 0u);
    EXPECT_FALSE(empty->isRestricted());
    EXPECT_FALSE(empty->sharesStorage());
    EXPECT_EQ(empty->allocatedSize(), allocatedOf(dir / "empty")) << "a folder's own blocks count";
    EXPECT_GT(empty->allocatedSize(), 0);

    const FileNode* links = childNamed(r, "links");
    ASSERT_NE(links, nullptr);
    ASSERT_EQ(links->childCount(), 3u);
    // Three hard links lead to one 5000-byte file. Each reports the full logical size, but just
    // one carries the blocks. Counting the charged links leaves open which of the three that is.
    int charged = 0;
    for (const FileNodePtr& h : links->children()) {
        EXPECT_TRUE(h->sharesStorage()) << h->name();
        EXPECT_EQ(h->logicalSize(), 5000);
        charged += h->allocatedSize() > 0;
    }
    EXPECT_EQ(charged, 1);
    // One link's blocks plus the folder's own blocks: adding h2 and h3 as well would count the
    // same disk space three times.
    EXPECT_EQ(links->allocatedSize(), allocatedOf(dir / "links/h1") + allocatedOf(dir / "links"));
    // A folder is flagged as sharing only when repeats leave it with nothing charged. Here one
    // link was charged, so the flag stays off.
    EXPECT_FALSE(links->sharesStorage());

    const FileNode* deeper = childNamed(*childNamed(r, "sub"), "deeper");
    ASSERT_NE(deeper, nullptr);
    EXPECT_EQ(deeper->url(), dir / "sub/deeper");

    EXPECT_EQ(allNodes(r).size(), size_t(kNodeCount));
    EXPECT_EQ(out.summary.items, kNodeCount);
    EXPECT_EQ(out.summary.restricted, 0);
    EXPECT_EQ(out.summary.mountSkipped, 0);
    // This counts distinct shared files, not the links to them: three links to one file make 1.
    EXPECT_EQ(out.summary.sharedStreams, 1);

    LeafTotals leaves = leafTotals(r);
    // Allocated size includes the blocks that folders use for themselves, while logical size,
    // checked next, is the sum of the leaves alone.
    EXPECT_EQ(r.allocatedSize(), leaves.allocated + ownBlocksOfFolders(r, ownBlocksOnDisk));
    EXPECT_EQ(r.logicalSize(), leaves.logical);
    // The fixed sizes add up to 26041, with the hard-linked file counted at its full 5000 for each
    // of its links. The symbolic link's size is taken from its node because it is the length of
    // the target path.
    EXPECT_EQ(r.logicalSize(), 1000 + 10 + 5 + 20 + 3 * 5000 + 10000 + 5 + 1 + link->logicalSize());
    expectFolderSumsHold(r, ownBlocksOnDisk);

    const SpaceAccounting& a = out.result.accounting;
    EXPECT_EQ(a.enumeratedAllocatedSize, r.allocatedSize());
    EXPECT_EQ(a.restrictedPathCount, 0);
    // Capacity depends on the machine running the test, so only its bounds can be checked.
    EXPECT_GT(a.volumeTotalCapacity, 0);
    EXPECT_LE(a.volumeAvailableCapacity, a.volumeTotalCapacity);
}

TEST_F(BulkScanFixture, OneSubfolderAtATimeGivesListingOrderAndTheSameTotalsAsEight) {
    // Count reads in flight: with one subfolder scan per folder the walk is sequential.
    std::atomic<int> inFlight{0}, maxInFlight{0};
    auto reader = [&](const std::string& path, std::span<const std::string> untouched) {
        int now = ++inFlight;
        int seen = maxInFlight.load();
        // Raises the maximum without a lock. A failed exchange reloads seen: with now at 3 and
        // seen at 1, another thread storing 2 makes the exchange fail, seen becomes 2, and the
        // next try stores 3. The loop ends early once the stored maximum is at least now.
        while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {
        }
        // Holds each read open for a moment so that two overlapping reads would actually be
        // counted together.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        BulkListing listing = BulkDirectoryReader::readListing(path, untouched);
        --inFlight;
        return listing;
    };
    BulkScanEngine one(defaultDeviceIDProvider, isRootPath, 1, reader);
    BulkScanEngine eight(defaultDeviceIDProvider, isRootPath, 8);
    Outcome a = scan(one);
    Outcome b = scan(eight);
    // Only the engine with a limit of 1 uses the counting reader, so the second scan's parallel
    // reads do not affect this number.
    EXPECT_EQ(maxInFlight.load(), 1);

    EXPECT_EQ(a.result.root->logicalSize(), b.result.root->logicalSize());
    EXPECT_EQ(a.result.root->allocatedSize(), b.result.root->allocatedSize());
    EXPECT_EQ(a.summary.items, b.summary.items);
    EXPECT_EQ(a.summary.sharedStreams, b.summary.sharedStreams);

    // Files and links in the reader's order, then the subfolders in listing order.
    std::vector<std::string> expected, folders;
    // The conditional picks which vector receives the name, and one pass keeps the reader's order
    // within both groups.
    for (const BulkEntry& e : BulkDirectoryReader::readEntries(root))
        (e.objType == 2 ? folders : expected).push_back(e.name);
    expected.insert(expected.end(), folders.begin(), folders.end());
    EXPECT_EQ(childNames(*a.result.root), expected);
}

// Fails the listing of the named folders the way an unreadable folder does.
BulkScanEngine::DirectoryReader failingAt(std::set<std::string> paths, BulkParserError::Kind kind) {
    // The set and the kind are held by value in the closure, because the engine calls it long
    // after failingAt has returned.
    return [paths = std::move(paths), kind](const std::string& path, std::span<const std::string> untouched) {
        if (paths.contains(path))
            throw BulkParserError(kind, EACCES);
        return BulkDirectoryReader::readListing(path, untouched);
    };
}

// Failing to open a folder and failing while reading it must have the same outcome: the folder
// stays in the tree, flagged, with no children and zero sizes, not even its own blocks, and the
// rest of the scan goes on.
TEST_F(BulkScanFixture, UnreadableFoldersBecomeRestrictedEmptyNodes) {
    for (auto kind : {BulkParserError::Kind::openFailed, BulkParserError::Kind::readFailed}) {
        BulkScanEngine engine(defaultDeviceIDProvider, isRootPath, 4,
                              failingAt({dir / "sub", dir / "empty"}, kind));
        Outcome out = scan(engine);
        for (const char* name : {"sub", "empty"}) {
            const FileNode* n = childNamed(*out.result.root, name);
            ASSERT_NE(n, nullptr);
            EXPECT_TRUE(n->isRestricted());
            EXPECT_TRUE(n->isDirectory());
            EXPECT_EQ(n->childCount(), 0u);
            EXPECT_EQ(n->logicalSize(), 0);
            EXPECT_EQ(n->allocatedSize(), 0);
        }
        EXPECT_EQ(out.summary.restricted, 2);
        // The printed summary and the returned accounting report the restricted count separately,
        // so both are checked.
        EXPECT_EQ(out.result.accounting.restrictedPathCount, 2);
        EXPECT_EQ(out.summary.items, kNodeCount - 3); // b.bin, deeper and c.dat are not seen
        EXPECT_EQ(out.summary.items, long(allNodes(*out.result.root).size()));
        expectFolderSumsHold(*out.result.root, ownBlocksOnDisk);
    }
}

// The error does not escape from scan even when it hits the root: the caller still gets a tree,
// with the root's location in place, rather than an exception.
TEST_F(BulkScanFixture, AnUnreadableRootGivesATreeOfOneRestrictedFolder) {
    BulkScanEngine engine(defaultDeviceIDProvider, isRootPath, 4,
                          failingAt({root}, BulkParserError::Kind::openFailed));
    Outcome out = scan(engine);
    const FileNode& r = *out.result.root;
    EXPECT_TRUE(r.isRestricted());
    EXPECT_TRUE(r.isDirectory());
    EXPECT_EQ(r.childCount(), 0u);
    EXPECT_EQ(r.url(), root);
    EXPECT_EQ(out.summary.items, 1);
    EXPECT_EQ(out.summary.restricted, 1);
    EXPECT_EQ(out.result.accounting.restrictedPathCount, 1);
}

TEST_F(BulkScanFixture, EntriesOnAnotherDeviceByTheirOwnRecordAreNotCounted) {
    // Each row sets the root's device and the ones written into the records of sub and a.txt. An
    // entry is skipped only when both devices are known and differ: 7 against 9 is skipped, while
    // 7 against 0, or an unknown root against 9, is counted.
    struct Case {
        const char* label;
        std::optional<int32_t> rootDevice;
        uint32_t subDevice;  // what sub's record says; 0 when it says nothing
        uint32_t fileDevice; // what a.txt's record says
        bool subSkipped;
        bool fileSkipped;
    } cases[] = {
        {"folder on another device", 7, 9, 7, true, false},
        {"file on another device", 7, 7, 9, false, true},
        {"same device", 7, 7, 7, false, false},
        {"records without a device", 7, 0, 0, false, false},
        {"device unknown for the root", std::nullopt, 9, 9, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the root is asked about: a second stat of every folder by its path costs
        // time, and hangs for good on a dead network mount.
        auto provider = [&](const std::string& path) -> std::optional<int32_t> {
            EXPECT_EQ(path, root) << "the device of every entry is in its own record";
            return c.rootDevice;
        };
        auto reader = [&](const std::string& path, std::span<const std::string> untouched) {
            BulkListing listing = BulkDirectoryReader::readListing(path, untouched);
            // Every other entry is stamped with the root's made-up device. Left with their real
            // ids, they would all differ from 7 and be skipped too. When the root's device is
            // unknown they can keep what the disk reported.
            for (BulkEntry& e : listing.entries) {
                if (path == root && e.name == "sub")
                    e.deviceID = c.subDevice;
                else if (path == root && e.name == "a.txt")
                    e.deviceID = c.fileDevice;
                else if (c.rootDevice)
                    e.deviceID = uint32_t(*c.rootDevice);
            }
            return listing;
        };
        BulkScanEngine engine(provider, isRootPath, 4, reader);
        Outcome out = scan(engine);
        const FileNode* sub = childNamed(*out.result.root, "sub");
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(sub->isDirectory());
        EXPECT_FALSE(sub->isRestricted());
        EXPECT_EQ(sub->childCount() == 0, c.subSkipped);
        const FileNode* file = childNamed(*out.result.root, "a.txt");
        ASSERT_NE(file, nullptr);
        EXPECT_FALSE(file->isDirectory());
        // A skipped file keeps its node but loses both sizes, so the parent's sums leave it out
        // while the item count stays the same.
        EXPECT_EQ(file->logicalSize(), c.fileSkipped ? 0 : 1000);
        EXPECT_EQ(file->allocatedSize() == 0, c.fileSkipped);
        EXPECT_EQ(out.summary.mountSkipped, int(c.subSkipped) + int(c.fileSkipped));
        // Skipping sub removes the three nodes below it, b.bin, deeper and c.dat, but not sub
        // itself. Skipping a.txt removes no node.
        EXPECT_EQ(out.summary.items, c.subSkipped ? kNodeCount - 3 : kNodeCount);
        if (c.subSkipped) {
            EXPECT_EQ(sub->logicalSize(), 0);
            EXPECT_EQ(sub->allocatedSize(), 0);
        }
        expectFolderSumsHold(*out.result.root, ownBlocksOnDisk);
    }
}

TEST_F(BulkScanFixture, TheSystemRootSkipsTheFoldersThatMirrorOtherVolumes) {
    // Parents are listed before the folders inside them, so each folder's parent exists by the
    // time it is made.
    for (const char* d :
         {"Volumes", ".nofollow", "System", "System/Volumes", "System/Volumes/Data", "System/keep"})
        makeDir(dir / d);
    for (const char* f : {"Volumes/v", ".nofollow/n", "System/Volumes/Data/d", "System/keep/k"})
        writeFile(dir / f, 100);

    for (bool systemRoot : {true, false}) {
        SCOPED_TRACE(systemRoot ? "system root" : "ordinary folder");
        // The device lookup gives nothing here, so whatever mountSkipped counts comes from the
        // skip paths alone.
        BulkScanEngine engine(
            noDevice, [&](const std::string& p) { return systemRoot && p == root; }, 4);
        Outcome out = scan(engine);
        const FileNode& r = *out.result.root;
        const FileNode* system = childNamed(r, "System");
        ASSERT_NE(system, nullptr);
        for (const FileNode* skipped :
             {childNamed(r, "Volumes"), childNamed(r, ".nofollow"), childNamed(*system, "Volumes")}) {
            ASSERT_NE(skipped, nullptr);
            EXPECT_EQ(skipped->childCount() == 0, systemRoot) << skipped->name();
            EXPECT_FALSE(skipped->isRestricted());
        }
        // Only Volumes below System is left out: its sibling keep is read either way, which shows
        // that System itself is still entered.
        EXPECT_EQ(childNamed(*system, "keep")->childCount(), 1u);
        // The skip set has four paths but the count is 3, because System/Volumes/Data lies inside
        // System/Volumes, which is never listed.
        EXPECT_EQ(out.summary.mountSkipped, systemRoot ? 3 : 0);
    }

    // A root named in a roundabout way is the same root: its folders are still skipped.
    const std::string roundabout = root + "/.";
    // The predicate matches the root exactly as it was passed in, with the trailing "/.". The skip
    // set is built from the tidied path, so for "/x/." the engine still has to recognise
    // "/x/Volumes" as one of its children.
    BulkScanEngine dotted(
        noDevice, [&](const std::string& p) { return p == roundabout; }, 4);
    const ScanResult viaDot = scanCapturingStdout(dotted, roundabout).result;
    EXPECT_EQ(childNamed(*viaDot.root, "Volumes")->childCount(), 0u);
    EXPECT_EQ(childNamed(*childNamed(*viaDot.root, "System"), "Volumes")->childCount(), 0u);
    EXPECT_EQ(childNamed(*childNamed(*viaDot.root, "System"), "keep")->childCount(), 1u);

    // A scan rooted below "/" has no skip set, so System/Volumes is read.
    BulkScanEngine engine(noDevice, isRootPath, 4);
    ScanResult below = scanCapturingStdout(engine, dir / "System").result;
    EXPECT_EQ(childNamed(*childNamed(*below.root, "Volumes"), "Data")->childCount(), 1u);
}

TEST_F(BulkScanFixture, CancellingMidwayThrowsPrintsNothingAndLeavesNoReadRunning) {
    // Cancelling at read 1 strikes during the listing of the root itself. The later values strike
    // while subfolder scans are under way.
    for (int cancelAt : {1, 3, 6}) {
        SCOPED_TRACE(cancelAt);
        CancellationToken token;
        std::atomic<int> reads{0}, inFlight{0};
        auto reader = [&](const std::string& path, std::span<const std::string> untouched) {
            ++inFlight;
            // The atomic increment gives every read its own number, so exactly one of them cancels
            // the token, whichever thread it runs on.
            if (++reads == cancelAt)
                token.cancel();
            // Keeps neighbouring reads running when the cancel arrives, so the scan has something
            // to wait for before it can return.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            BulkListing listing = BulkDirectoryReader::readListing(path, untouched);
            --inFlight;
            return listing;
        };
        BulkScanEngine engine(defaultDeviceIDProvider, isRootPath, 8, reader);
        CapturedScan scanned = scanCapturingStdout(engine, root, token);
        // Taken as soon as the scan returns and compared again after 20 ms. The reader refers to
        // local variables of this loop body, so a read running later would touch objects that no
        // longer exist.
        int readsAtReturn = reads.load();
        EXPECT_TRUE(scanned.cancelled);
        EXPECT_FALSE(scanned.result.root);
        EXPECT_EQ(scanned.printed, "");
        EXPECT_EQ(inFlight.load(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(reads.load(), readsAtReturn) << "no job may run after the scan returned";
    }
}

TEST(BulkScanEngine, ACancelledTokenStopsTheScanBeforeAnyRead) {
    CancellationToken token;
    token.cancel();
    int reads = 0;
    // The token is cancelled before scan is called, so the reader should never run. It would
    // return an empty listing for the root, and only the counter would show that it had.
    BulkScanEngine engine(noDevice, neverSystemRoot, 4,
                          [&](const std::string&, std::span<const std::string>) {
                              ++reads;
                              return BulkListing{};
                          });
    CapturedScan scanned = scanCapturingStdout(engine, "/virtual", token);
    EXPECT_TRUE(scanned.cancelled);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(scanned.printed, "");
}

TEST(BulkScanEngine, AFailingReaderErrorOtherThanUnreadableEndsTheScanWithThatError) {
    VirtualTree tree;
    tree.listings["/v"] = {dirEntry("a"), dirEntry("b")};
    tree.listings["/v/a"] = {};
    BulkScanEngine engine(noDevice, neverSystemRoot, 2,
                          [&](const std::string& p, std::span<const std::string>) {
                              // A plain runtime_error is not a BulkParserError, so it must not
                              // turn "/v/b" into a restricted folder. It has to travel out of scan
                              // to the caller, even though its sibling "/v/a" reads without
                              // trouble.
                              if (p == "/v/b")
                                  throw std::runtime_error("disk on fire");
                              return tree(p);
                          });
    std::string printed;
    {
        StdoutCapture capture;
        try {
            engine.scan("/v", CancellationToken());
            ADD_FAILURE() << "the scan should have failed";
        } catch (const std::runtime_error&) {
        }
        // Collected after the catch, so it holds whatever was printed before the error came out. A
        // failed scan must not leave a summary behind.
        printed = capture.finish();
    }
    EXPECT_EQ(printed, "");
}

TEST(BulkScanEngine, SharedStreamsAreChargedOnceAndFlagTheFoldersLeftWithNothing) {
    // Builds a file of 4096 bytes whose identity is set freely. Two files can share storage
    // through the same file id and device with more than one link, or through the same non-zero
    // clone id.
    auto linked = [](std::string name, uint64_t fileID, uint32_t links, uint32_t device, uint64_t clone) {
        BulkEntry e = fileEntry(std::move(name), 4096, 4096);
        e.fileID = fileID;
        e.linkCount = links;
        e.deviceID = device;
        e.cloneID = clone;
        return e;
    };
    VirtualTree tree;
    tree.listings["/v"] = {linked("clone1", 1, 1, 5, 77), dirEntry("later"), dirEntry("empty"),
                           linked("single", 9, 1, 5, 0), dirEntry("other")};
    tree.listings["/v/later"] = {linked("clone2", 2, 1, 5, 77)};
    tree.listings["/v/empty"] = {};
    // The same file id on another device, or with a single link, is separate data; a
    // device id of 0 stands for the root's device. With the root's device known, files
    // on device 6 are not on the scanned volume at all and are left uncounted.
    tree.listings["/v/other"] = {linked("single-elsewhere", 9, 1, 6, 0), linked("first-of-pair", 3, 2, 6, 0),
                                 linked("root-device-twin", 3, 2, 5, 0), linked("zero-device", 3, 2, 0, 0)};

    struct Expected {
        const char* path;
        int64_t allocated;
        bool shares;
    };
    // With the root on device 5, zero-device counts as device 5 and matches root-device-twin by
    // file id 3, so the second is charged 0 and two streams are shared: that file and clone 77.
    // With the root unknown, file id 3 on devices 6, 5 and 0 makes three separate files, each
    // charged 4096, and only the clone pair is shared.
    struct Case {
        const char* label;
        std::optional<int32_t> rootDevice;
        std::vector<Expected> nodes;
        long sharedStreams;
    } cases[] = {
        {"root on device 5",
         5,
         {{"clone1", 4096, true},
          {"later/clone2", 0, true},
          {"single", 4096, false},
          {"other/single-elsewhere", 0, false},
          {"other/first-of-pair", 0, false},
          {"other/root-device-twin", 4096, true},
          {"other/zero-device", 0, true}},
         2},
        {"root device unknown",
         std::nullopt,
         {{"clone1", 4096, true},
          {"later/clone2", 0, true},
          {"single", 4096, false},
          {"other/single-elsewhere", 4096, false},
          {"other/first-of-pair", 4096, false},
          {"other/root-device-twin", 4096, false},
          {"other/zero-device", 4096, false}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A limit of 1 fixes the order of the walk, so the table can say which copy is charged.
        // The root's files come before its subfolders, hence clone1 pays and later/clone2 gets 0.
        // std::cref passes the tree by reference, so it must outlive the scan.
        BulkScanEngine engine([&](const std::string&) { return c.rootDevice; }, neverSystemRoot, 1,
                              std::cref(tree));
        CapturedScan scanned = scanCapturingStdout(engine, "/v");
        BulkSummary summary = parseBulkSummary(scanned.printed);
        const FileNode& r = *scanned.result.root;
        for (const Expected& e : c.nodes) {
            SCOPED_TRACE(e.path);
            std::string_view path = e.path;
            // Splits "later/clone2" into "later" and "clone2". Paths in the table are at most one
            // folder deep, which is all this lookup handles.
            const size_t slash = path.find('/');
            const FileNode* n =
                slash == std::string_view::npos
                    ? childNamed(r, path)
                    : childNamed(*childNamed(r, path.substr(0, slash)), path.substr(slash + 1));
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->allocatedSize(), e.allocated);
            EXPECT_EQ(n->sharesStorage(), e.shares);
        }
        // Also has nothing charged, but holds no repeats, so zero size alone must not set the
        // flag.
        EXPECT_FALSE(childNamed(r, "empty")->sharesStorage());
        EXPECT_EQ(summary.sharedStreams, c.sharedStreams);

        // "later" holds only a repeat, so it is left with nothing charged and is flagged.
        EXPECT_EQ(childNamed(r, "later")->allocatedSize(), 0);
        EXPECT_TRUE(childNamed(r, "later")->sharesStorage());
        EXPECT_FALSE(childNamed(r, "other")->sharesStorage());
        // Folders from these listings bring no blocks of their own, so the root's total equals
        // that of its leaves.
        EXPECT_EQ(r.allocatedSize(), leafTotals(r).allocated);
    }
}

TEST(BulkScanEngine, HiddenComesFromALeadingDotOrTheHiddenFlag) {
    BulkEntry flagged = fileEntry("flagged", 1, 1);
    // The name has no leading dot, so the flag alone must make this entry hidden.
    flagged.flags = 0x8000;
    BulkEntry dataless = fileEntry("dataless", 1, 0);
    dataless.flags = 0x40000000;
    VirtualTree tree;
    tree.listings["/v"] = {fileEntry(".dot", 1, 1), flagged, fileEntry("plain", 1, 1), dataless};
    BulkScanEngine engine(noDevice, neverSystemRoot, 1, std::cref(tree));
    ScanResult result = scanCapturingStdout(engine, "/v").result;
    EXPECT_TRUE(childNamed(*result.root, ".dot")->isHidden());
    EXPECT_TRUE(childNamed(*result.root, "flagged")->isHidden());
    EXPECT_FALSE(childNamed(*result.root, "plain")->isHidden());
    EXPECT_EQ(childNamed(*result.root, "dataless")->cloudStatus(), CloudStatus::cloudPlaceholder);
    EXPECT_EQ(childNamed(*result.root, "plain")->cloudStatus(), CloudStatus::notApplicable);
}

TEST(BulkScanEngine, ItemsUnderTheCloudFoldersOfTheHomeFolderAreDownloadedCloudItems) {
    // The trailing slash is deliberate: the cloud folders must still be matched as
    // "/v/home/me/Library/CloudStorage", without a doubled slash getting in the way. The optional
    // lets the override end before the test does.
    std::optional<ScopedVariable> home(std::in_place, "HOME", "/v/home/me/");
    VirtualTree tree;
    tree.listings["/v"] = {dirEntry("home"), fileEntry("f", 1, 1)};
    tree.listings["/v/home"] = {dirEntry("me")};
    tree.listings["/v/home/me"] = {dirEntry("Library")};
    tree.listings["/v/home/me/Library"] = {dirEntry("CloudStorage"), dirEntry("Mobile Documents")};
    tree.listings["/v/home/me/Library/CloudStorage"] = {fileEntry("doc", 1, 1)};
    tree.listings["/v/home/me/Library/Mobile Documents"] = {};
    BulkScanEngine engine(noDevice, neverSystemRoot, 2, std::cref(tree));
    ScanResult result = scanCapturingStdout(engine, "/v").result;
    // The override is dropped before any status is read, so the statuses have to be settled during
    // the scan and not looked up from HOME later.
    home.reset();
    const FileNode* library = childNamed(*childNamed(*childNamed(*result.root, "home"), "me"), "Library");
    const FileNode* cloud = childNamed(*library, "CloudStorage");
    // The cloud folder itself is an ordinary local folder. Only what lies below it counts as
    // downloaded.
    EXPECT_EQ(cloud->cloudStatus(), CloudStatus::notApplicable);
    EXPECT_EQ(childNamed(*cloud, "doc")->cloudStatus(), CloudStatus::cloudDownloaded);
    EXPECT_EQ(childNamed(*library, "Mobile Documents")->cloudStatus(), CloudStatus::notApplicable);
    EXPECT_EQ(childNamed(*result.root, "f")->cloudStatus(), CloudStatus::notApplicable);
}

TEST(BulkScanEngine, SizeSumsSaturateInsteadOfOverflowing) {
    // Ten below the limit, so one file fits but any two overflow. Folder d reaches the maximum
    // from b and c, and the root then adds a to a sum that is already full, which must stay at the
    // maximum instead of wrapping.
    constexpr int64_t kHuge = std::numeric_limits<int64_t>::max() - 10;
    VirtualTree tree;
    tree.listings["/v"] = {fileEntry("a", kHuge, kHuge), dirEntry("d")};
    tree.listings["/v/d"] = {fileEntry("b", kHuge, kHuge), fileEntry("c", kHuge, kHuge)};
    BulkScanEngine engine(noDevice, neverSystemRoot, 2, std::cref(tree));
    ScanResult result = scanCapturingStdout(engine, "/v").result;
    EXPECT_EQ(result.root->logicalSize(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(result.root->allocatedSize(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(childNamed(*result.root, "d")->logicalSize(), std::numeric_limits<int64_t>::max());
}

TEST(BulkScanEngine, SubfolderScansStartInListingOrderWithAtMostTheLimitInFlight) {
    constexpr int kFolders = 40;
    constexpr int kLimit = 3;
    VirtualTree tree;
    std::map<std::string, int> listIndex;
    for (int i = 0; i < kFolders; ++i) {
        // 17 and 40 have no common factor, so the 40 names are all different: d0, d17, d34, d11
        // and so on. An engine that sorted by name would start them in another order.
        std::string name = "d" + std::to_string((i * 17) % kFolders); // not in name order
        listIndex[name] = i;
        tree.listings["/v"].push_back(dirEntry(name));
        tree.listings["/v/" + name] = {fileEntry("f", 1, 1)};
    }
    // Job i is started only after i - limit + 1 of the jobs before it have finished, so
    // no read may begin with fewer finished than that.
    std::mutex mutex;
    // These counters share one mutex instead of being atomic because a read compares finished and
    // raises inFlight as a single step.
    int finished = 0, inFlight = 0, maxInFlight = 0;
    std::vector<std::string> startedTooEarly;
    auto reader = [&](const std::string& p, std::span<const std::string>) {
        if (p == "/v")
            return tree(p);
        // Drops the leading "/v/", so "/v/d17" becomes "d17", the key used in listIndex.
        std::string name = p.substr(3);
        {
            std::lock_guard lock(mutex);
            // With a limit of 3, job 5 may begin only once 3 jobs have finished, while jobs 0 to 2
            // may begin at once. Since finished only grows, a read that started in time is never
            // reported.
            if (finished < listIndex[name] - kLimit + 1)
                startedTooEarly.push_back(name);
            maxInFlight = std::max(maxInFlight, ++inFlight);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto entries = tree(p);
        std::lock_guard lock(mutex);
        --inFlight;
        ++finished;
        return entries;
    };
    // The pool has more threads than the limit allows, so it is the engine's limit that holds
    // reads to 3, not a lack of threads.
    WorkerPool pool(8);
    BulkScanEngine engine(noDevice, neverSystemRoot, kLimit, reader, &pool);
    ScanResult result = scanCapturingStdout(engine, "/v").result;
    EXPECT_EQ(startedTooEarly, std::vector<std::string>());
    EXPECT_LE(maxInFlight, kLimit);
    EXPECT_EQ(result.root->childCount(), size_t(kFolders));
    EXPECT_EQ(result.root->logicalSize(), kFolders);
}

// Many folders on many threads: every limit gives the same tree. This is the case the
// thread sanitizer build is there for.
TEST(BulkScanEngine, ManyFoldersOnManyThreadsGiveTheSameTreeForEveryLimit) {
    VirtualTree tree;
    std::vector<std::string> level{"/v"};
    // Each pass gives every folder of the level 12 files and 12 subfolders, so the levels grow
    // from 1 to 12, 144 and finally 1728 folders. The last level gets a single leaf each.
    for (int depth = 0; depth < 3; ++depth) {
        std::vector<std::string> next;
        for (const std::string& p : level) {
            auto& entries = tree.listings[p];
            for (int i = 0; i < 12; ++i) {
                // All copies of an id have the same allocated size, so the total does not depend
                // on which copy a thread reaches first. The logical sizes differ, but those are
                // summed for every copy.
                BulkEntry f = fileEntry("f" + std::to_string(i), 100 + i, 4096);
                f.linkCount = 2;
                f.fileID = uint64_t(i % 5); // repeats across folders: shared streams
                entries.push_back(f);
                entries.push_back(dirEntry("d" + std::to_string(i)));
                next.push_back(p + "/d" + std::to_string(i));
            }
        }
        level = std::move(next);
    }
    for (const std::string& p : level)
        tree.listings[p] = {fileEntry("leaf", 1, 512)};

    std::optional<long> items;
    int64_t logical = -1, allocated = -1;
    for (int limit : {1, 3, 16}) {
        SCOPED_TRACE(limit);
        BulkScanEngine engine(noDevice, neverSystemRoot, limit, std::cref(tree));
        CapturedScan scanned = scanCapturingStdout(engine, "/v");
        const ScanResult& result = scanned.result;
        BulkSummary s = parseBulkSummary(scanned.printed);
        EXPECT_EQ(s.sharedStreams, 5);
        EXPECT_EQ(long(allNodes(*result.root).size()), s.items);
        expectFolderSumsHold(*result.root);
        // The first limit sets the numbers, and each later one is compared with the run before it.
        if (items) {
            EXPECT_EQ(s.items, *items);
            EXPECT_EQ(result.root->logicalSize(), logical);
            EXPECT_EQ(result.root->allocatedSize(), allocated);
        }
        items = s.items;
        logical = result.root->logicalSize();
        allocated = result.root->allocatedSize();
    }
    // The five shared streams are charged once each and the 1728 leaf files in full: 20480 +
    // 884736 = 905216.
    EXPECT_EQ(allocated, 5 * 4096 + int64_t(level.size()) * 512);
}

// The rest of a large folder in memory: `parts` parts of `perPart` files and one folder
// each, told to `onPart` as each is read.
class VirtualRest : public ListingRest {
public:
    VirtualRest(size_t parts, size_t perPart, std::function<void(size_t)> onPart)
        : parts_(parts), perPart_(perPart), onPart_(std::move(onPart)) {}

    // Hands out parts to several callers at once. The lock covers only the claim of a place, so
    // the reading itself can overlap. The returned place lets the caller put parts back in order
    // when they finish out of turn, and once all are claimed every further call gives nullopt.
    std::optional<size_t> readNext(BulkListing& part) override {
        size_t place = 0;
        {
            std::lock_guard lock(mutex_);
            if (next_ == parts_)
                return std::nullopt;
            place = next_++;
        }
        // Called without the lock, so a callback that sleeps or takes its own mutex does not stop
        // other threads from claiming parts.
        onPart_(place);
        for (size_t i = 0; i < perPart_; ++i)
            part.entries.push_back(fileEntry("p" + std::to_string(place) + "-" + std::to_string(i), 1, 512));
        part.entries.push_back(dirEntry("d" + std::to_string(place)));
        return place;
    }

private:
    // Guards next_ alone: the part counts are const, and onPart_ may run on several threads at the
    // same time, so it has to do its own locking.
    std::mutex mutex_;
    const size_t parts_;
    const size_t perPart_;
    size_t next_ = 0;
    std::function<void(size_t)> onPart_;
};

// Plays the reader: "/v" gives one file at once and leaves the remainder to a VirtualRest, while
// any other path is a small folder with a single leaf. Every listing of "/v" gets a fresh rest
// that starts at part 0.
struct LargeFolder {
    std::function<void(size_t)> onPart;
    size_t parts;
    BulkListing operator()(const std::string& path, std::span<const std::string>) const {
        if (path != "/v")
            return BulkListing{.entries = {fileEntry("leaf", 2, 1024)}};
        BulkListing listing{.entries = {fileEntry("first", 1, 512)}};
        listing.rest = std::make_unique<VirtualRest>(parts, 50, onPart);
        return listing;
    }
};

TEST(BulkScanEngine, ALargeFolderIsReadInPartsOnSeveralThreadsAndKeepsItsOrder) {
    constexpr size_t kParts = 40;
    std::mutex mutex;
    int inFlight = 0, maxInFlight = 0;
    // The first lock is released before the sleep, since holding it would let only one part run at
    // a time and maxInFlight could never pass 1. Place 0 sleeps for 8 ms and place 39 for 0.2 ms.
    LargeFolder folder{.onPart =
                           [&](size_t place) {
                               {
                                   std::lock_guard lock(mutex);
                                   maxInFlight = std::max(maxInFlight, ++inFlight);
                               }
                               // Later parts are done sooner, and still come in their place.
                               std::this_thread::sleep_for(std::chrono::microseconds(200 * (kParts - place)));
                               std::lock_guard lock(mutex);
                               --inFlight;
                           },
                       .parts = kParts};
    WorkerPool pool(4);
    BulkScanEngine engine(noDevice, neverSystemRoot, 4, std::cref(folder), &pool);
    CapturedScan scanned = scanCapturingStdout(engine, "/v");
    ASSERT_TRUE(scanned.result.root);
    const FileNode& r = *scanned.result.root;

    std::vector<std::string> files, expected{"first"};
    for (size_t place = 0; place < kParts; ++place)
        for (int i = 0; i < 50; ++i)
            expected.push_back("p" + std::to_string(place) + "-" + std::to_string(i));
    size_t folders = 0;
    for (const FileNodePtr& c : r.children()) {
        if (c->isDirectory()) {
            ++folders;
            EXPECT_EQ(c->childCount(), 1u);
        } else {
            EXPECT_EQ(folders, 0u) << "files come before the scanned subfolders";
            files.emplace_back(c->name());
        }
    }
    EXPECT_EQ(files, expected);
    EXPECT_EQ(folders, kParts);
    EXPECT_GT(maxInFlight, 1) << "the parts were read one after another";
    // There are 2001 files of 1 byte, first plus 40 times 50, and 40 subfolders whose leaf has 2
    // bytes: 2001 + 80 = 2081.
    EXPECT_EQ(r.logicalSize(), int64_t(expected.size() + 2 * kParts));
    EXPECT_EQ(r.allocatedSize(), int64_t(512 * expected.size() + 1024 * kParts));
    // The root, the 2001 files, and two nodes per part, the subfolder and its leaf, make 2082.
    EXPECT_EQ(parseBulkSummary(scanned.printed).items, long(1 + expected.size() + 2 * kParts));
    expectFolderSumsHold(r);
}

TEST(BulkScanEngine, ACancelIsSeenBetweenThePartsOfALargeFolder) {
    CancellationToken token;
    std::atomic<size_t> partsRead{0};
    LargeFolder folder{.onPart =
                           [&](size_t place) {
                               ++partsRead;
                               // Each place is handed out once, so the cancel is raised a single
                               // time, early in a listing of 100000 parts.
                               if (place == 3)
                                   token.cancel();
                           },
                       .parts = 100000};
    WorkerPool pool(4);
    BulkScanEngine engine(noDevice, neverSystemRoot, 4, std::cref(folder), &pool);
    CapturedScan scanned = scanCapturingStdout(engine, "/v", token);
    EXPECT_TRUE(scanned.cancelled);
    EXPECT_EQ(scanned.printed, "");
    // The bound is above 4 because other threads may be in the middle of a part, or about to claim
    // one, when the cancel arrives.
    EXPECT_LT(partsRead.load(), 20u) << "the listing went on after the cancel";
}

// A share that stops answering holds the threads that reached it in the kernel, where
// cancelling cannot get them back. A later scan sharing the pool must still finish.
TEST(BulkScanEngine, AScanCancelledWhileItsReadsHangLeavesThePoolToTheNextScan) {
    constexpr int kThreads = 2;
    WorkerPool pool(kThreads);

    std::mutex mutex;
    std::condition_variable changed;
    int hangingInPool = 0; // the scan's own thread may be reading too
    std::thread::id scanThread;
    bool answering = false;
    VirtualTree dead;
    for (const char* name : {"a", "b", "c", "d"}) {
        dead.listings["/dead"].push_back(dirEntry(name));
        dead.listings[std::string("/dead/") + name] = {fileEntry("f", 1, 1)};
    }
    auto deadShare = [&](const std::string& path, std::span<const std::string> untouched) {
        // The top folder answers, so its four subfolders are known and their reads can block the
        // pool's threads.
        if (path != "/dead") {
            std::unique_lock lock(mutex);
            // Adds 1 only for a pool thread. The scan's own thread may hang here too, and counting
            // it would let the test go on with a pool thread still free.
            hangingInPool += std::this_thread::get_id() != scanThread;
            changed.notify_all();
            // Waiting releases the mutex, so further reads can enter and hang alongside this one.
            changed.wait(lock, [&] { return answering; });
        }
        return dead(path, untouched);
    };
    BulkScanEngine deadEngine(noDevice, neverSystemRoot, 4, deadShare, &pool);
    CancellationToken deadToken;
    auto deadScan = std::async(std::launch::async, [&] {
        {
            std::lock_guard lock(mutex);
            // Stored before the scan starts, and under the mutex, because the reads compare their
            // own thread with it.
            scanThread = std::this_thread::get_id();
        }
        try {
            deadEngine.scan("/dead", deadToken);
            return false;
        } catch (const ScanCancelled&) {
            return true;
        }
    });
    {
        std::unique_lock lock(mutex);
        // The cancel must come only once both pool threads are stuck, otherwise the next scan
        // might simply find a free one.
        changed.wait(lock, [&] { return hangingInPool == kThreads; });
    }
    deadToken.cancel();

    VirtualTree healthy;
    healthy.listings["/ok"] = {fileEntry("f", 10, 4096), dirEntry("sub")};
    healthy.listings["/ok/sub"] = {fileEntry("g", 5, 4096)};
    BulkScanEngine engine(noDevice, neverSystemRoot, 4, std::cref(healthy), &pool);
    // Both pool threads are still blocked here, so a scan that depended on getting one of them
    // back could not finish.
    auto healthyScan = std::async(std::launch::async, [&] { return scanCapturingStdout(engine, "/ok"); });
    // A timed wait turns a stuck scan into a failed check. Calling get directly would block for
    // good, as the share is released only further down.
    const bool finished = healthyScan.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(finished) << "the healthy scan waited behind the threads of the cancelled one";

    // The share answers again: everything ends, and the cancelled scan says so.
    {
        std::lock_guard lock(mutex);
        // Set before any ASSERT can leave the test: a future from std::async waits for its task
        // when destroyed, so returning with the share still silent would hang. Changing the flag
        // under the mutex ensures that no waiting read misses it.
        answering = true;
    }
    changed.notify_all();
    EXPECT_TRUE(deadScan.get());
    CapturedScan scanned = healthyScan.get();
    ASSERT_TRUE(scanned.result.root);
    // Files f and g give 10 + 5 bytes, and the four items are "/ok", f, sub and g.
    EXPECT_EQ(scanned.result.root->logicalSize(), 15);
    EXPECT_EQ(parseBulkSummary(scanned.printed).items, 4);
}

// The paths are built from the tidied root: "/" gives "/Volumes" with a single slash, and
// "/tmp/../x/" is first reduced to "/x".
TEST(BulkScanEngine, SystemRootSkipPathsAreTheFoldersThatMirrorOtherVolumes) {
    EXPECT_EQ(systemRootSkipPaths("/"),
              (std::set<std::string>{"/Volumes", "/.nofollow", "/System/Volumes", "/System/Volumes/Data"}));
    EXPECT_EQ(
        systemRootSkipPaths("/tmp/../x/"),
        (std::set<std::string>{"/x/Volumes", "/x/.nofollow", "/x/System/Volumes", "/x/System/Volumes/Data"}));
}

} // namespace
} // namespace qv

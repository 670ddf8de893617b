/*
 * Scans a small real folder tree in a temporary directory and compares the resulting nodes, the
 * accounting and the one printed summary line with each other and with the disk. The fixture
 * builds the tree anew for each of its tests, and its scan() returns the result together with the
 * parsed summary. Listing errors, a system root, mount points and a cancel in mid-scan are brought
 * about through callables given to the engine, so none of them needs special rights or real
 * mounts. Tests whose scan prints nothing or starts elsewhere capture the output themselves.
 */
#include "model/core/FileManagerScanEngine.h"

#include "ScanTestSupport.h"

#include <gtest/gtest.h>

#include <regex>

namespace qv {
namespace {

using namespace qv::test;

// The counts start at -1, which no scan can print, so a line that failed to parse is not mistaken
// for an empty result.
struct EnumSummary {
    long items = -1, restricted = -1;
};

EnumSummary parseEnumSummary(const std::string& text) {
    // regex_match has to cover the whole text, so a second line, a missing newline or any cloud
    // query count other than 0 fails the test.
    static const std::regex line(R"(\[FileManagerScanEngine\] scan complete: (\d+) items in \d+\.\ds, )"
                                 R"(0 cloud IPC queries, (\d+) restricted\n)");
    std::smatch m;
    EnumSummary s;
    EXPECT_TRUE(std::regex_match(text, m, line)) << text;
    // A match has three parts, the whole line and two numbers. After a failed match m is empty,
    // and since EXPECT_TRUE does not leave the function, this check keeps stol from reading
    // missing groups.
    if (m.size() == 3) {
        s.items = std::stol(m[1]);
        s.restricted = std::stol(m[2]);
    }
    return s;
}

class FileManagerScanFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path();
        makeFixtureTree(dir);
    }

    struct Outcome {
        ScanResult result;
        EnumSummary summary;
    };

    // Only for scans that run to their end: a cancelled one prints nothing, and parsing the empty
    // text would fail as well.
    Outcome scan(FileManagerScanEngine& engine) {
        CapturedScan scanned = scanCapturingStdout(engine, root);
        EXPECT_FALSE(scanned.cancelled);
        return {scanned.result, parseEnumSummary(scanned.printed)};
    }

    TempDir dir;
    std::string root;
};

TEST_F(FileManagerScanFixture, FixtureTreeChargesEveryLinkAndKeepsEveryLocation) {
    FileManagerScanEngine engine(defaultDeviceIDProvider, isRootPath);
    Outcome out = scan(engine);
    const FileNode& r = *out.result.root;

    // lstat looks at a symbolic link itself, so each URL is checked against the entry it names and
    // not against a link's target.
    for (const FileNode* n : allNodes(r)) {
        EXPECT_TRUE(n->hasCachedUrl()) << n->name();
        EXPECT_FALSE(n->sharesStorage()) << n->name();
        struct stat st {};
        EXPECT_EQ(::lstat(n->url().c_str(), &st), 0) << n->url();
    }
    const FileNode* links = childNamed(r, "links");
    ASSERT_EQ(links->childCount(), 3u);
    for (const FileNodePtr& h : links->children())
        EXPECT_EQ(h->allocatedSize(), allocatedOf(dir / "links/h1"));
    // Each of the three names is charged in full, and the folder's own blocks come on top. If h1
    // took 4096 bytes and the folder 4096, the sum would be 16384.
    EXPECT_EQ(links->allocatedSize(), 3 * allocatedOf(dir / "links/h1") + allocatedOf(dir / "links"));

    ASSERT_NE(childNamed(r, "._x"), nullptr) << "an ordinary file with space of its own";
    EXPECT_EQ(childNamed(r, "._x")->logicalSize(), 5);
    EXPECT_TRUE(childNamed(r, ".profile")->isHidden());
    EXPECT_TRUE(childNamed(r, ".hiddendir")->isHidden());
    // The link to a folder is a leaf: following it would count its target twice.
    EXPECT_FALSE(childNamed(r, "linkToDir")->isDirectory());
    EXPECT_EQ(childNamed(r, "linkToDir")->childCount(), 0u);
    EXPECT_FALSE(childNamed(r, "fifo")->isDirectory());
    EXPECT_EQ(childNamed(r, kFixtureBadName)->logicalSize(), 20);
    const FileNode* empty = childNamed(r, "empty");
    EXPECT_TRUE(empty->isDirectory());
    EXPECT_FALSE(empty->isRestricted());
    EXPECT_EQ(empty->allocatedSize(), allocatedOf(dir / "empty")) << "a folder's own blocks count";

    EXPECT_EQ(out.summary.items, kFixtureNodeCount);
    EXPECT_EQ(long(allNodes(r).size()), kFixtureNodeCount);
    EXPECT_EQ(out.summary.restricted, 0);
    EXPECT_EQ(r.allocatedSize(), leafTotals(r).allocated + ownBlocksOfFolders(r, ownBlocksOnDisk));
    expectFolderSumsHold(r, ownBlocksOnDisk);
    EXPECT_EQ(out.result.accounting.enumeratedAllocatedSize, r.allocatedSize());
    EXPECT_GT(out.result.accounting.volumeTotalCapacity, 0);
}

TEST_F(FileManagerScanFixture, ListingErrorsAreRestrictedEventsAndEmptyFailedFoldersAreRestricted) {
    // Wraps the real listing and spoils it for chosen folders only, so the rest of the tree is
    // scanned as usual.
    auto lister = [&](const FolderLocation& at) {
        const std::string& path = at.path;
        FileManagerScanEngine::DirectoryListing listing = FileManagerScanEngine::listDirectory(at);
        if (path == dir / "sub")
            return FileManagerScanEngine::DirectoryListing{}; // cannot be opened
        if (path == dir / "links" || path == dir / "empty")
            listing.errorCount = 1; // an error beside the items it did list
        if (path == dir / ".hiddendir")
            listing.names.push_back("ghost.txt"); // listed, gone before it is looked at
        return listing;
    };
    FileManagerScanEngine engine(defaultDeviceIDProvider, isRootPath, lister);
    Outcome out = scan(engine);
    const FileNode& r = *out.result.root;

    const FileNode* sub = childNamed(r, "sub");
    EXPECT_TRUE(sub->isRestricted());
    EXPECT_EQ(sub->childCount(), 0u);
    // Even the folder's own blocks are left out when it cannot be opened, unlike the skipped
    // folders in a later test, which keep them.
    EXPECT_EQ(sub->allocatedSize(), 0);
    // "links" and "empty" get the same error, but only the folder that ends up without children is
    // marked. Both still count as restricted events below.
    EXPECT_FALSE(childNamed(r, "links")->isRestricted());
    EXPECT_EQ(childNamed(r, "links")->childCount(), 3u);
    EXPECT_TRUE(childNamed(r, "empty")->isRestricted());

    const FileNode* ghost = childNamed(*childNamed(r, ".hiddendir"), "ghost.txt");
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(ghost->isRestricted());
    EXPECT_FALSE(ghost->isDirectory());
    EXPECT_EQ(ghost->kindLabel(), "TXT");
    EXPECT_EQ(ghost->logicalSize(), 0);

    // One each for "sub", "links", "empty" and the ghost file. This is one more than the nodes
    // marked restricted, because "links" is counted but not marked.
    EXPECT_EQ(out.summary.restricted, 4);
    EXPECT_EQ(out.result.accounting.restrictedPathCount, 4);
    // The three entries below "sub" are never seen and the ghost is added.
    EXPECT_EQ(out.summary.items, kFixtureNodeCount - 3 + 1);
}

TEST_F(FileManagerScanFixture, AnUnopenableRootIsOneRestrictedFolder) {
    FileManagerScanEngine engine(defaultDeviceIDProvider, isRootPath, [](const FolderLocation&) {
        return FileManagerScanEngine::DirectoryListing{};
    });
    Outcome out = scan(engine);
    EXPECT_TRUE(out.result.root->isRestricted());
    EXPECT_TRUE(out.result.root->isDirectory());
    EXPECT_EQ(out.result.root->childCount(), 0u);
    EXPECT_EQ(out.summary.items, 1);
    EXPECT_EQ(out.summary.restricted, 1);
}

TEST_F(FileManagerScanFixture, SkippedFoldersKeepTheirOwnEntrySizesUnlessTheyAreMountPoints) {
    // "System" stands before "System/Volumes" so that the parent exists when the child is made.
    for (const char* d : {"Volumes", ".nofollow", "System", "System/Volumes"})
        makeDir(dir / d);
    // Gives the last case something to find: with no reason to skip "Volumes", the scan must enter
    // it and list this one file.
    writeFile(dir / "Volumes/v", 100);
    struct Case {
        const char* label;
        bool systemRoot;
        std::vector<std::string> mountPoints;
        std::vector<std::string> skipped;
        bool keepsOwnSizes; // a mount point is never looked at, so it has no sizes
    } cases[] = {
        {"mount point", false, {dir / "sub"}, {"sub"}, false},
        {"system root", true, {}, {"Volumes", ".nofollow", "System/Volumes"}, true},
        {"neither", false, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The temporary root passes for the system root only when the case says so, and "sub", an
        // ordinary folder, passes for a mount point. The empty braces leave the listing to the
        // engine.
        FileManagerScanEngine engine(
            defaultDeviceIDProvider, [&](const std::string& p) { return c.systemRoot && p == root; }, {},
            [&] { return c.mountPoints; });
        Outcome out = scan(engine);
        for (const std::string& rel : c.skipped) {
            const FileNode* n = out.result.root.get();
            size_t pos = 0;
            // Goes down one name at a time. For "System/Volumes" end is first 6, giving "System",
            // then find() returns npos, which min() cuts to 14, giving "Volumes"; pos becomes 15
            // and the loop ends. A missing name ends it early with a null node.
            while (n && pos <= rel.size()) {
                size_t end = std::min(rel.find('/', pos), rel.size());
                n = childNamed(*n, std::string_view(rel).substr(pos, end - pos));
                pos = end + 1;
            }
            ASSERT_NE(n, nullptr) << rel;
            EXPECT_TRUE(n->isDirectory());
            EXPECT_FALSE(n->isRestricted());
            EXPECT_EQ(n->childCount(), 0u);
            EXPECT_EQ(n->allocatedSize(), c.keepsOwnSizes ? allocatedOf(dir / rel) : 0);
        }
        if (c.skipped.empty()) {
            EXPECT_EQ(childNamed(*out.result.root, "Volumes")->childCount(), 1u);
        }
    }
}

TEST_F(FileManagerScanFixture, CancellingMidwayThrowsAndPrintsNothing) {
    CancellationToken token;
    int listings = 0;
    FileManagerScanEngine engine(defaultDeviceIDProvider, isRootPath, [&](const FolderLocation& at) {
        // The token is cancelled during the third listing, which still returns its names. The
        // count staying at 3 shows that no further folder is listed. The plain counter relies on
        // the lister being called by one thread at a time.
        if (++listings == 3)
            token.cancel();
        return FileManagerScanEngine::listDirectory(at);
    });
    CapturedScan scanned = scanCapturingStdout(engine, root, token);
    EXPECT_TRUE(scanned.cancelled);
    EXPECT_EQ(listings, 3);
    EXPECT_EQ(scanned.printed, "");
}

// Unlike a root that exists but cannot be opened, a missing one is not taken for a folder. It
// still yields a node, named after the last part of the path, and counts as one item and one
// restricted path; the volume's capacity stays 0.
TEST(FileManagerScanEngine, AMissingRootIsARestrictedItem) {
    TempDir dir;
    FileManagerScanEngine engine(defaultDeviceIDProvider, isRootPath);
    CapturedScan scanned = scanCapturingStdout(engine, dir / "gone.txt");
    const ScanResult& result = scanned.result;
    EnumSummary s = parseEnumSummary(scanned.printed);
    EXPECT_TRUE(result.root->isRestricted());
    EXPECT_FALSE(result.root->isDirectory());
    EXPECT_EQ(result.root->name(), "gone.txt");
    EXPECT_EQ(s.items, 1);
    EXPECT_EQ(s.restricted, 1);
    EXPECT_EQ(result.accounting.volumeTotalCapacity, 0);
}

} // namespace
} // namespace qv

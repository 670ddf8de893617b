// Trees at the edges of what a file system allows: 2,000 levels deep (as deep as a path
// below PATH_MAX goes with one-letter names) and one folder of 200,000 entries. Both
// engines must scan them completely, without overflowing the stack or running out of
// worker threads.

#include "model/core/BulkScanEngine.h"
#include "model/core/FileManagerScanEngine.h"
#include "model/core/WorkerPool.h"

#include "ScanTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace qv {
namespace {

using namespace qv::test;

constexpr int kDepth = 2000;
constexpr int kWideFiles = 198000;
constexpr int kWideFolders = 2000;

// A chain of kDepth folders named "d" with a five-byte file "f" at the bottom. Built
// with descriptors relative to the level above, since the full path of the bottom is
// close to PATH_MAX.
class DeepTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir(true);
        int fd = ::open(dir->path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        for (int i = 0; i < kDepth; ++i) {
            ASSERT_EQ(::mkdirat(fd, "d", 0755), 0) << i;
            int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            ASSERT_GE(next, 0) << i;
            fd = next;
        }
        int leaf = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(leaf, 0);
        ASSERT_EQ(::write(leaf, "12345", 5), 5);
        ::close(leaf);
        ::close(fd);
        ASSERT_LT(dir->path().size() + 2 * kDepth + 2, size_t(PATH_MAX));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    // Walks the chain of "d" folders down to the file at the bottom.
    static void expectCompleteDeepTree(const FileNode& root) {
        const FileNode* n = &root;
        for (int level = 0; level < kDepth; ++level) {
            ASSERT_EQ(n->childCount(), 1u) << "level " << level;
            n = n->children()[0].get();
            ASSERT_TRUE(n->isDirectory());
            ASSERT_FALSE(n->isRestricted()) << "level " << level;
            ASSERT_EQ(n->logicalSize(), 5);
        }
        ASSERT_EQ(n->childCount(), 1u);
        const FileNode& leaf = *n->children()[0];
        EXPECT_EQ(leaf.name(), "f");
        EXPECT_EQ(leaf.logicalSize(), 5);
        struct stat st {};
        EXPECT_EQ(::lstat(leaf.url().c_str(), &st), 0);
        EXPECT_EQ(root.logicalSize(), 5);
    }

    static TempDir* dir;
};

TempDir* DeepTree::dir = nullptr;

TEST_F(DeepTree, BulkEngineScansTwoThousandLevelsOnTwoThreads) {
    WorkerPool pool(2);
    BulkScanEngine engine(defaultDeviceIDProvider, isRootPath, 8, {}, &pool);
    CapturedScan scanned = scanCapturingStdout(engine, dir->path());
    BulkSummary s = parseBulkSummary(scanned.printed);
    expectCompleteDeepTree(*scanned.result.root);
    EXPECT_EQ(s.items, kDepth + 2);
    EXPECT_EQ(s.restricted, 0);
}

TEST_F(DeepTree, EnumerationEngineScansTwoThousandLevels) {
    FileManagerScanEngine engine(defaultDeviceIDProvider, isRootPath);
    ScanResult result = scanCapturingStdout(engine, dir->path()).result;
    expectCompleteDeepTree(*result.root);
    EXPECT_EQ(result.accounting.restrictedPathCount, 0);
}

// One test for both engines, so the costly folder is made once.
TEST(WideFolder, BothEnginesScanAFolderOfTwoHundredThousandEntries) {
    TempDir dir(true);
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char name[32];
    for (int i = 0; i < kWideFiles; ++i) {
        std::snprintf(name, sizeof name, "f%06d", i);
        ASSERT_EQ(::mknodat(fd, name, S_IFREG | 0644, 0), 0) << name;
    }
    for (int i = 0; i < kWideFolders; ++i) {
        std::snprintf(name, sizeof name, "d%05d", i);
        ASSERT_EQ(::mkdirat(fd, name, 0755), 0) << name;
    }
    ::close(fd);

    auto expectComplete = [](const FileNode& root) {
        EXPECT_EQ(root.childCount(), size_t(kWideFiles + kWideFolders));
        size_t folders = 0;
        for (const FileNodePtr& c : root.children())
            folders += c->isDirectory();
        EXPECT_EQ(folders, size_t(kWideFolders));
    };
    {
        BulkScanEngine engine(defaultDeviceIDProvider, isRootPath, int(WorkerPool::defaultThreadCount()));
        CapturedScan scanned = scanCapturingStdout(engine, dir.path());
        expectComplete(*scanned.result.root);
        EXPECT_EQ(parseBulkSummary(scanned.printed).items, kWideFiles + kWideFolders + 1);
        // Read in parts on several threads, the files still come in the listing's order.
        std::vector<std::string> listed, inTree;
        for (const BulkEntry& e : BulkDirectoryReader::readEntries(dir.path()))
            if (e.objType != 2)
                listed.push_back(e.name);
        for (const FileNodePtr& c : scanned.result.root->children())
            if (!c->isDirectory())
                inTree.emplace_back(c->name());
        EXPECT_TRUE(listed == inTree) << "the files are not in the listing's order";
    }
    {
        FileManagerScanEngine engine(defaultDeviceIDProvider, isRootPath);
        expectComplete(*scanCapturingStdout(engine, dir.path()).result.root);
    }
}

// The engine's side of a wide folder without the file system's: 200,000 subfolders that
// all report back to one parent, on a pool of two threads.
TEST(WideVirtualTree, BulkEngineFansOutTwoHundredThousandSubfoldersOfOneFolder) {
    constexpr int kFolders = 200000;
    std::vector<BulkEntry> top;
    top.reserve(kFolders);
    for (int i = 0; i < kFolders; ++i)
        top.push_back(dirEntry(std::to_string(i)));
    BulkEntry leaf = fileEntry("f", 3, 4096);
    auto reader = [&](const std::string& path, std::span<const std::string>) {
        return BulkListing{.entries = path == "/v" ? top : std::vector<BulkEntry>{leaf}};
    };
    WorkerPool pool(2);
    BulkScanEngine engine([](const std::string&) { return std::nullopt; },
                          [](const std::string&) { return false; }, 16, reader, &pool);
    CapturedScan scanned = scanCapturingStdout(engine, "/v");
    ASSERT_TRUE(scanned.result.root);
    EXPECT_EQ(scanned.result.root->childCount(), size_t(kFolders));
    EXPECT_EQ(scanned.result.root->logicalSize(), 3 * kFolders);
    EXPECT_EQ(scanned.result.root->allocatedSize(), 4096 * int64_t(kFolders));
    EXPECT_EQ(parseBulkSummary(scanned.printed).items, 2 * kFolders + 1);
}

} // namespace
} // namespace qv

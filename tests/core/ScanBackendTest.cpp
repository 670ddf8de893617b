// Rules both scan backends must follow alike, run over each of them.

#include "model/core/BulkScanEngine.h"
#include "model/core/FileManagerScanEngine.h"
#include "model/core/WorkerPool.h"
#include "platform/MountTable.h"

#include "ScanTestSupport.h"
#include "support/WithoutFileCapabilities.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <sched.h>
#include <sys/mount.h>

namespace qv {
namespace {

using namespace qv::test;

// What a test may put in place of an engine's own parts; empty members keep the defaults.
struct Parts {
    DeviceIDProvider deviceIDProvider;
    MountPointProvider mountPoints;
    WorkerPool* pool = nullptr;
    size_t openFolderLimit = 0; // 0: the engine's own
    // Told of every folder the engine opens, before it opens it.
    std::function<void(const std::string& path)> onOpen;
};

struct Backend {
    const char* name;
    std::function<std::unique_ptr<ScanBackend>(const Parts&)> make;
    bool printsMountSkips;
    bool chargesEveryLink; // no shared-storage accounting
};

const Backend kBackends[] = {
    {"bulk",
     [](const Parts& parts) {
         BulkScanEngine::DirectoryReader reader;
         if (parts.onOpen) {
             reader = [onOpen = parts.onOpen](const FolderLocation& at,
                                              std::span<const std::string> untouched) {
                 onOpen(at.path);
                 return BulkDirectoryReader::openListing(at, untouched);
             };
         }
         auto engine = std::make_unique<BulkScanEngine>(parts.deviceIDProvider, isRootPath, 4, reader,
                                                        parts.pool, parts.mountPoints);
         if (parts.openFolderLimit)
             engine->setOpenFolderLimit(parts.openFolderLimit);
         return engine;
     },
     true, false},
    {"enumeration",
     [](const Parts& parts) {
         FileManagerScanEngine::DirectoryLister lister;
         if (parts.onOpen) {
             lister = [onOpen = parts.onOpen](const FolderLocation& at) {
                 onOpen(at.path);
                 return FileManagerScanEngine::listDirectory(at);
             };
         }
         auto engine = std::make_unique<FileManagerScanEngine>(parts.deviceIDProvider, isRootPath, lister,
                                                               parts.mountPoints);
         if (parts.openFolderLimit)
             engine->setOpenFolderLimit(parts.openFolderLimit);
         return engine;
     },
     false, true},
};

void PrintTo(const Backend& backend, std::ostream* os) {
    *os << backend.name;
}

class EveryBackend : public ::testing::TestWithParam<Backend> {
protected:
    CapturedScan scan(const std::string& root, const Parts& parts = {}) {
        std::unique_ptr<ScanBackend> engine = GetParam().make(parts);
        CapturedScan scanned = scanCapturingStdout(*engine, root);
        EXPECT_FALSE(scanned.cancelled);
        return scanned;
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, EveryBackend, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<Backend>& info) { return info.param.name; });

// What `du -sxB1` gives for a tree: every block once, folders' own included.
int64_t duBytes(const std::string& path) {
    const std::string command = "du -sxB1 '" + path + "' 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    long long bytes = -1;
    if (std::fscanf(pipe, "%lld", &bytes) != 1)
        bytes = -1;
    ::pclose(pipe);
    return bytes;
}

// The node at a path below `root` ("a/b"), or none.
const FileNode* nodeAt(const FileNode& root, std::string_view relative) {
    const FileNode* n = &root;
    while (n && !relative.empty()) {
        const size_t slash = std::min(relative.find('/'), relative.size());
        n = childNamed(*n, relative.substr(0, slash));
        relative.remove_prefix(std::min(slash + 1, relative.size()));
    }
    return n;
}

// A folder can change between the listing that names it and the moment it is opened.
// One that was removed is simply gone; one whose name now leads somewhere else (a link,
// another folder moved in) is not what was listed: neither is read or counted, and
// neither counts as restricted.
TEST_P(EveryBackend, AFolderChangedBeforeItIsOpenedIsLeftOutAndNothingElseIsReadInItsPlace) {
    struct Case {
        const char* label;
        std::function<void(const TempDir& dir, const TempDir& outside)> change;
    } cases[] = {
        {"removed",
         [](const TempDir& dir, const TempDir& outside) {
             ASSERT_EQ(::rename((dir / "victim").c_str(), (outside / "moved").c_str()), 0);
         }},
        {"swapped for a link to a folder elsewhere",
         [](const TempDir& dir, const TempDir& outside) {
             ASSERT_EQ(::rename((dir / "victim").c_str(), (outside / "moved").c_str()), 0);
             ASSERT_EQ(::symlink((outside / "target").c_str(), (dir / "victim").c_str()), 0);
         }},
        {"swapped for another folder",
         [](const TempDir& dir, const TempDir& outside) {
             ASSERT_EQ(::rename((dir / "victim").c_str(), (outside / "moved").c_str()), 0);
             ASSERT_EQ(::rename((outside / "target").c_str(), (dir / "victim").c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir, outside;
        writeFile(dir / "a.txt", 1000);
        makeDir(dir / "other");
        writeFile(dir / "other/f", 3000);
        makeDir(dir / "victim");
        writeFile(dir / "victim/v", 500);
        makeDir(outside / "target");
        writeFile(outside / "target/big", 200000);
        makeDir(outside / "target/inner");

        Parts parts;
        parts.onOpen = [&](const std::string& path) {
            if (path == dir / "victim")
                c.change(dir, outside);
        };
        CapturedScan scanned = scan(dir.path(), parts);
        const FileNode& r = *scanned.result.root;
        EXPECT_EQ(childNamed(r, "victim"), nullptr);
        for (const FileNode* n : allNodes(r)) {
            EXPECT_NE(n->name(), "big") << "read through the changed folder: " << n->url();
            EXPECT_NE(n->name(), "inner") << n->url();
        }
        EXPECT_EQ(r.logicalSize(), 4000);
        // The tree as it is now, without whatever took the folder's name.
        struct stat st {};
        const int64_t inItsPlace = ::lstat((dir / "victim").c_str(), &st) == 0 ? duBytes(dir / "victim") : 0;
        EXPECT_EQ(r.allocatedSize(), duBytes(dir.path()) - inItsPlace);
        EXPECT_EQ(scanned.result.accounting.restrictedPathCount, 0);
        EXPECT_FALSE(r.isRestricted());
    }
}

// A scan's allocated total is what du says of the same tree: folders' own blocks, sparse
// files by their blocks, hard links once (the enumeration engine charges every link, by
// design), and a folder of thousands of entries, whose own blocks are many.
TEST_P(EveryBackend, AllocatedTotalsAreDuOfTheSameTree) {
    TempDir dir;
    writeFile(dir / "plain", 5000);
    {
        const int fd = ::open((dir / "sparse").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "x", 1, 16 * 1024 * 1024 - 1), 1);
        ::close(fd);
    }
    makeDir(dir / "links");
    writeFile(dir / "links/h1", 20000);
    ASSERT_EQ(::link((dir / "links/h1").c_str(), (dir / "links/h2").c_str()), 0);
    makeDir(dir / "elsewhere");
    ASSERT_EQ(::link((dir / "links/h1").c_str(), (dir / "elsewhere/h3").c_str()), 0);
    makeDir(dir / "a");
    makeDir(dir / "a/b");
    makeDir(dir / "a/b/c");
    writeFile(dir / "a/b/c/leaf", 10);
    writeFile(dir / "a/._leaf", 4000); // left behind by another system; it takes space here
    makeDir(dir / "empty");
    makeDir(dir / "large");
    for (int i = 0; i < 5000; ++i)
        writeFile(dir / ("large/entry-with-a-longish-name-" + std::to_string(i)), 0);
    ASSERT_EQ(::symlink("plain", (dir / "link").c_str()), 0);

    const ScanResult result = scan(dir.path()).result;
    const FileNode& r = *result.root;
    const int64_t extraLinks = GetParam().chargesEveryLink ? 2 * allocatedOf(dir / "links/h1") : 0;
    EXPECT_EQ(r.allocatedSize(), duBytes(dir.path()) + extraLinks);
    const FileNode* large = childNamed(r, "large");
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->childCount(), 5000u);
    EXPECT_GT(allocatedOf(dir / "large"), 4096) << "the fixture's folder takes more than a block itself";
    EXPECT_EQ(large->allocatedSize(), allocatedOf(dir / "large"));
    EXPECT_EQ(childNamed(r, "empty")->allocatedSize(), allocatedOf(dir / "empty"));
    EXPECT_EQ(r.logicalSize(),
              5000 + 16 * 1024 * 1024 + 3 * 20000 + 10 + 4000 + int64_t(std::strlen("plain")));
    expectFolderSumsHold(r, ownBlocksOnDisk);
    EXPECT_EQ(result.accounting.enumeratedAllocatedSize, r.allocatedSize());
}

// A chain of folders whose bottom lies further down than PATH_MAX allows in one path, each
// level with a side folder beside the way down. Read relative to each level, it is read
// whole; with few folders allowed open at a time, the folders closed on the way are
// opened again when needed.
TEST_P(EveryBackend, AChainDeeperThanPathMaxIsReadWholeWithFewFoldersOpen) {
    constexpr int kLevels = 300;
    const std::string kName = "level-0123456789"; // 300 levels of it: over 5,000 bytes
    TempDir dir(/*inMemory=*/true);
    {
        int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        for (int i = 0; i < kLevels; ++i) {
            ASSERT_EQ(::mkdirat(fd, "side", 0755), 0);
            const int side = ::openat(fd, "side", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(side, 0);
            const int file = ::openat(side, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(file, 0);
            ASSERT_EQ(::write(file, "12345", 5), 5);
            ::close(file);
            ::close(side);
            ASSERT_EQ(::mkdirat(fd, kName.c_str(), 0755), 0);
            const int next = ::openat(fd, kName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            ASSERT_GE(next, 0);
            fd = next;
        }
        ::close(fd);
    }
    ASSERT_GT(dir.path().size() + kLevels * (kName.size() + 1), size_t(PATH_MAX));
    const int64_t du = duBytes(dir.path());
    ASSERT_GT(du, 0);

    WorkerPool pool(2);
    for (size_t limit : {size_t(0), size_t(4)}) {
        SCOPED_TRACE(limit ? "four folders open at most" : "the engine's own limit");
        Parts parts;
        parts.pool = &pool;
        parts.openFolderLimit = limit;
        CapturedScan scanned = scan(dir.path(), parts);
        const FileNode& r = *scanned.result.root;
        EXPECT_EQ(r.logicalSize(), 5 * kLevels);
        EXPECT_EQ(r.allocatedSize(), du);
        EXPECT_EQ(scanned.result.accounting.restrictedPathCount, 0);
        EXPECT_EQ(allNodes(r).size(), size_t(1 + 3 * kLevels));
        const FileNode* n = &r;
        int depth = 0;
        while (const FileNode* next = childNamed(*n, kName)) {
            ASSERT_EQ(n->childCount(), 2u) << "level " << depth;
            ASSERT_FALSE(next->isRestricted()) << "level " << depth;
            n = next;
            ++depth;
        }
        EXPECT_EQ(depth, kLevels);
    }
}

TEST_P(EveryBackend, AFolderThatCanBeListedButNotSearchedIsRestrictedAndCounted) {
    QV_RUN_WITHOUT_FILE_CAPABILITIES();
    // r--: its names can be read, but nothing about the entries behind them.
    TempDir dir;
    makeDir(dir / "open");
    writeFile(dir / "open/f", 3000);
    makeDir(dir / "locked");
    writeFile(dir / "locked/a", 5000);
    makeDir(dir / "locked/inner");
    writeFile(dir / "locked/inner/b", 7000);
    const TemporaryMode listOnly(dir / "locked", 0444);

    ScanResult result = scan(dir.path()).result;
    const FileNode& root = *result.root;
    const FileNode* locked = childNamed(root, "locked");
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->isDirectory());
    EXPECT_TRUE(locked->isRestricted());
    EXPECT_EQ(locked->childCount(), 0u);
    EXPECT_EQ(locked->logicalSize(), 0);
    EXPECT_EQ(locked->allocatedSize(), 0);
    EXPECT_FALSE(root.isRestricted());
    EXPECT_FALSE(childNamed(root, "open")->isRestricted());
    EXPECT_EQ(root.logicalSize(), 3000);
    EXPECT_EQ(result.accounting.restrictedPathCount, 1);
}

TEST_P(EveryBackend, ARootThatIsALinkToAFolderIsScannedAsThatFolder) {
    TempDir dir;
    makeDir(dir / "real");
    writeFile(dir / "real/f", 1000);
    makeDir(dir / "real/sub");
    writeFile(dir / "real/sub/g", 20);
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "absolute").c_str()), 0);
    ASSERT_EQ(::symlink("real", (dir / "relative").c_str()), 0);
    ASSERT_EQ(::symlink("relative", (dir / "chained").c_str()), 0);
    // A date of its own, so the folder's date cannot pass for the link's.
    const struct timespec kDate[2] = {{1000000000, 250000000}, {1000000000, 250000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "real").c_str(), kDate, 0), 0);

    for (const char* link : {"absolute", "relative", "chained"}) {
        SCOPED_TRACE(link);
        ScanResult result = scan(dir / link).result;
        const FileNode& root = *result.root;
        EXPECT_TRUE(root.isDirectory());
        EXPECT_FALSE(root.isRestricted());
        EXPECT_EQ(root.name(), link);
        EXPECT_EQ(root.url(), dir / link);
        EXPECT_EQ(childNames(root).size(), 2u);
        EXPECT_EQ(root.logicalSize(), 1020);
        ASSERT_NE(childNamed(root, "sub"), nullptr);
        EXPECT_EQ(childNamed(*childNamed(root, "sub"), "g")->url(), dir / link + "/sub/g");
        ASSERT_TRUE(root.modificationDate());
        EXPECT_DOUBLE_EQ(*root.modificationDate(), 1000000000.25);
        EXPECT_EQ(result.accounting.restrictedPathCount, 0);
    }
}

TEST_P(EveryBackend, MountPointsBelowTheRootAreLeftUntouched) {
    // Stand-ins for the mount points of network shares that have gone away: any stat or
    // open of one would block for good, so the scan must not touch them at all.
    TempDir dir;
    makeDir(dir / "plain");
    writeFile(dir / "plain/f", 100);
    makeDir(dir / "share");
    writeFile(dir / "share/inside", 5000);
    makeDir(dir / "my share");
    writeFile(dir / "my share/inside", 5000);
    writeFile(dir / "bound", 7000);
    makeDir(dir / "deep");
    makeDir(dir / "deep/er");
    makeDir(dir / "deep/er/nfs");
    writeFile(dir / "deep/er/nfs/inside", 5000);
    ASSERT_EQ(::symlink(dir.path().c_str(), (dir / "link").c_str()), 0);
    const std::vector<std::string> mountPoints = {"share", "my share", "bound", "deep/er/nfs"};

    // The kernel's table escapes spaces, tabs, newlines and backslashes in octal; the
    // root itself being a mount point changes nothing.
    TempDir tableDir;
    const std::string table = tableDir / "mountinfo";
    {
        std::ofstream out(table);
        auto escaped = [](const std::string& path) {
            std::string out;
            for (char ch : path)
                out += ch == ' ' ? std::string("\\040") : std::string(1, ch);
            return out;
        };
        out << "22 28 0:21 / /proc rw,relatime - proc proc rw\n";
        out << "30 28 0:40 / " << escaped(dir.path()) << " rw - ext4 /dev/sdb1 rw\n";
        int id = 40;
        for (const std::string& rel : mountPoints) {
            out << id << " 30 0:" << id << " / " << escaped(dir / rel) << " rw - nfs4 server:/x rw\n";
            ++id;
        }
    }

    for (const std::string& root : {dir.path(), dir / "link"}) {
        SCOPED_TRACE(root);
        std::set<std::string> untouchedPaths;
        for (const std::string& rel : mountPoints)
            untouchedPaths.insert(root + "/" + rel);
        Parts parts;
        parts.mountPoints = [&] { return MountTable({.mountInfo = table}).mountPoints(); };
        parts.deviceIDProvider = [&](const std::string& path) {
            EXPECT_EQ(path, root) << "only the root's device is asked for";
            return defaultDeviceIDProvider(path);
        };
        parts.onOpen = [&](const std::string& path) {
            EXPECT_FALSE(untouchedPaths.contains(path)) << "opened " << path;
        };
        CapturedScan scanned = scan(root, parts);
        const FileNode& r = *scanned.result.root;
        for (const std::string& rel : mountPoints) {
            SCOPED_TRACE(rel);
            const FileNode* n = nodeAt(r, rel);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->isDirectory(), rel != "bound");
            EXPECT_EQ(n->childCount(), 0u);
            EXPECT_EQ(n->logicalSize(), 0);
            EXPECT_EQ(n->allocatedSize(), 0);
            EXPECT_FALSE(n->isRestricted());
        }
        ASSERT_NE(childNamed(r, "link"), nullptr);
        EXPECT_EQ(r.logicalSize(), 100 + childNamed(r, "link")->logicalSize());
        EXPECT_EQ(scanned.result.accounting.restrictedPathCount, 0);
        if (GetParam().printsMountSkips) {
            EXPECT_EQ(parseBulkSummary(scanned.printed).mountSkipped, 4);
        }
    }
}

// Needs the right to mount: the test thread moves into a mount namespace of its own, so
// nothing it mounts is seen outside this process.
TEST_P(EveryBackend, EntriesOnAnotherDeviceAreNotCountedFilesIncluded) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no permission to make a private mount namespace";
    TempDir dir;
    writeFile(dir / "plain", 100);
    makeDir(dir / "mnt");
    writeFile(dir / "bound", 0);
    if (::mount("qv-test", (dir / "mnt").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no permission to mount";
    struct Unmount {
        std::vector<std::string> paths;
        ~Unmount() {
            for (auto it = paths.rbegin(); it != paths.rend(); ++it)
                ::umount2(it->c_str(), MNT_DETACH);
        }
    } unmount{{dir / "mnt"}};
    writeFile(dir / "mnt/file", 3000);
    makeDir(dir / "mnt/sub");
    // A file bind-mounted from the other file system.
    ASSERT_EQ(::mount((dir / "mnt/file").c_str(), (dir / "bound").c_str(), nullptr, MS_BIND, nullptr), 0);
    unmount.paths.push_back(dir / "bound");

    // Threads made from here on share the test thread's mount namespace.
    WorkerPool pool(4);
    struct Case {
        const char* label;
        MountPointProvider mountPoints;
    } cases[] = {
        {"found by the device of each entry", [] { return std::vector<std::string>(); }},
        {"found in the mount table", defaultMountPoints},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Parts parts;
        parts.pool = &pool;
        parts.mountPoints = c.mountPoints;
        parts.deviceIDProvider = [&](const std::string& path) {
            EXPECT_EQ(path, dir.path()) << "only the root's device is asked for";
            return defaultDeviceIDProvider(path);
        };
        CapturedScan scanned = scan(dir.path(), parts);
        const FileNode& r = *scanned.result.root;
        const FileNode* bound = childNamed(r, "bound");
        const FileNode* mnt = childNamed(r, "mnt");
        ASSERT_NE(bound, nullptr);
        ASSERT_NE(mnt, nullptr);
        EXPECT_FALSE(bound->isDirectory());
        EXPECT_EQ(bound->logicalSize(), 0);
        EXPECT_EQ(bound->allocatedSize(), 0);
        EXPECT_TRUE(mnt->isDirectory());
        EXPECT_EQ(mnt->childCount(), 0u);
        EXPECT_FALSE(mnt->isRestricted());
        EXPECT_EQ(r.logicalSize(), 100 + mnt->logicalSize());
        if (GetParam().printsMountSkips) {
            EXPECT_EQ(parseBulkSummary(scanned.printed).mountSkipped, 2);
        }
    }
}

} // namespace
} // namespace qv

// Rules both scan backends must follow alike, run over each of them.

#include "model/BulkScanEngine.h"
#include "model/FileManagerScanEngine.h"
#include "model/WorkerPool.h"
#include "platform/MountTable.h"

#include "ScanTestSupport.h"
#include "support/WithoutFileCapabilities.h"

#include <gtest/gtest.h>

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
    // Null unless a test sets it. The bulk backend passes it on to its engine; the enumeration
    // backend has no use for a pool and ignores it.
    WorkerPool* pool = nullptr;
    // Told of every folder the engine opens, before it opens it.
    std::function<void(const std::string& path)> onOpen;
};

// One engine under test: the name becomes the suffix of the test's name, `make` builds an engine
// from the given parts, and `printsMountSkips` says whether its printed summary can be checked for
// a count of skipped mount points.
struct Backend {
    const char* name;
    std::function<std::unique_ptr<ScanBackend>(const Parts&)> make;
    bool printsMountSkips;
};

const Backend kBackends[] = {
    {"bulk",
     [](const Parts& parts) {
         BulkScanEngine::DirectoryReader reader;
         // The reader stays empty unless a test asks to watch openings. The wrapper calls the
         // callback before the real read, so a forbidden folder is reported even if opening it
         // would then block. The callback is captured by copy, so the reader does not depend on
         // how long `parts` lives.
         if (parts.onOpen) {
             reader = [onOpen = parts.onOpen](const std::string& path,
                                              std::span<const std::string> untouched) {
                 onOpen(path);
                 return BulkDirectoryReader::readListing(path, untouched);
             };
         }
         return std::make_unique<BulkScanEngine>(parts.deviceIDProvider, isRootPath, 4, reader, parts.pool,
                                                 parts.mountPoints);
     },
     true},
    {"enumeration",
     [](const Parts& parts) {
         FileManagerScanEngine::DirectoryLister lister;
         if (parts.onOpen) {
             lister = [onOpen = parts.onOpen](const std::string& path) {
                 onOpen(path);
                 return FileManagerScanEngine::listDirectory(path);
             };
         }
         return std::make_unique<FileManagerScanEngine>(parts.deviceIDProvider, isRootPath, lister,
                                                        parts.mountPoints);
     },
     false},
};

void PrintTo(const Backend& backend, std::ostream* os) {
    *os << backend.name;
}

class EveryBackend : public ::testing::TestWithParam<Backend> {
protected:
    // Builds a new engine for each call, so nothing carries over between two scans in one test. A
    // cancelled scan is reported as a failure here, which lets the callers read the result as that
    // of a complete scan.
    CapturedScan scan(const std::string& root, const Parts& parts = {}) {
        std::unique_ptr<ScanBackend> engine = GetParam().make(parts);
        CapturedScan scanned = scanCapturingStdout(*engine, root);
        EXPECT_FALSE(scanned.cancelled);
        return scanned;
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, EveryBackend, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<Backend>& info) { return info.param.name; });

// The node at a path below `root` ("a/b"), or none.
const FileNode* nodeAt(const FileNode& root, std::string_view relative) {
    const FileNode* n = &root;
    while (n && !relative.empty()) {
        // In the last component `find` returns npos, which is cut down to the length: "nfs" gives
        // 3, so the whole rest is looked up.
        const size_t slash = std::min(relative.find('/'), relative.size());
        n = childNamed(*n, relative.substr(0, slash));
        // The slash goes too, but no more than is left: for "nfs" the smaller of 4 and 3 is
        // removed. Removing more than the view holds would be undefined.
        relative.remove_prefix(std::min(slash + 1, relative.size()));
    }
    return n;
}

TEST_P(EveryBackend, AFolderThatCanBeListedButNotSearchedIsRestrictedAndCounted) {
    // A process with the capability to override file modes could search the folder in spite of its
    // mode, and nothing would be restricted.
    QV_RUN_WITHOUT_FILE_CAPABILITIES();
    // r--: its names can be read, but nothing about the entries behind them.
    TempDir dir;
    makeDir(dir / "open");
    writeFile(dir / "open/f", 3000);
    makeDir(dir / "locked");
    writeFile(dir / "locked/a", 5000);
    makeDir(dir / "locked/inner");
    writeFile(dir / "locked/inner/b", 7000);
    // Set after the contents are made, because creating entries in the folder needs the search
    // permission taken away here. Being declared after `dir`, it is also destroyed before it.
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
    // Just open/f counts. The 5000 and 7000 bytes behind the locked folder must not leak into the
    // total.
    EXPECT_EQ(root.logicalSize(), 3000);
    // The folder counts once; its two unreadable entries, `a` and `inner`, add nothing of their
    // own.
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
    // Relative targets are resolved from the folder that holds the link, so this one leads through
    // "relative" to "real" and needs two steps to reach a folder.
    ASSERT_EQ(::symlink("relative", (dir / "chained").c_str()), 0);
    // A date of its own, so the folder's date cannot pass for the link's.
    const struct timespec kDate[2] = {{1000000000, 250000000}, {1000000000, 250000000}};
    // Comes after the contents are made, since adding entries to the folder would set its date
    // anew. With flags 0 the call changes the folder itself.
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "real").c_str(), kDate, 0), 0);

    for (const char* link : {"absolute", "relative", "chained"}) {
        SCOPED_TRACE(link);
        ScanResult result = scan(dir / link).result;
        const FileNode& root = *result.root;
        EXPECT_TRUE(root.isDirectory());
        EXPECT_FALSE(root.isRestricted());
        // Name and URL stay those the scan was asked for, while the contents, sizes and date come
        // from the folder behind the link.
        EXPECT_EQ(root.name(), link);
        EXPECT_EQ(root.url(), dir / link);
        EXPECT_EQ(childNames(root).size(), 2u);
        EXPECT_EQ(root.logicalSize(), 1020);
        ASSERT_NE(childNamed(root, "sub"), nullptr);
        EXPECT_EQ(childNamed(*childNamed(root, "sub"), "g")->url(), dir / link + "/sub/g");
        ASSERT_TRUE(root.modificationDate());
        // 250000000 nanoseconds are a quarter of a second, which a double holds exactly at this
        // size, so the fraction must survive.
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
    // A link back to the root serves twice: as an entry in the listing, which must not be
    // followed, and as the second root scanned below.
    ASSERT_EQ(::symlink(dir.path().c_str(), (dir / "link").c_str()), 0);
    const std::vector<std::string> mountPoints = {"share", "my share", "bound", "deep/er/nfs"};

    // The kernel's table escapes spaces, tabs, newlines and backslashes in octal; the
    // root itself being a mount point changes nothing.
    TempDir tableDir;
    const std::string table = tableDir / "mountinfo";
    {
        std::ofstream out(table);
        // Spaces are the one character escaped here, as "my share" has one: it is written as
        // my\040share and has to match the real name once the table is parsed.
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

    // In the second round the table still names the real folder while the scan's paths go through
    // the link, so mount points must be recognised although the two spellings differ.
    for (const std::string& root : {dir.path(), dir / "link"}) {
        SCOPED_TRACE(root);
        std::set<std::string> untouchedPaths;
        for (const std::string& rel : mountPoints)
            untouchedPaths.insert(root + "/" + rel);
        Parts parts;
        parts.mountPoints = [&] { return MountTable({.mountInfo = table}).mountPoints(); };
        // Asking for the device of an entry would mean a stat of it, which is what could block on
        // a dead share.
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
            // The kind must still be right for an entry that was left alone: "bound" is a file,
            // the other three are folders.
            EXPECT_EQ(n->isDirectory(), rel != "bound");
            EXPECT_EQ(n->childCount(), 0u);
            EXPECT_EQ(n->logicalSize(), 0);
            EXPECT_EQ(n->allocatedSize(), 0);
            EXPECT_FALSE(n->isRestricted());
        }
        ASSERT_NE(childNamed(r, "link"), nullptr);
        // 100 is plain/f. The link's own size is added on both sides, so the check holds whatever
        // length its target path has, and any of the 5000 or 7000 bytes would break it.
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
    // A new namespace starts with the propagation settings of the old one, so the mounts are made
    // private all the way down; otherwise those made below could spread back to the system.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no permission to make a private mount namespace";
    TempDir dir;
    writeFile(dir / "plain", 100);
    makeDir(dir / "mnt");
    writeFile(dir / "bound", 0);
    if (::mount("qv-test", (dir / "mnt").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no permission to mount";
    // Unmounts in reverse order, so the bound file goes before the file system it comes from. It
    // is declared after `dir` and therefore runs before the temporary folder is destroyed.
    // MNT_DETACH lets a mount go even while it is busy.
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
    // Added once the mount has succeeded, so a failed bind leaves just the tmpfs to undo.
    unmount.paths.push_back(dir / "bound");

    // Threads made from here on share the test thread's mount namespace.
    WorkerPool pool(4);
    // The first case reports no mount points, so the engine has to notice the differing device of
    // the entries by itself. The second lets it learn them from the system's table. Both must lead
    // to the same tree.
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
        // The 3000 bytes could be reached through mnt/file and through "bound"; neither way may
        // add them.
        EXPECT_EQ(r.logicalSize(), 100 + mnt->logicalSize());
        if (GetParam().printsMountSkips) {
            EXPECT_EQ(parseBulkSummary(scanned.printed).mountSkipped, 2);
        }
    }
}

} // namespace
} // namespace qv

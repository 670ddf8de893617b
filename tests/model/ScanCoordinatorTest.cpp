/*
 * Drives a coordinator and a sidebar model with scans the test controls and a map that records its
 * calls. A test selects a source, waits until the scan shows up in the script, ends it by index,
 * then runs the event loop until the outcome arrives. Scans block on threads of their own and
 * their outcomes are delivered through the event loop, so a scan that has returned is not yet one
 * that was delivered; several tests depend on that gap. The backend-choice test and the last one
 * use the real engines instead.
 */
#include "model/ScanCoordinator.h"
#include "core/ScanTestSupport.h"
#include "model/CleanupListStore.h"
#include "model/SidebarViewModel.h"
#include "model/core/BulkScanEngine.h"
#include "model/core/FileManagerScanEngine.h"
#include "model/core/MapRootSink.h"
#include "model/core/Paths.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace qv {
namespace {

using namespace std::chrono_literals;

constexpr int kTimeoutMs = 10000;

using test::waitFor;

// Scans the test steers. Each scan the coordinator starts shows up here; it then waits
// until the test finishes it (with a tree or an error) or its token fires.
class ScanScript {
public:
    // Shared by the script and the backend that runs it, so it can still be inspected after the
    // coordinator has destroyed the backend. Its fields are read and written under the script's
    // mutex.
    struct Scan {
        ScanSourceKind kind{};
        int activeProcessors = 0;
        std::string root;
        bool started = false;
        std::optional<ScanResult> result;
        std::optional<std::string> error;
        bool ignoresCancel = false; // finishes only when told, like a backend past its last check
        bool sawCancel = false;
        bool returned = false;
    };

    // The order of factory calls gives the index that finish, fail and snapshot take. The returned
    // function captures this, so the script must outlive the coordinator that uses it.
    ScanCoordinator::BackendFactory factory() {
        return [this](ScanSourceKind kind, int activeProcessors) -> std::unique_ptr<ScanBackend> {
            std::lock_guard lock(mutex_);
            auto scan = std::make_shared<Scan>();
            scan->kind = kind;
            scan->activeProcessors = activeProcessors;
            scans_.push_back(scan);
            return std::make_unique<Backend>(this, scan);
        };
    }

    // Counts scans whose scan() is running or has run, not backends merely created. Since root is
    // stored under the same lock as the flag, a counted scan has its root filled in.
    size_t startedCount() {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (const auto& s : scans_)
            n += s->started;
        return n;
    }
    // What a scan was asked and how it ended, without the tree it may hold.
    struct Snapshot {
        ScanSourceKind kind{};
        int activeProcessors = 0;
        std::string root;
        bool sawCancel = false;
        bool returned = false;
    };
    // Copies under the lock, so the caller can compare fields while the scan's thread goes on. An
    // index with no scan throws std::out_of_range.
    Snapshot snapshot(size_t i) {
        std::lock_guard lock(mutex_);
        const Scan& s = *scans_.at(i);
        return {s.kind, s.activeProcessors, s.root, s.sawCancel, s.returned};
    }
    // May be called before the backend starts to wait, because scan() looks for a result before
    // its first wait. The wake-up reaches all waiting scans; the others find nothing and wait on.
    void finish(size_t i, ScanResult result) {
        std::lock_guard lock(mutex_);
        scans_.at(i)->result = std::move(result);
        changed_.notify_all();
    }
    void fail(size_t i, std::string error) {
        std::lock_guard lock(mutex_);
        scans_.at(i)->error = std::move(error);
        changed_.notify_all();
    }
    void ignoreCancel(size_t i) {
        std::lock_guard lock(mutex_);
        scans_.at(i)->ignoresCancel = true;
    }
    // Lets every scan still waiting return, so no thread outlives the test.
    void releaseAll() {
        {
            // The inner scope gives the lock up before the wait below: allReturned() takes the
            // same mutex, and the backends need it to return. Scans that have already returned get
            // the error too, but they no longer read it.
            std::lock_guard lock(mutex_);
            for (auto& s : scans_) {
                s->ignoresCancel = false;
                if (!s->result)
                    s->error = "released";
            }
            changed_.notify_all();
        }
        EXPECT_TRUE(waitFor([this] { return allReturned(); }));
    }
    bool allReturned() {
        std::lock_guard lock(mutex_);
        for (const auto& s : scans_) {
            if (!s->returned)
                return false;
        }
        return true;
    }

private:
    class Backend : public ScanBackend {
    public:
        Backend(ScanScript* script, std::shared_ptr<Scan> scan) : script_(script), scan_(std::move(scan)) {}
        ScanResult scan(const std::string& root, const CancellationToken& cancel) override {
            // Held for the whole call except inside wait_for, which releases it so that the test
            // can finish the scan or take a snapshot.
            std::unique_lock lock(script_->mutex_);
            scan_->root = root;
            scan_->started = true;
            for (;;) {
                // Looked at before the token, so a scan that has both a result and a cancellation
                // delivers its result.
                if (scan_->result || scan_->error)
                    break;
                if (cancel.isCancelled() && !scan_->ignoresCancel) {
                    scan_->sawCancel = true;
                    scan_->returned = true;
                    throw ScanCancelled();
                }
                // A firing token does not notify changed_, so the loop wakes every millisecond to
                // look at it.
                script_->changed_.wait_for(lock, 1ms);
            }
            // Also noted when the scan ends with a result or an error, which lets a test prove
            // that a scan told to ignore its token was cancelled all the same.
            scan_->sawCancel = cancel.isCancelled();
            scan_->returned = true;
            if (scan_->error)
                throw std::runtime_error(*scan_->error);
            // Moved, not copied, so the script keeps no reference to the tree; the tests that wait
            // for a tree to be freed need that.
            return std::move(*scan_->result);
        }

    private:
        ScanScript* script_;
        std::shared_ptr<Scan> scan_;
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<Scan>> scans_;
};

// The map's side of the coordinator, recorded.
class RecordingMap : public MapRootSink {
public:
    const FileNodePtr& rootNode() const override { return root; }
    void setRoot(FileNodePtr node, std::optional<SpaceAccounting> a, bool isVolumeRooted) override {
        ++setRootCalls;
        root = node;
        // Replaces the history instead of adding to it, so showing a new tree lets go of the one
        // before.
        history = {std::move(node)};
        accounting = a;
        volumeRooted = isVolumeRooted;
    }
    // Leaves history alone, so heldNodes() still reports the tree after the map was cleared.
    void clearRoot() override {
        ++clearCalls;
        root.reset();
    }
    std::vector<FileNodePtr> heldNodes() const override {
        // After setRoot the same node is in both history and root and is listed twice.
        std::vector<FileNodePtr> nodes = history;
        if (root)
            nodes.push_back(root);
        return nodes;
    }

    FileNodePtr root;
    std::vector<FileNodePtr> history;
    std::optional<SpaceAccounting> accounting;
    bool volumeRooted = false;
    int setRootCalls = 0;
    int clearCalls = 0;
};

MountedVolume volume(std::string mountPoint, VolumeLocation location, bool startup = false) {
    MountedVolume v;
    // Must come before the move below, which leaves mountPoint unspecified.
    v.name = lastPathComponent(mountPoint);
    v.mountPoint = std::move(mountPoint);
    v.location = location;
    v.isStartupDisk = startup;
    return v;
}

// root (at `path`) / notes.txt (100) and sub / photo.jpg (50); `leaf` is the photo.
struct Tree {
    FileNodePtr root;
    FileNodePtr leaf;
};

// Sizes are given by hand and must add up: 100 + 50 = 150 logical, 2 × 4096 = 8192 allocated. Only
// the root has a cached URL, so for /a the photo resolves to /a/sub/photo.jpg. Two calls with one
// path give equal paths but different nodes, which lets the tests tell an old tree from a new one
// by pointer.
Tree makeTree(const std::string& path) {
    Tree t;
    t.leaf = FileNode::create({.name = "photo.jpg", .logicalSize = 50, .allocatedSize = 4096});
    auto sub =
        FileNode::create({.name = "sub", .isDirectory = true, .logicalSize = 50, .allocatedSize = 4096});
    sub->adoptChildren({t.leaf});
    auto notes = FileNode::create({.name = "notes.txt", .logicalSize = 100, .allocatedSize = 4096});
    t.root = FileNode::create({.name = lastPathComponent(path),
                               .isDirectory = true,
                               .logicalSize = 150,
                               .allocatedSize = 8192,
                               .cachedUrl = path});
    t.root->adoptChildren({notes, sub});
    return t;
}

// The result takes its own reference to the root, so a test that waits for the tree to be freed
// must also drop the one in its Tree.
ScanResult resultFor(const Tree& t, int64_t restricted = 0) {
    return {t.root, SpaceAccounting{.volumeTotalCapacity = 1'000'000,
                                    .volumeAvailableCapacity = 250'000,
                                    .enumeratedAllocatedSize = t.root->allocatedSize(),
                                    .restrictedPathCount = restricted}};
}

// Waits without running the event loop, so results posted meanwhile stay queued.
bool waitWithoutEvents(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Lets queued calls that are already posted run.
void settle() {
    // Several passes, since a call run in one may post another. It does not wait for threads, so a
    // test first waits until the scan has returned.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class ScanCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // An empty mount table in the temporary folder stands in for the system's, so mounts on
        // the machine running the tests do not matter.
        QFile table(dir.filePath("mountinfo"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.close();

        SidebarViewModel::Environment environment;
        environment.favoritesFolder = dir.filePath("favorites");
        environment.mountTable.mountInfo = QFile::encodeName(dir.filePath("mountinfo")).toStdString();
        environment.listVolumes = [] {
            return std::vector<MountedVolume>{volume("/", VolumeLocation::internal, true),
                                              volume("/mnt/nas", VolumeLocation::network),
                                              volume("/media/STICK", VolumeLocation::external)};
        };
        environment.readCapacity = [](const std::string&) { return std::optional<VolumeCapacity>(); };
        sidebar = std::make_unique<SidebarViewModel>(std::move(environment));
        // The coordinator works on the fixture's own sidebar, map and cleanup list, so the tests
        // read its effects straight from those objects.
        coordinator = std::make_unique<ScanCoordinator>(*sidebar, map, cleanup, script.factory());
    }

    void TearDown() override {
        // The order matters: destroying the coordinator cancels its scan, releaseAll() then ends
        // scans that ignore cancellation, and settle() runs what they posted. The sidebar goes
        // last because the coordinator still uses it while shutting down.
        coordinator.reset();
        script.releaseAll();
        settle();
        sidebar.reset();
    }

    QUuid addFavorite(const std::string& path) {
        sidebar->addFavorite(path);
        // Relies on a new favourite being appended at the end of the list.
        return sidebar->favorites().back().id;
    }
    QUuid volumeID(const std::string& mountPoint) {
        for (const ScanSource& v : sidebar->volumes()) {
            if (v.url == mountPoint)
                return v.id;
        }
        // Records the failure but does not stop the test; the caller goes on with a null id.
        ADD_FAILURE() << "no volume " << mountPoint;
        return {};
    }
    // What the window does on a selection change.
    void select(std::optional<QUuid> id) {
        // The selection has to be set first, since showSelectedSource() acts on whatever is
        // selected.
        sidebar->setSelectedSourceID(id);
        coordinator->showSelectedSource();
    }
    // n counts from the start of the test, not from the last call. A failed ASSERT leaves only
    // this helper, and the test itself carries on.
    void waitForStartedScans(size_t n) {
        ASSERT_TRUE(waitFor([&] { return script.startedCount() >= n; })) << "scan " << n << " never started";
    }
    // Selects the source, lets its scan finish with `tree` and waits until it is shown.
    void scanAndShow(const QUuid& id, const Tree& tree) {
        // The count doubles as the index of the scan about to start: with one scan started so far,
        // the new one is the second and has index 1. The source must not be cached, or no scan
        // would start and the wait would time out.
        const size_t before = script.startedCount();
        select(id);
        waitForStartedScans(before + 1);
        script.finish(before, resultFor(tree));
        // Waits for both the map and the end of the registration, so the next step does not begin
        // with this scan still listed as running.
        ASSERT_TRUE(waitFor([&] { return map.root == tree.root && !sidebar->scanningSourceID(); }));
    }

    QTemporaryDir dir;
    ScanScript script;
    std::unique_ptr<SidebarViewModel> sidebar;
    RecordingMap map;
    CleanupListStore cleanup;
    std::unique_ptr<ScanCoordinator> coordinator;
};

TEST(ScanBackendChoice, NetworkVolumesAreEnumeratedAndEverythingElseIsReadInBulk) {
    struct Case {
        ScanSourceKind kind;
        bool bulk;
    } cases[] = {{ScanSourceKind::internalVolume, true},
                 {ScanSourceKind::externalVolume, true},
                 {ScanSourceKind::favoriteFolder, true},
                 {ScanSourceKind::networkVolume, false}};
    for (const Case& c : cases) {
        std::unique_ptr<ScanBackend> backend = makeScanBackend(c.kind, 6);
        auto* bulk = dynamic_cast<BulkScanEngine*>(backend.get());
        EXPECT_EQ(bulk != nullptr, c.bulk) << int(c.kind);
        EXPECT_EQ(dynamic_cast<FileManagerScanEngine*>(backend.get()) != nullptr, !c.bulk) << int(c.kind);
        // The cast gives null for the other engine, which has no such limit to read here.
        if (bulk) {
            EXPECT_EQ(bulk->maxConcurrentDirScans(), 6);
        }
    }
    EXPECT_GE(activeProcessorCount(), 1);
}

TEST_F(ScanCoordinatorTest, TheScanGetsTheSourcesPathKindAndTheActiveProcessorCount) {
    select(volumeID("/mnt/nas"));
    waitForStartedScans(1);
    const ScanScript::Snapshot scan = script.snapshot(0);
    EXPECT_EQ(scan.root, "/mnt/nas");
    EXPECT_EQ(scan.kind, ScanSourceKind::networkVolume);
    EXPECT_EQ(scan.activeProcessors, activeProcessorCount());
    EXPECT_EQ(sidebar->scanningSourceID(), volumeID("/mnt/nas"));
}

TEST_F(ScanCoordinatorTest, AFinishedScanOfTheSelectedFavouriteIsCachedRecordedAndShown) {
    const QUuid id = addFavorite("/data/Projects");
    // Items of an earlier tree of the folder, and of a sibling folder with a longer name.
    Tree old = makeTree("/data/Projects");
    Tree sibling = makeTree("/data/Projects2");
    cleanup.add(old.leaf);
    cleanup.add(sibling.leaf);
    QSignalSpy cacheSpy(coordinator.get(), &ScanCoordinator::scanCacheChanged);

    Tree fresh = makeTree("/data/Projects");
    scanAndShow(id, fresh);

    EXPECT_EQ(map.setRootCalls, 1);
    EXPECT_EQ(map.accounting, resultFor(fresh).accounting);
    EXPECT_FALSE(map.volumeRooted) << "a favourite is not a volume";
    ASSERT_TRUE(coordinator->scanCache().contains(id));
    EXPECT_EQ(coordinator->scanCache()[id].root, fresh.root);
    EXPECT_EQ(cacheSpy.count(), 1);
    const ScanSource source = *sidebar->source(id);
    EXPECT_EQ(source.lastScanAllocatedSize, 8192);
    EXPECT_TRUE(source.lastScanDate.has_value());
    EXPECT_FALSE(source.lastScanWasRestricted);
    // old.leaf goes although it is not a node of the fresh tree, so items are matched by path:
    // /data/Projects/sub/photo.jpg lies below the scanned folder. /data/Projects2/sub/photo.jpg
    // merely starts with the same characters and stays.
    EXPECT_EQ(cleanup.items(), (std::vector<FileNodePtr>{sibling.leaf}));
}

TEST_F(ScanCoordinatorTest, VolumesAreShownAsVolumeRooted) {
    Tree stick = makeTree("/media/STICK");
    scanAndShow(volumeID("/media/STICK"), stick);
    EXPECT_TRUE(map.volumeRooted);
}

TEST_F(ScanCoordinatorTest, ChoosingASourceScannedBeforeShowsItAtOnceWithoutAScanOrANewRecord) {
    const QUuid a = addFavorite("/a"), b = addFavorite("/b");
    Tree ta = makeTree("/a"), tb = makeTree("/b");
    scanAndShow(a, ta);
    scanAndShow(b, tb);
    const std::optional<QDateTime> recorded = sidebar->source(a)->lastScanDate;
    cleanup.add(ta.leaf);

    select(a);
    // No event has been processed since select(), so the tree can only have been set during that
    // call.
    EXPECT_EQ(map.root, ta.root) << "shown synchronously";
    // Two shows came from the scans and the third from the cache.
    EXPECT_EQ(map.setRootCalls, 3);
    settle();
    EXPECT_EQ(script.startedCount(), 2u);
    EXPECT_EQ(sidebar->source(a)->lastScanDate, recorded);
    EXPECT_FALSE(sidebar->scanningSourceID());
    EXPECT_EQ(cleanup.items().size(), 1u) << "a cache hit leaves the cleanup list alone";
}

TEST_F(ScanCoordinatorTest, ChoosingACachedSourceWhileAnotherScansCancelsThatScanSilently) {
    const QUuid a = addFavorite("/a"), b = addFavorite("/b");
    Tree ta = makeTree("/a");
    scanAndShow(a, ta);
    select(b);
    waitForStartedScans(2);

    // Starts capturing just before the cancellation, so a message about the cancelled scan would
    // end up in the compared text.
    test::StdoutCapture out;
    select(a);
    EXPECT_EQ(sidebar->selectedSourceID(), a);
    EXPECT_FALSE(sidebar->scanningSourceID());
    EXPECT_EQ(map.root, ta.root);
    ASSERT_TRUE(waitFor([&] { return script.snapshot(1).returned; }));
    // The scan has returned on its thread, but its end may still be queued; running it first gives
    // the checks below something to catch.
    settle();
    EXPECT_TRUE(script.snapshot(1).sawCancel);
    EXPECT_FALSE(coordinator->scanCache().contains(b));
    EXPECT_EQ(out.finish(), "");
}

TEST_F(ScanCoordinatorTest, ANewScanCancelsTheRunningOneAndKeepsItsOwnRegistration) {
    const QUuid a = addFavorite("/a"), b = addFavorite("/b");
    select(a);
    waitForStartedScans(1);
    select(b);
    waitForStartedScans(2);
    // Makes sure the end of the first scan is handled while b is already registered, which is the
    // moment a mix-up of the two would show.
    ASSERT_TRUE(waitFor([&] { return script.snapshot(0).returned; }));
    settle();
    EXPECT_TRUE(script.snapshot(0).sawCancel);
    EXPECT_EQ(sidebar->scanningSourceID(), b) << "the old scan's end must not end the new one";

    Tree tb = makeTree("/b");
    script.finish(1, resultFor(tb));
    ASSERT_TRUE(waitFor([&] { return map.root == tb.root; }));
    EXPECT_FALSE(sidebar->scanningSourceID());
}

// Asking for the selected, uncached source again starts its scan over. Both scans are of
// the same source, so the cancelled one must not end the registration of its successor:
// that would hide the progress and leave the new scan running where nothing can cancel it.
TEST_F(ScanCoordinatorTest, RestartingTheSelectedSourcesScanKeepsTheNewScanRegisteredAndCancellable) {
    const QUuid a = addFavorite("/a");
    select(a);
    waitForStartedScans(1);
    // Nothing is cached for this source yet, so the same call that shows a finished tree starts a
    // second scan here.
    coordinator->showSelectedSource();
    waitForStartedScans(2);
    ASSERT_TRUE(waitFor([&] { return script.snapshot(0).returned; }));
    settle();
    EXPECT_TRUE(script.snapshot(0).sawCancel);
    EXPECT_EQ(sidebar->scanningSourceID(), a);

    sidebar->resetSelection(); // the progress view's Cancel
    ASSERT_TRUE(waitFor([&] { return script.snapshot(1).returned; }));
    // Only the sidebar was told to reset, so the cancellation reached this scan through what is
    // registered there.
    EXPECT_TRUE(script.snapshot(1).sawCancel);
}

TEST_F(ScanCoordinatorTest, AScanThatFinishesAfterItsSourceWasDeselectedIsCachedAndRecordedOnly) {
    const QUuid a = addFavorite("/a"), b = addFavorite("/b");
    Tree tb = makeTree("/b");
    scanAndShow(b, tb);
    select(a);
    waitForStartedScans(2);
    Tree ta = makeTree("/a");
    Tree earlierA = makeTree("/a");
    cleanup.add(earlierA.leaf);

    // The result is on its way when the selection moves on; the window has not reacted yet.
    script.finish(1, resultFor(ta));
    // Running the event loop here would deliver the result while a is still selected. Without it
    // the result stays queued until the selection has changed.
    ASSERT_TRUE(waitWithoutEvents([&] { return script.snapshot(1).returned; }));
    // Sets the selection only; select() would also call showSelectedSource(), which is the
    // reaction that has not happened yet.
    sidebar->setSelectedSourceID(b);

    ASSERT_TRUE(waitFor([&] { return sidebar->source(a)->lastScanAllocatedSize.has_value(); }));
    settle();
    EXPECT_TRUE(coordinator->scanCache().contains(a));
    EXPECT_EQ(map.root, tb.root);
    // The single call is the earlier show of b.
    EXPECT_EQ(map.setRootCalls, 1);
    // earlierA.leaf lies below the scanned folder and still stays: the list is trimmed when a
    // result is shown, not when it is merely cached.
    EXPECT_EQ(cleanup.items().size(), 1u);
    EXPECT_FALSE(sidebar->scanningSourceID());
}

TEST_F(ScanCoordinatorTest, AResultThatArrivesDespiteCancellationIsStillDelivered) {
    const QUuid a = addFavorite("/a"), b = addFavorite("/b");
    select(a);
    waitForStartedScans(1);
    // Has to precede select(b), or the backend could see its token fire and throw ScanCancelled
    // before a result is set.
    script.ignoreCancel(0);
    select(b);
    waitForStartedScans(2);
    Tree ta = makeTree("/a");
    script.finish(0, resultFor(ta));
    ASSERT_TRUE(waitFor([&] { return coordinator->scanCache().contains(a); }));
    settle();
    EXPECT_TRUE(sidebar->source(a)->lastScanDate.has_value());
    EXPECT_EQ(map.setRootCalls, 0) << "not selected any more";
    EXPECT_EQ(sidebar->scanningSourceID(), b);
}

TEST_F(ScanCoordinatorTest, RescanningTheSelectedSourceScansAgainEvenWhenCached) {
    const QUuid a = addFavorite("/a");
    Tree first = makeTree("/a");
    scanAndShow(a, first);
    QSignalSpy cacheSpy(coordinator.get(), &ScanCoordinator::scanCacheChanged);

    coordinator->rescan(a);
    // Everything up to the next wait is checked without running the event loop: rescan() itself
    // drops the entry, clears the record and registers the new scan.
    EXPECT_FALSE(coordinator->scanCache().contains(a));
    EXPECT_EQ(cacheSpy.count(), 1);
    EXPECT_FALSE(sidebar->source(a)->lastScanDate);
    EXPECT_FALSE(sidebar->source(a)->lastScanAllocatedSize);
    EXPECT_EQ(sidebar->scanningSourceID(), a);
    waitForStartedScans(2);

    Tree second = makeTree("/a");
    script.finish(1, resultFor(second));
    ASSERT_TRUE(waitFor([&] { return map.root == second.root; }));
    EXPECT_EQ(coordinator->scanCache()[a].root, second.root);

    // Nothing holds the first tree any more but the test: it has been let go of.
    first.root.reset();
    // The leaf holds its parent weakly, so parent() turns null once the old folders are freed.
    // That needs the cache, the map's history and the set-aside entry to have let go; waiting
    // allows the freeing to happen on another thread.
    EXPECT_TRUE(waitFor([&] { return !first.leaf->parent(); }));
}

// The tree a rescan replaces stays on the map while the rescan runs; cancelling the rescan
// (the progress view's Cancel) or a failing rescan must not throw it away.
TEST_F(ScanCoordinatorTest, ACancelledOrFailedRescanGivesThePreviousTreeBack) {
    const QUuid a = addFavorite("/a");
    Tree first = makeTree("/a");
    scanAndShow(a, first);
    // Read before the rescan, which clears the record, to compare with what is restored.
    const std::optional<int64_t> size = sidebar->source(a)->lastScanAllocatedSize;
    ASSERT_TRUE(size);

    coordinator->rescan(a);
    waitForStartedScans(2);
    coordinator->cancelScan();
    EXPECT_FALSE(sidebar->scanningSourceID());
    EXPECT_EQ(sidebar->selectedSourceID(), a) << "the source stays selected";
    EXPECT_EQ(coordinator->scanCache()[a].root, first.root);
    EXPECT_EQ(sidebar->source(a)->lastScanAllocatedSize, size) << "its record comes back with it";
    coordinator->showSelectedSource(); // the window's reaction to the selection
    EXPECT_EQ(map.root, first.root);
    EXPECT_EQ(script.startedCount(), 2u) << "shown from the cache, not scanned again";
    // Ends the cancelled scan and waits for it, so that settle() can deliver its end. Scans
    // started later are not affected, as the release marks only those already in the script.
    script.releaseAll();
    settle();
    EXPECT_EQ(coordinator->scanCache()[a].root, first.root) << "the cancelled scan ends quietly";

    // A rescan that fails leaves the previous tree cached as well.
    coordinator->rescan(a);
    waitForStartedScans(3);
    script.fail(2, "disk went away");
    ASSERT_TRUE(waitFor([&] { return !sidebar->scanningSourceID(); }));
    EXPECT_EQ(coordinator->scanCache()[a].root, first.root);
    EXPECT_EQ(sidebar->source(a)->lastScanAllocatedSize, size);

    // A plain scan that is cancelled still returns to the gallery.
    const QUuid b = addFavorite("/b");
    select(b);
    waitForStartedScans(4);
    coordinator->cancelScan();
    // With no earlier tree to go back to, cancelling clears the selection, unlike the cancelled
    // rescan above.
    EXPECT_EQ(sidebar->selectedSourceID(), std::nullopt);
}

TEST_F(ScanCoordinatorTest, RescanningAnUnselectedSourceSelectsIt) {
    const QUuid a = addFavorite("/a"), b = addFavorite("/b");
    Tree ta = makeTree("/a"), tb = makeTree("/b");
    scanAndShow(a, ta);
    scanAndShow(b, tb);
    QSignalSpy cacheSpy(coordinator.get(), &ScanCoordinator::scanCacheChanged);

    // For a source that is not selected, this drops the entry and moves the selection but starts
    // nothing; the scan begins with showSelectedSource() below.
    coordinator->rescan(a);
    EXPECT_EQ(sidebar->selectedSourceID(), a);
    EXPECT_FALSE(coordinator->scanCache().contains(a));
    EXPECT_TRUE(coordinator->scanCache().contains(b));
    EXPECT_EQ(cacheSpy.count(), 1);
    EXPECT_FALSE(sidebar->scanningSourceID()) << "the window's reaction starts the scan";

    coordinator->showSelectedSource();
    waitForStartedScans(3);
    EXPECT_EQ(script.snapshot(2).root, "/a");

    // The dropped entry was kept aside for the rescan's sake; once the rescan is done,
    // nothing holds its tree any more but the test.
    script.finish(2, resultFor(makeTree("/a")));
    ASSERT_TRUE(waitFor([&] { return !sidebar->scanningSourceID(); }));
    // The test's own reference has to go first; the separately held leaf then shows when the old
    // root and its folder are freed.
    ta.root.reset();
    EXPECT_TRUE(waitFor([&] { return !ta.leaf->parent(); }));
}

TEST_F(ScanCoordinatorTest, ClearingTheSelectionWhileAScanRunsCancelsItAndEmptiesTheMap) {
    const QUuid a = addFavorite("/a"), b = addFavorite("/b");
    Tree ta = makeTree("/a");
    scanAndShow(a, ta);
    select(b);
    waitForStartedScans(2);
    EXPECT_EQ(map.root, ta.root) << "the map keeps its tree while the next one is scanned";

    select(std::nullopt);
    EXPECT_FALSE(sidebar->scanningSourceID());
    EXPECT_FALSE(map.root);
    EXPECT_EQ(map.clearCalls, 1);
    ASSERT_TRUE(waitFor([&] { return script.snapshot(1).returned; }));
    EXPECT_TRUE(script.snapshot(1).sawCancel);
    EXPECT_TRUE(coordinator->scanCache().contains(a)) << "the cache keeps its entries";
}

TEST_F(ScanCoordinatorTest, ASelectionThatNoSourceHasClearsTheSelectionAndTheMap) {
    const QUuid a = addFavorite("/a");
    Tree ta = makeTree("/a");
    scanAndShow(a, ta);

    select(QUuid::createUuid()); // a volume unmounted since, say
    // The coordinator resets the selection itself when it cannot find the source, so no id without
    // a source stays selected.
    EXPECT_FALSE(sidebar->selectedSourceID());
    EXPECT_FALSE(map.root);
    EXPECT_EQ(map.clearCalls, 1);
}

TEST_F(ScanCoordinatorTest, AFailedScanPrintsOneLineAndLeavesMapAndCacheAlone) {
    const QUuid a = addFavorite("/a"), b = addFavorite("/b");
    Tree ta = makeTree("/a");
    scanAndShow(a, ta);
    select(b);
    waitForStartedScans(2);

    test::StdoutCapture out;
    script.fail(1, "the disk went away");
    ASSERT_TRUE(waitFor([&] { return !sidebar->scanningSourceID(); }));
    // Runs whatever is still queued before the output is read, so a second message would break the
    // exact match.
    settle();
    EXPECT_EQ(out.finish(), "[ScanCoordinator] scan failed: the disk went away\n");
    EXPECT_EQ(map.root, ta.root);
    EXPECT_FALSE(coordinator->scanCache().contains(b));
    EXPECT_FALSE(sidebar->source(b)->lastScanDate);
}

TEST_F(ScanCoordinatorTest, ACoordinatorThatGoesAwayCancelsItsScanAndDropsALateResult) {
    const QUuid a = addFavorite("/a");
    select(a);
    waitForStartedScans(1);
    script.ignoreCancel(0);

    // The scan ignores its token and is still blocked at this point, and the test finishes it only
    // afterwards. The destructor must therefore not wait for the scan's thread, or this line would
    // never return.
    coordinator.reset(); // the window closes
    EXPECT_FALSE(sidebar->scanningSourceID());

    Tree ta = makeTree("/a");
    // A second reference to the photo, kept as a probe: it survives the tree and loses its parent
    // when the tree is freed.
    FileNodePtr leaf = ta.leaf;
    script.finish(0, resultFor(ta));
    // Drops the test's references, leaving the scan's result as the owner of the tree.
    ta = Tree{};
    ASSERT_TRUE(waitFor([&] { return script.snapshot(0).returned; }));
    EXPECT_TRUE(script.snapshot(0).sawCancel);
    // The late tree is freed by the scan's thread; nothing is shown or recorded.
    EXPECT_TRUE(waitFor([&] { return !leaf->parent(); }));
    settle();
    EXPECT_FALSE(map.root);
    EXPECT_FALSE(sidebar->source(a)->lastScanDate);
}

// After a file operation changed a cached tree, its entry's figures and its source's
// last-scan size follow, so the title, the sidebar row and the ring show the tree as it is.
TEST_F(ScanCoordinatorTest, ACachedTreeChangedByAFileOperationKeepsItsFiguresAndRecordInStep) {
    const QUuid id = addFavorite("/data/Projects");
    Tree tree = makeTree("/data/Projects");
    scanAndShow(id, tree);
    QSignalSpy cacheSpy(coordinator.get(), &ScanCoordinator::scanCacheChanged);
    const QDateTime scanned = *sidebar->source(id)->lastScanDate;

    tree.root->setAllocatedSize(4096);
    // The size is read from the node, so it has to be changed before this call. The new free space
    // matches one deleted file: 250,000 + 4,096 = 254,096.
    coordinator->cachedTreeChanged(*tree.root, VolumeCapacity{.total = 1'000'000, .available = 254'096});
    const SpaceAccounting& cached = coordinator->scanCache()[id].accounting;
    EXPECT_EQ(cached.enumeratedAllocatedSize, 4096);
    EXPECT_EQ(cached.volumeAvailableCapacity, 254'096);
    EXPECT_EQ(cached.volumeTotalCapacity, 1'000'000);
    EXPECT_EQ(cacheSpy.count(), 1);
    EXPECT_EQ(sidebar->source(id)->lastScanAllocatedSize, 4096);
    EXPECT_EQ(sidebar->source(id)->lastScanDate, scanned) << "it was not scanned again";

    // Without new capacities the volume's figures stay; a tree the cache does not hold, or a
    // source whose record a reset cleared, changes nothing.
    tree.root->setAllocatedSize(2048);
    coordinator->cachedTreeChanged(*tree.root);
    EXPECT_EQ(coordinator->scanCache()[id].accounting.volumeAvailableCapacity, 254'096);
    EXPECT_EQ(coordinator->scanCache()[id].accounting.enumeratedAllocatedSize, 2048);
    Tree other = makeTree("/data/Other");
    coordinator->cachedTreeChanged(*other.root);
    // One signal for each of the two changes to the cached tree; the tree of another folder added
    // none.
    EXPECT_EQ(cacheSpy.count(), 2);
    sidebar->clearLastScan(id);
    coordinator->cachedTreeChanged(*tree.root);
    // The tree is still cached here, but a cleared record must not get a size back without a scan.
    EXPECT_FALSE(sidebar->source(id)->lastScanAllocatedSize);
}

// A favourite whose folder has gone, or that is a file or a FIFO, is not a matter of
// permissions: the scan's record says which it is.
TEST_F(ScanCoordinatorTest, TheRecordOfAScanThatCouldNotReadItsRootSaysWhy) {
    // Without a factory argument the coordinator uses the real engines. The script then stays
    // empty, so the release in TearDown has nothing to wait for.
    coordinator = std::make_unique<ScanCoordinator>(*sidebar, map, cleanup);
    const std::string base = QFile::encodeName(dir.path()).toStdString();
    QDir().mkpath(dir.filePath("folder"));
    QFile file(dir.filePath("file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("text");
    file.close();
    // Opening a FIFO for reading normally blocks until a writer appears, so a scan that simply
    // opened this one would hang and the wait below would time out.
    ASSERT_EQ(::mkfifo((base + "/fifo").c_str(), 0600), 0);
    // The readable folder also reports noAccess, so the fault carries meaning only when restricted
    // is true. A path below a regular file counts as not found, while the file itself is not a
    // folder.
    const struct {
        const char* path;
        bool restricted;
        ScanRootFault fault;
    } cases[] = {
        {"/folder", false, ScanRootFault::noAccess},        {"/gone", true, ScanRootFault::notFound},
        {"/file.txt/below", true, ScanRootFault::notFound}, {"/file.txt", true, ScanRootFault::notAFolder},
        {"/fifo", true, ScanRootFault::notAFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QUuid id = addFavorite(base + c.path);
        select(id);
        // A root that cannot be read still ends as a finished scan with a date, not as a failed
        // one. Each case adds its own favourite, so the date is empty until that scan is recorded.
        ASSERT_TRUE(waitFor([&] { return sidebar->source(id)->lastScanDate.has_value(); }));
        const ScanSource source = *sidebar->source(id);
        EXPECT_EQ(source.lastScanWasRestricted, c.restricted);
        EXPECT_EQ(source.lastScanRootFault, c.fault);
    }
}

} // namespace
} // namespace qv

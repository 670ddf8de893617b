// The road of one scan through the real pieces: a favourite is selected, the coordinator
// scans it with the real engine, and the map's model shows the tree.

#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/ScanCoordinator.h"
#include "model/SidebarViewModel.h"
#include "model/core/BulkDirectoryReader.h"
#include "model/core/BulkScanEngine.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qv {
namespace {

using namespace std::chrono_literals;

using test::waitFor;

// Results from a worker thread arrive as queued events, so several passes give follow-up events a
// chance to run as well.
void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Counts disk blocks rather than length: st_blocks is in units of 512 bytes, so a 1-byte file that
// occupies 8 blocks counts as 4096. lstat() measures a symbolic link itself, not its target.
int64_t allocatedOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return int64_t(st.st_blocks) * 512;
}

// Holds the scan's directory reads until opened, and tells how each scan ended.
struct ScanGate {
    // Guards isOpen only; the counters are atomic because scanning threads raise them while the
    // test polls them.
    std::mutex mutex;
    std::condition_variable opened;
    bool isOpen = false;
    std::atomic<int> reads{0};
    std::atomic<int> cancelled{0};
    std::atomic<int> completed{0};

    void open() {
        // Setting the flag under the lock means a reader cannot check it, miss the notification
        // and then sleep for good.
        std::lock_guard lock(mutex);
        isOpen = true;
        opened.notify_all();
    }
    void pass() {
        // Counted before the wait, so a count of 1 already proves that a read has reached the
        // gate, even while it is closed.
        ++reads;
        std::unique_lock lock(mutex);
        // The predicate lets readers straight through once the gate is open and sends them back to
        // waiting after a spurious wake-up. Cancellation is not looked at here, so only open()
        // releases a waiting read.
        opened.wait(lock, [this] { return isOpen; });
    }
};

// The real bulk engine behind a gate, reporting how its scan ended.
class GatedBulkBackend : public ScanBackend {
public:
    // The gate is copied into the member and again into the reader's capture, so it lives as long
    // as either needs it. Each directory listing passes the gate before the real reader runs.
    GatedBulkBackend(std::shared_ptr<ScanGate> gate, int activeProcessors)
        : gate_(gate), engine_(defaultDeviceIDProvider, isRootPath, activeProcessors,
                               [gate](const std::string& path, std::span<const std::string> untouched) {
                                   gate->pass();
                                   return BulkDirectoryReader::readListing(path, untouched);
                               }) {}

    ScanResult scan(const std::string& root, const CancellationToken& cancel) override {
        try {
            ScanResult result = engine_.scan(root, cancel);
            ++gate_->completed;
            return result;
        } catch (const ScanCancelled&) {
            // Counted and then thrown on, so the caller still sees the cancellation. Any other
            // exception passes through without touching either counter.
            ++gate_->cancelled;
            throw;
        }
    }

private:
    std::shared_ptr<ScanGate> gate_;
    BulkScanEngine engine_;
};

class ScanCoordinatorEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        root = QFile::encodeName(temp.filePath("Fixture")).toStdString();
        ASSERT_TRUE(QDir().mkpath(temp.filePath("Fixture/sub/deeper")));
        writeFile("a.bin", 10000);
        writeFile("sub/b.bin", 5000);
        writeFile("sub/deeper/c.bin", 1);

        // An empty mount table, no volumes and no capacities keep the machine's own disks out of
        // the sidebar, so it depends on the temporary folder alone.
        QFile table(temp.filePath("mountinfo"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.close();
        SidebarViewModel::Environment environment;
        environment.favoritesFolder = temp.filePath("favorites");
        environment.mountTable.mountInfo = QFile::encodeName(temp.filePath("mountinfo")).toStdString();
        environment.listVolumes = [] { return std::vector<MountedVolume>{}; };
        environment.readCapacity = [](const std::string&) { return std::optional<VolumeCapacity>(); };
        sidebar = std::make_unique<SidebarViewModel>(std::move(environment));
        sidebar->addFavorite(root);
        // The new favourite is taken from the end of the list; its ID is what the tests select and
        // look up in the cache.
        favoriteID = sidebar->favorites().back().id;
    }

    void writeFile(const std::string& relative, int size) {
        const std::string path = root + "/" + relative;
        QFile f(QFile::decodeName(QByteArray::fromStdString(path)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        f.close();
        // Remembered so that expectedAllocated() also covers files a test adds later.
        files.push_back(path);
    }

    // The files' blocks and the folders' own.
    int64_t expectedAllocated() {
        int64_t sum = 0;
        for (const std::string& f : files)
            sum += allocatedOf(f);
        // Folders occupy blocks too, and the scan's allocated size is expected to include them;
        // the empty string stands for the root folder.
        for (const char* folder : {"", "/sub", "/sub/deeper"})
            sum += allocatedOf(root + folder);
        return sum;
    }

    void select() {
        sidebar->setSelectedSourceID(favoriteID);
        coordinator->showSelectedSource();
    }

    QTemporaryDir temp;
    std::string root;
    std::vector<std::string> files;
    std::unique_ptr<SidebarViewModel> sidebar;
    QUuid favoriteID;
    QuorvaViewModel map;
    CleanupListStore cleanup;
    // Left empty by SetUp(), because each test chooses its own backend; select() must not be
    // called before it is set.
    std::unique_ptr<ScanCoordinator> coordinator;

    void TearDown() override {
        // The coordinator goes first, and events it left behind are then delivered while the
        // sidebar and the map still exist.
        coordinator.reset();
        settle();
    }
};

TEST_F(ScanCoordinatorEndToEnd, ASelectedFavouriteIsScannedShownAndRescanned) {
    coordinator = std::make_unique<ScanCoordinator>(*sidebar, map, cleanup);
    QSignalSpy rootSpy(&map, &QuorvaViewModel::rootNodeChanged);
    select();
    EXPECT_EQ(sidebar->scanningSourceID(), favoriteID);
    // Waits for both, since the tree on show and the cleared scanning mark are separate changes.
    ASSERT_TRUE(waitFor([&] { return map.rootNode() && !sidebar->scanningSourceID(); }));

    const FileNodePtr first = map.rootNode();
    EXPECT_EQ(rootSpy.count(), 1);
    EXPECT_EQ(first->url(), root);
    // 10000 + 5000 + 1; folders add nothing to the logical size, unlike the allocated one.
    EXPECT_EQ(first->logicalSize(), 15001);
    EXPECT_EQ(first->allocatedSize(), expectedAllocated());
    EXPECT_EQ(map.focusedNode(), first);
    EXPECT_EQ(map.history().size(), 1u);
    EXPECT_EQ(map.breadcrumbPath().size(), 1u);
    EXPECT_FALSE(map.isVolumeRootedSource());
    ASSERT_TRUE(map.spaceAccounting());
    const SpaceAccounting accounting = *map.spaceAccounting();
    EXPECT_EQ(accounting.enumeratedAllocatedSize, first->allocatedSize());
    EXPECT_EQ(accounting.restrictedPathCount, 0);
    // Real figures depend on the disk the test runs on, so only their bounds are checked.
    EXPECT_GT(accounting.volumeTotalCapacity, 0);
    EXPECT_GT(accounting.volumeAvailableCapacity, 0);
    EXPECT_LE(accounting.volumeAvailableCapacity, accounting.volumeTotalCapacity);
    EXPECT_EQ(sidebar->source(favoriteID)->lastScanAllocatedSize, first->allocatedSize());
    EXPECT_TRUE(coordinator->scanCache().contains(favoriteID));

    // A file appears; the rescan forgets the cached tree and reads the folder again.
    writeFile("d.bin", 2000);
    coordinator->rescan(favoriteID);
    // Checked before any events are processed: the old result is dropped within rescan() itself,
    // not when the new scan ends.
    EXPECT_FALSE(coordinator->scanCache().contains(favoriteID));
    EXPECT_FALSE(sidebar->source(favoriteID)->lastScanAllocatedSize);
    EXPECT_EQ(sidebar->scanningSourceID(), favoriteID);
    ASSERT_TRUE(waitFor([&] { return map.rootNode() != first && !sidebar->scanningSourceID(); }));

    const FileNodePtr second = map.rootNode();
    // The earlier 15001 plus the 2000 bytes of d.bin.
    EXPECT_EQ(second->logicalSize(), 17001);
    EXPECT_EQ(second->allocatedSize(), expectedAllocated());
    EXPECT_GT(second->id(), first->id()) << "a new scan makes new nodes";
    EXPECT_EQ(map.spaceAccounting()->enumeratedAllocatedSize, second->allocatedSize());
    EXPECT_EQ(coordinator->scanCache()[favoriteID].root, second);
    EXPECT_EQ(sidebar->source(favoriteID)->lastScanAllocatedSize, second->allocatedSize());
}

TEST_F(ScanCoordinatorEndToEnd, CancellingLeavesNoScanRunningAndNothingShownOrCached) {
    auto gate = std::make_shared<ScanGate>();
    coordinator = std::make_unique<ScanCoordinator>(*sidebar, map, cleanup, [gate](ScanSourceKind, int n) {
        return std::make_unique<GatedBulkBackend>(gate, n);
    });
    select();
    // Makes sure the engine is held in the middle of a read, so the cancellation hits a running
    // scan and not one that has yet to start.
    ASSERT_TRUE(waitFor([&] { return gate->reads >= 1; })) << "the scan never began reading";

    // The progress view's Cancel, then the window's reaction to the cleared selection.
    sidebar->resetSelection();
    coordinator->showSelectedSource();
    // The gate is still closed here, so the sidebar and the map must be cleared without waiting
    // for the worker to finish.
    EXPECT_FALSE(sidebar->scanningSourceID());
    EXPECT_FALSE(map.rootNode());

    // The held read has to be let go before the engine can notice the cancellation and stop.
    gate->open();
    ASSERT_TRUE(waitFor([&] { return gate->cancelled == 1; })) << "the engine did not stop";
    // Gives a late result the chance to arrive, so the checks below would catch one that was still
    // shown or cached.
    settle();
    EXPECT_EQ(gate->completed, 0);
    EXPECT_FALSE(sidebar->scanningSourceID());
    EXPECT_FALSE(map.rootNode());
    EXPECT_TRUE(coordinator->scanCache().isEmpty());
    EXPECT_FALSE(sidebar->source(favoriteID)->lastScanDate);
}

} // namespace
} // namespace qv

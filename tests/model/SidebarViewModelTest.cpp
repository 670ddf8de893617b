/*
 * Runs the sidebar's model on made-up mounts and a temporary favourites folder, and follows its
 * lists, selection, registered scan and saved favourites. The model is given functions that read
 * the fixture's `mounted`, `mountPoints` and `capacity`, so a test changes the mounts by changing
 * those members and then causing a refresh. Capacities are read on workers and applied through the
 * event loop, so a test that looks at them calls settle() first. A read can be held up by path, to
 * act as a dead mount. A second model on the same folder plays the next start of the program.
 */
#include "model/SidebarViewModel.h"
#include "model/VolumeWatcher.h"
#include "support/WithoutFileCapabilities.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

// A capacity read that can be held up, as a dead network mount holds up statvfs.
struct CapacityFixture {
    // Guards the members below while workers read. Tests fill `capacities` and `stuck` without it,
    // but do so before the model is made, when no read is under way yet.
    std::mutex mutex;
    std::condition_variable released;
    std::map<std::string, VolumeCapacity> capacities;
    std::set<std::string> stuck;
    std::map<std::string, int> calls;
    // Counts the reads that got past the wait, failed ones included. `calls` counts them on entry,
    // so a read that is held up shows there and not here.
    int answered = 0;

    // The wait gives up the mutex, so other paths can be read and release() can run while one path
    // is stuck. A path without an entry in `capacities` answers nullopt, as a failed read does; in
    // the default setup that is what "/home" and "/mnt/nas" get.
    std::optional<VolumeCapacity> read(const std::string& path) {
        std::unique_lock lock(mutex);
        ++calls[path];
        released.wait(lock, [&] { return !stuck.count(path); });
        ++answered;
        auto it = capacities.find(path);
        return it == capacities.end() ? std::nullopt : std::optional<VolumeCapacity>(it->second);
    }
    void release(const std::string& path) {
        std::lock_guard lock(mutex);
        stuck.erase(path);
        // Reads of different paths wait on the same condition, so all are woken; one whose path is
        // still stuck goes back to waiting.
        released.notify_all();
    }
    int answers() {
        std::lock_guard lock(mutex);
        return answered;
    }
    int callsFor(const std::string& path) {
        std::lock_guard lock(mutex);
        // The lookup adds a 0 for a path not read so far, so even this question changes the map
        // and needs the lock.
        return calls[path];
    }
};

MountedVolume volume(std::string mountPoint, VolumeLocation location, bool startup = false) {
    MountedVolume v;
    // The name is what follows the last slash, "STICK" for "/media/u/STICK". The root is taken out
    // first, since the same rule would leave it without a name.
    v.name = mountPoint == "/" ? "/" : mountPoint.substr(mountPoint.rfind('/') + 1);
    // Moved from only now, after the name has been cut out of it.
    v.mountPoint = std::move(mountPoint);
    v.location = location;
    v.isStartupDisk = startup;
    return v;
}

class SidebarViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        favoritesFolder = dir.filePath("favorites");
        QFile table(dir.filePath("mountinfo"));
        // The file is there but stays empty: the volumes in these tests come from `mounted`, not
        // from this table.
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        // The startup disk becomes this computer and isn't among the volumes, so the tests find
        // "/home" at index 0, the stick at 1 and the network mount at 2. Changing the order here
        // shifts those indexes.
        mounted = {volume("/", VolumeLocation::internal, true), volume("/home", VolumeLocation::internal),
                   volume("/media/u/STICK", VolumeLocation::external),
                   volume("/mnt/nas", VolumeLocation::network)};
        capacity->capacities = {{"/", {.total = 1000, .available = 400}},
                                {"/media/u/STICK", {.total = 64, .available = 60}}};
    }

    // Each call makes a new model on the same folder and lists. The functions for volumes and
    // mount points read the fixture's members when they are called, so a later change to `mounted`
    // shows at the model's next refresh.
    std::unique_ptr<SidebarViewModel> makeModel() {
        SidebarViewModel::Environment environment;
        environment.favoritesFolder = favoritesFolder;
        environment.mountTable.mountInfo = QFile::encodeName(dir.filePath("mountinfo")).toStdString();
        environment.listVolumes = [this] { return mounted; };
        // Holds a share in the capacity fixture and not `this`: a worker stuck in a read can
        // outlive the model, and the mutex and condition it waits on must live as long as it does.
        environment.readCapacity = [capacity = capacity](const std::string& path) {
            return capacity->read(path);
        };
        environment.listMountPoints = [this] { return mountPoints; };
        return std::make_unique<SidebarViewModel>(std::move(environment));
    }

    // Lets every capacity read but the `stuck` ones come back and be applied.
    static void settle(SidebarViewModel& model, int stuck = 0) {
        // Gives up after 5 seconds without failing by itself; the checks that follow show what is
        // missing. `stuck` has to match the number of reads held up, because with a lower number
        // the loop runs its full time.
        QDeadlineTimer deadline(5000);
        while (model.capacityReadsPending() > stuck && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        // One more round, for whatever the last answers have left in the event queue.
        QCoreApplication::processEvents();
    }

    QByteArray favoritesFile() const {
        QFile file(QDir(favoritesFolder).filePath("favorites.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFavoritesFile(const QByteArray& bytes) const {
        // Tests call this before there is a model, when the folder may not have been made yet.
        QDir().mkpath(favoritesFolder);
        QFile file(QDir(favoritesFolder).filePath("favorites.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Keeps the order, so comparing two results checks the order of the sources along with their
    // paths.
    static std::vector<std::string> urls(const QList<ScanSource>& sources) {
        std::vector<std::string> result;
        for (const ScanSource& s : sources)
            result.push_back(s.url);
        return result;
    }

    QTemporaryDir dir;
    QString favoritesFolder;
    std::vector<MountedVolume> mounted;
    std::vector<std::string> mountPoints;
    std::shared_ptr<CapacityFixture> capacity = std::make_shared<CapacityFixture>();
};

TEST_F(SidebarViewModelTest, CreationBuildsThisComputerTheVolumesAndWritesTheDefaultFavorites) {
    auto model = makeModel();

    EXPECT_EQ(model->thisComputer().url, "/");
    EXPECT_EQ(model->thisComputer().displayName, "File System");
    EXPECT_EQ(model->thisComputer().kind, ScanSourceKind::internalVolume);
    EXPECT_FALSE(model->thisComputer().id.isNull());

    ASSERT_EQ(urls(model->volumes()), (std::vector<std::string>{"/home", "/media/u/STICK", "/mnt/nas"}));
    EXPECT_EQ(model->volumes()[0].kind, ScanSourceKind::internalVolume);
    EXPECT_EQ(model->volumes()[1].kind, ScanSourceKind::externalVolume);
    EXPECT_EQ(model->volumes()[1].displayName, "STICK");
    EXPECT_EQ(model->volumes()[2].kind, ScanSourceKind::networkVolume);

    // Only the paths are compared, with a list asked for separately; the ids are left out of it.
    EXPECT_EQ(urls(model->favorites()), urls(FavoritesStore::defaultFavorites()));
    for (const ScanSource& favorite : model->favorites())
        EXPECT_EQ(favorite.kind, ScanSourceKind::favoriteFolder);
    EXPECT_FALSE(favoritesFile().isEmpty()) << "the defaults are written when there is no file";
    EXPECT_EQ(model->selectedSourceID(), std::nullopt);
    EXPECT_EQ(model->scanningSourceID(), std::nullopt);
}

TEST_F(SidebarViewModelTest, CapacitiesArriveFromAWorkerAndAFailedReadLeavesThemAbsent) {
    auto model = makeModel();
    settle(*model);

    EXPECT_EQ(model->thisComputer().volumeTotalCapacity, 1000);
    EXPECT_EQ(model->thisComputer().volumeAvailableCapacity, 400);
    EXPECT_EQ(model->volumes()[1].volumeTotalCapacity, 64);
    EXPECT_EQ(model->volumes()[1].volumeAvailableCapacity, 60);
    // "/home" has no entry in the fixture, so its read fails. Both numbers stay absent and don't
    // turn into 0, which would look like a real reading.
    EXPECT_EQ(model->volumes()[0].volumeTotalCapacity, std::nullopt);
    EXPECT_EQ(model->volumes()[0].volumeAvailableCapacity, std::nullopt);
}

TEST_F(SidebarViewModelTest, ADeadMountHoldsUpNeitherTheListNorTheOtherVolumes) {
    mounted.push_back(volume("/mnt/dead", VolumeLocation::network));
    capacity->stuck.insert("/mnt/dead");
    auto model = makeModel();
    // One read, that of "/mnt/dead", is still out when this returns.
    settle(*model, 1);

    ASSERT_EQ(model->volumes().size(), 4);
    EXPECT_EQ(model->volumes()[1].volumeTotalCapacity, 64);
    EXPECT_EQ(model->volumes()[3].volumeTotalCapacity, std::nullopt);

    // Mount changes go on being listed, without a second read piling up on the dead mount.
    QDeadlineTimer deadline(5000);
    // Waits until the fixture has seen the first read go in, so that the count of 1 checked below
    // is known to belong to it and not to a read started by the refresh.
    while (capacity->callsFor("/mnt/dead") == 0 && !deadline.hasExpired())
        QThread::msleep(1);
    mounted.push_back(volume("/media/u/NEW", VolumeLocation::external));
    model->refreshVolumes();
    // Looked at straight after the refresh, with no wait between: the list must not depend on any
    // capacity coming in.
    EXPECT_EQ(urls(model->volumes()).back(), "/media/u/NEW");
    settle(*model, 1);
    EXPECT_EQ(capacity->callsFor("/mnt/dead"), 1);

    // When the mount answers at last, it is read once more for the refresh that came since.
    capacity->release("/mnt/dead");
    settle(*model);
    EXPECT_EQ(capacity->callsFor("/mnt/dead"), 2);
}

TEST_F(SidebarViewModelTest, AnAnswerThatComesAfterTheModelIsGoneIsDropped) {
    mounted.push_back(volume("/mnt/dead", VolumeLocation::network));
    capacity->stuck.insert("/mnt/dead");
    auto model = makeModel();
    settle(*model, 1);
    // The model goes while its read of the dead mount is still waiting, so destroying it must not
    // wait for that worker.
    model.reset();

    capacity->release("/mnt/dead");
    QDeadlineTimer deadline(5000);
    // Five reads were started at creation, for the four default mounts and the dead one, so the
    // count reaches 5 only when the released read has answered.
    while (capacity->answers() < 5 && !deadline.hasExpired())
        QThread::msleep(1);
    // The fixture counts an answer before the worker has handed it on, so the pause gives the
    // worker time to do that and the event round gives the answer a chance to be delivered. There
    // is no value left to compare: getting through this without a crash is the result.
    QThread::msleep(20);
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST_F(SidebarViewModelTest, AMountChangeKeepsTheRecordOfVolumesStillMountedAndRenewsTheRest) {
    auto model = makeModel();
    settle(*model);
    // A copy, because the refresh below changes the list it is taken from, and the old id is
    // needed afterwards.
    const ScanSource stick = model->volumes()[1];
    const QUuid nasID = model->volumes()[2].id;
    const QDateTime scanned = QDateTime::fromSecsSinceEpoch(1700000000);
    model->recordScan(stick.id, scanned, 4096, true);

    // The stick keeps its mount point but gets another name and location, "/home" and the network
    // mount go, and a backup disk comes. The mount point is what makes the stick count as the same
    // volume.
    mounted = {volume("/", VolumeLocation::internal, true),
               volume("/media/u/STICK", VolumeLocation::internal),
               volume("/mnt/backup", VolumeLocation::external)};
    mounted[1].name = "RENAMED";
    QSignalSpy volumesChanged(model.get(), &SidebarViewModel::volumesChanged);
    model->volumeWatcher()->noticeMountTableChange();
    // wait() looks only for a signal that comes after it was called, so this also shows that the
    // notice is handled later, in the event loop, and not within the call above.
    ASSERT_TRUE(volumesChanged.wait(2000));

    ASSERT_EQ(urls(model->volumes()), (std::vector<std::string>{"/media/u/STICK", "/mnt/backup"}));
    const ScanSource& kept = model->volumes()[0];
    EXPECT_EQ(kept.id, stick.id);
    EXPECT_EQ(kept.lastScanDate, scanned);
    EXPECT_EQ(kept.lastScanAllocatedSize, 4096);
    // The scan was recorded as restricted. The date and size are carried over to the renewed
    // entry, but this flag starts again at false.
    EXPECT_FALSE(kept.lastScanWasRestricted);
    EXPECT_EQ(kept.displayName, "RENAMED");
    EXPECT_EQ(kept.kind, ScanSourceKind::internalVolume);
    EXPECT_EQ(kept.volumeTotalCapacity, 64) << "the last reading stands until the new one comes";

    const ScanSource& added = model->volumes()[1];
    EXPECT_NE(added.id, nasID);
    EXPECT_NE(added.id, stick.id);
    EXPECT_EQ(added.lastScanDate, std::nullopt);
    // The id of a volume that has gone finds nothing, and the new volume hasn't taken it over.
    EXPECT_EQ(model->source(nasID), std::nullopt);
}

TEST_F(SidebarViewModelTest, ARefreshThatFindsTheSameVolumesIsNotAnnounced) {
    auto model = makeModel();
    settle(*model);
    QSignalSpy volumesChanged(model.get(), &SidebarViewModel::volumesChanged);
    model->refreshVolumes();
    // Settled before counting, so that the new capacity answers are covered too: equal to the ones
    // already held, they must not be announced either.
    settle(*model);
    EXPECT_EQ(volumesChanged.count(), 0);
}

TEST_F(SidebarViewModelTest, AMountPointListedTwiceDoesNotShareAnID) {
    auto model = makeModel();
    mounted.push_back(volume("/home", VolumeLocation::internal));
    model->refreshVolumes();
    ASSERT_EQ(model->volumes().size(), 4);
    EXPECT_EQ(model->volumes()[0].url, model->volumes()[3].url);
    // Only one of the two entries can keep the id from before the refresh. The other needs a new
    // one, or a lookup by id couldn't tell them apart.
    EXPECT_NE(model->volumes()[0].id, model->volumes()[3].id);
}

TEST_F(SidebarViewModelTest, SourcesAreFoundByIDInThisComputerTheVolumesAndTheFavorites) {
    auto model = makeModel();
    model->addFavorite("/srv/data");
    // One source from each of the three places the lookup has to search. Whole sources are
    // compared below, so finding the right id with other contents would fail.
    for (const ScanSource& expected :
         {model->thisComputer(), model->volumes()[1], model->favorites().back()}) {
        std::optional<ScanSource> found = model->source(expected.id);
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, expected);
    }
    EXPECT_EQ(model->source(QUuid::createUuid()), std::nullopt);
}

TEST_F(SidebarViewModelTest, TheSelectionIsAnnouncedOnlyWhenItChanges) {
    auto model = makeModel();
    QSignalSpy selected(model.get(), &SidebarViewModel::selectedSourceIDChanged);
    const QUuid id = model->thisComputer().id;
    model->setSelectedSourceID(id);
    model->setSelectedSourceID(id);
    EXPECT_EQ(selected.count(), 1);
    model->setSelectedSourceID(std::nullopt);
    model->setSelectedSourceID(std::nullopt);
    // One signal for selecting and one for clearing; the repeat of each is silent, also when
    // nothing was selected.
    EXPECT_EQ(selected.count(), 2);
    EXPECT_EQ(model->selectedSourceID(), std::nullopt);
}

TEST_F(SidebarViewModelTest, OneScanIsRegisteredAtATimeAndOnlyItsOwnEndOrAResetEndsIt) {
    auto model = makeModel();
    QSignalSpy scanning(model.get(), &SidebarViewModel::scanningSourceIDChanged);
    const QUuid a = model->thisComputer().id, b = model->volumes()[0].id;
    int cancelledA = 0, cancelledB = 0;

    // The function given to a task runs when the task is cancelled, so the counters tell a
    // cancelled scan from one that was merely dropped.
    model->beginScan(a, ScanTask([&] { ++cancelledA; }));
    EXPECT_EQ(model->scanningSourceID(), a);
    model->beginScan(b, ScanTask([&] { ++cancelledB; }));
    EXPECT_EQ(cancelledA, 1) << "a new scan cancels the one held before";
    EXPECT_EQ(model->scanningSourceID(), b);

    model->endScan(a);
    EXPECT_EQ(model->scanningSourceID(), b) << "an older scan's end leaves the new one registered";
    model->endScan(b);
    EXPECT_EQ(model->scanningSourceID(), std::nullopt);
    EXPECT_EQ(cancelledB, 0) << "an ended scan is dropped, not cancelled";
    // The three changes are none to `a`, `a` to `b` and `b` to none. Replacing a scan is announced
    // once, without a step through none, and the late end of `a` isn't a change.
    EXPECT_EQ(scanning.count(), 3);

    CancellationToken token;
    model->setSelectedSourceID(a);
    model->beginScan(a, ScanTask(token));
    // This cancels the scan that is held, where endScan() only lets go of it.
    model->resetSelection();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(model->scanningSourceID(), std::nullopt);
    EXPECT_EQ(model->selectedSourceID(), std::nullopt);
    // Still 1, although the scan just cancelled was for the same source: that one held the token,
    // and the first task's function isn't run a second time.
    EXPECT_EQ(cancelledA, 1);
}

TEST_F(SidebarViewModelTest, ACancellerThatEndsItsScanAtOnceLeavesTheNewScanRegistered) {
    auto model = makeModel();
    const QUuid a = model->thisComputer().id, b = model->volumes()[0].id;
    SidebarViewModel* m = model.get();
    // Cancelling happens inside beginScan(b), so this endScan(a) calls back into the model before
    // that call has returned. It must not take away the registration of `b`.
    model->beginScan(a, ScanTask([m, a] { m->endScan(a); }));
    model->beginScan(b, ScanTask());
    EXPECT_EQ(model->scanningSourceID(), b);
}

TEST_F(SidebarViewModelTest, ScanRecordsChangeTheirSourceAndAnnounceItsListOnly) {
    auto model = makeModel();
    model->addFavorite("/srv/data");
    settle(*model);
    const QByteArray savedFavorites = favoritesFile();
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000);

    struct Case {
        const char* what;
        QUuid id;
        // Kept as the text that SIGNAL() gives, so that one table can name signals of different
        // lists and the loop can spy on each by name.
        const char* signal;
    };
    const std::vector<Case> cases = {
        {"this computer", model->thisComputer().id, SIGNAL(thisComputerChanged())},
        {"volume", model->volumes()[1].id, SIGNAL(volumesChanged())},
        {"favourite", model->favorites().back().id, SIGNAL(favoritesChanged())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSignalSpy thisComputer(model.get(), &SidebarViewModel::thisComputerChanged);
        QSignalSpy volumes(model.get(), &SidebarViewModel::volumesChanged);
        QSignalSpy favorites(model.get(), &SidebarViewModel::favoritesChanged);
        // Watches the same signal as one of the three spies above, picked by the row.
        QSignalSpy own(model.get(), c.signal);

        model->recordScan(c.id, when, 123, true);
        ScanSource recorded = *model->source(c.id);
        EXPECT_EQ(recorded.lastScanDate, when);
        EXPECT_EQ(recorded.lastScanAllocatedSize, 123);
        EXPECT_TRUE(recorded.lastScanWasRestricted);

        model->recordScan(c.id, when, 123, true);
        EXPECT_EQ(own.count(), 1) << "recording the same again is not a change";

        model->clearLastScan(c.id);
        ScanSource cleared = *model->source(c.id);
        EXPECT_EQ(cleared.lastScanDate, std::nullopt);
        EXPECT_EQ(cleared.lastScanAllocatedSize, std::nullopt);
        EXPECT_TRUE(cleared.lastScanWasRestricted) << "clearing keeps the restricted flag";
        EXPECT_EQ(own.count(), 2);
        // `own` already accounts for two signals, so a sum of two over all three lists leaves none
        // for the others.
        EXPECT_EQ(thisComputer.count() + volumes.count() + favorites.count(), 2) << "no other list announced";
    }
    EXPECT_EQ(favoritesFile(), savedFavorites) << "a favourite's scan record is not saved";

    QSignalSpy anyVolume(model.get(), &SidebarViewModel::volumesChanged);
    const QUuid unknown = QUuid::createUuid();
    // An id that no source has is passed over: nothing is recorded, cleared or announced for it.
    model->recordScan(unknown, when, 1, false);
    model->clearLastScan(unknown);
    EXPECT_EQ(anyVolume.count(), 0);
    EXPECT_EQ(model->source(unknown), std::nullopt);
}

TEST_F(SidebarViewModelTest, AddingAFavoriteAppendsItOnceByExactPathAndSavesIt) {
    // Starts from an empty list and not from the defaults, so the counts and positions below are
    // those of this test's own entries.
    writeFavoritesFile("[]");
    auto model = makeModel();
    EXPECT_TRUE(model->favorites().isEmpty());
    EXPECT_EQ(favoritesFile(), "[]") << "an empty list is not replaced by the defaults";

    QSignalSpy favorites(model.get(), &SidebarViewModel::favoritesChanged);
    const std::string raw = "/srv/caf\xe9"; // not UTF-8: kept byte for byte
    model->addFavorite(raw);
    model->addFavorite("/srv/projects", QStringLiteral("Work"));
    EXPECT_EQ(favorites.count(), 2);
    const QByteArray saved = favoritesFile();

    model->addFavorite(raw);
    EXPECT_EQ(favorites.count(), 2) << "an equal path changes nothing";
    EXPECT_EQ(favoritesFile(), saved) << "and writes nothing";

    model->addFavorite("/srv/projects/");
    EXPECT_EQ(favorites.count(), 3) << "paths are compared as given, not normalised";

    ASSERT_EQ(model->favorites().size(), 3);
    const ScanSource& first = model->favorites()[0];
    EXPECT_EQ(first.url, raw);
    // Only the name is decoded. The lone byte \xe9 is not valid UTF-8, so it shows as a
    // replacement character there, while the path above keeps it.
    EXPECT_EQ(first.displayName, QString::fromUtf8("caf\xe9"));
    EXPECT_EQ(first.kind, ScanSourceKind::favoriteFolder);
    EXPECT_EQ(first.lastScanDate, std::nullopt);
    EXPECT_EQ(first.volumeTotalCapacity, std::nullopt);
    EXPECT_FALSE(first.lastScanWasRestricted);
    EXPECT_EQ(model->favorites()[1].displayName, "Work");
    // The slash at the end stays in the path but doesn't reach the name.
    EXPECT_EQ(model->favorites()[2].displayName, "projects");

    // The next run reads the same favourites back.
    const QList<ScanSource> before = model->favorites();
    model.reset();
    auto reopened = makeModel();
    ASSERT_EQ(reopened->favorites().size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        // Equal ids after a restart mean that they are saved with the entries and not made anew at
        // each start. The first path matters as well: the file has to hold it in a form that gives
        // the stray byte back.
        EXPECT_EQ(reopened->favorites()[i].id, before[i].id);
        EXPECT_EQ(reopened->favorites()[i].url, before[i].url);
        EXPECT_EQ(reopened->favorites()[i].displayName, before[i].displayName);
    }
}

TEST_F(SidebarViewModelTest, RemovingAFavoriteSavesAndClearsTheSelectionOnlyWhenItWasSelected) {
    writeFavoritesFile("[]");
    auto model = makeModel();
    model->addFavorite("/srv/a");
    model->addFavorite("/srv/b");
    // The ids are taken now because positions shift as entries are removed.
    const QUuid a = model->favorites()[0].id, b = model->favorites()[1].id;
    QSignalSpy favorites(model.get(), &SidebarViewModel::favoritesChanged);
    QSignalSpy selected(model.get(), &SidebarViewModel::selectedSourceIDChanged);

    model->setSelectedSourceID(a);
    model->beginScan(a, ScanTask());
    model->removeFavorite(b);
    EXPECT_EQ(model->selectedSourceID(), a);
    EXPECT_EQ(urls(model->favorites()), std::vector<std::string>{"/srv/a"});

    model->removeFavorite(a);
    EXPECT_EQ(model->selectedSourceID(), std::nullopt);
    EXPECT_EQ(model->scanningSourceID(), a) << "the running scan is left to the coordinator";
    EXPECT_TRUE(model->favorites().isEmpty());
    // One signal for selecting `a` and one for its removal; removing `b`, which wasn't selected,
    // gave none.
    EXPECT_EQ(selected.count(), 2);

    model->removeFavorite(QUuid::createUuid());
    EXPECT_EQ(favorites.count(), 3) << "every removal is announced, also one that removed nothing";

    model.reset();
    EXPECT_TRUE(makeModel()->favorites().isEmpty()) << "the removals were saved";
}

TEST_F(SidebarViewModelTest, ResetRestoresDefaultFavoritesWithNewIDsAndClearsEveryRecord) {
    auto model = makeModel();
    settle(*model);
    model->addFavorite("/srv/extra");
    // Copied before the reset, with the added favourite among them, to compare the ids afterwards.
    const QList<ScanSource> oldFavorites = model->favorites();
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000);
    model->recordScan(model->thisComputer().id, when, 1, true);
    for (const ScanSource& v : model->volumes())
        model->recordScan(v.id, when, 2, true);
    CancellationToken token;
    model->setSelectedSourceID(model->volumes()[0].id);
    model->beginScan(model->volumes()[0].id, ScanTask(token));

    model->resetFavoritesAndScans();

    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(model->selectedSourceID(), std::nullopt);
    EXPECT_EQ(model->scanningSourceID(), std::nullopt);
    EXPECT_EQ(urls(model->favorites()), urls(FavoritesStore::defaultFavorites()));
    // The paths of the defaults return but none of the ids do, so an id remembered from before the
    // reset can't lead to a restored favourite.
    for (const ScanSource& favorite : model->favorites())
        for (const ScanSource& old : oldFavorites)
            EXPECT_NE(favorite.id, old.id);
    QList<ScanSource> all = model->volumes();
    all.push_back(model->thisComputer());
    for (const ScanSource& source : all) {
        EXPECT_EQ(source.lastScanDate, std::nullopt) << source.url;
        EXPECT_EQ(source.lastScanAllocatedSize, std::nullopt) << source.url;
        // The reset goes further than clearLastScan(), which leaves this flag as it was.
        EXPECT_FALSE(source.lastScanWasRestricted) << source.url;
    }
    EXPECT_EQ(model->thisComputer().volumeTotalCapacity, 1000) << "capacities are not part of the record";

    model.reset();
    // A new start finds the defaults and not "/srv/extra", so the reset has saved the restored
    // list and not only changed the one in memory.
    EXPECT_EQ(urls(makeModel()->favorites()), urls(FavoritesStore::defaultFavorites()));
}

TEST_F(SidebarViewModelTest, AnObserverThatSelectsDuringTheResetIsOverruled) {
    auto model = makeModel();
    const QUuid id = model->thisComputer().id;
    model->setSelectedSourceID(id);
    SidebarViewModel* m = model.get();
    // Runs directly inside the reset, at the moment the favourites are announced, and selects this
    // computer again. For the selection to end up empty, the model has to clear it after that
    // signal.
    QObject::connect(m, &SidebarViewModel::favoritesChanged, m, [m, id] { m->setSelectedSourceID(id); });
    model->resetFavoritesAndScans();
    EXPECT_EQ(model->selectedSourceID(), std::nullopt);
}

// System Junk looks in the home folder, so it needs a scan whose tree holds it: which
// source's does follows from where the home folder's volume is mounted.
TEST_F(SidebarViewModelTest, TheHomeFolderIsHeldByTheSourcesAtOrAboveItWithNoMountBetween) {
    const std::string home = "/home/tester";
    struct Layout {
        const char* name;
        std::vector<MountedVolume> volumes;
        std::vector<std::string> mountPoints; // besides the volumes' own
        std::vector<std::string> favorites;
        std::vector<std::string> holding; // of "/", the volumes and the favourites, in that order
        const char* homeSource;           // its path, or empty for none
        const char* title;
    };
    const auto startup = volume("/", VolumeLocation::internal, true);
    // In the first layout no mount lies between "/" and the home folder, so "/", "/home" and the
    // folder itself all hold it. "/home/tester/.cache" lies below it, "/home/other" beside it, and
    // "/home/tester2" merely begins with the same letters. In the second, "/home" is a mount of
    // its own, so "/" drops out both as this computer and as a favourite. In the third the same
    // happens through `mountPoints` alone, which leaves the favourite at the home folder as the
    // only holder.
    const Layout layouts[] = {
        {"HomeOnTheStartupDisk",
         {startup, volume("/media/u/STICK", VolumeLocation::external)},
         {"/", "/proc", "/media/u/STICK"},
         {home, "/home", "/", "/home/tester/.cache", "/home/other", "/home/tester2"},
         {"/", home, "/home", "/"},
         "/",
         "Scan Startup Disk for Junk"},
        {"HomeOnAVolumeOfItsOwn",
         {startup, volume("/home", VolumeLocation::internal)},
         {},
         {home, "/", "/home"},
         {"/home", home, "/home"},
         "/home",
         "Scan Home Disk for Junk"},
        {"HomeOnAMountTheVolumeListLeavesOut", // a second subvolume of the startup disk's device
         {startup},
         {"/", "/home"},
         {"/", home},
         {home},
         "/home/tester",
         "Scan Home Folder for Junk"},
        {"TheHomeFolderItselfMounted",
         {startup, volume("/home/tester", VolumeLocation::network)},
         {},
         {"/home", home},
         {home, home},
         "/home/tester",
         "Scan Home Disk for Junk"},
        {"NoSourceHoldsTheHomeFolder", {startup}, {"/home"}, {"/srv", "/home/tester/Music"}, {}, "", ""},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        mounted = layout.volumes;
        mountPoints = layout.mountPoints;
        // An empty list keeps the default favourites out of `holding`.
        writeFavoritesFile("[]");
        auto model = makeModel();
        for (const std::string& path : layout.favorites)
            model->addFavorite(path);
        std::vector<std::string> holding;
        if (model->holdsFolder(model->thisComputer(), home))
            holding.push_back("/");
        for (const ScanSource& source : model->volumes())
            if (model->holdsFolder(source, home))
                holding.push_back(source.url);
        // The folder is given with a slash at its end here, which must make no difference to the
        // answer.
        for (const ScanSource& source : model->favorites())
            if (model->holdsFolder(source, home + "/"))
                holding.push_back(source.url);
        EXPECT_EQ(holding, layout.holding);

        // This computer and the volumes come before the favourites: in the first layout "/" is
        // chosen although a favourite lies right at the home folder. In the fourth, a volume and a
        // favourite have the same path, and only the title, "Home Disk" and not "Home Folder",
        // shows that the volume was taken.
        const std::optional<ScanSource> source = model->homeSource(home);
        EXPECT_EQ(source ? source->url : std::string(), layout.homeSource);
        if (source) {
            EXPECT_EQ(model->junkScanTitle(*source).toStdString(), layout.title);
        }
        settle(*model);
    }
}

// A favourites file with one slip must not cost the user the favourites in it: it is kept
// aside before anything is saved, and the window is told once where it went. A file this
// program wrote, however long, is read back.
TEST_F(SidebarViewModelTest, AFavoritesFileThatCantBeReadIsKeptAsideBeforeTheFirstSave) {
    // arg() fills a marker wherever it stands, so the number goes into both the name and the path,
    // and the id takes the second marker.
    const auto entry = [](int i) {
        return QStringLiteral(R"({"displayName": "f%1", "id": "%2", "path": "/folder/%1"})")
            .arg(i)
            .arg(QUuid::createUuid().toString(QUuid::WithoutBraces))
            .toUtf8();
    };
    const QByteArray four = entry(1) + ",\n" + entry(2) + ",\n" + entry(3) + ",\n" + entry(4);
    QList<ScanSource> many;
    // A long list, to show that size alone doesn't make a file count as damaged.
    for (int i = 0; i < 8000; ++i)
        many.push_back({.id = QUuid::createUuid(),
                        .url = "/srv/projects/customer-" + std::to_string(i) + "/deliverables/final",
                        .displayName = QStringLiteral("Final deliverables of customer %1").arg(i)});
    struct Case {
        const char* what;
        QByteArray bytes; // empty: the favourites above, written by the store
        bool isFifo = false;
    };
    const Case cases[] = {
        {"a trailing comma after four good entries", "[\n" + four + ",\n]\n"},
        {"one bad entry among good ones",
         "[" + entry(1) + R"(, {"displayName": "b", "id": "not an id", "path": "/b"}, )" + entry(2) + "]"},
        {"bytes that are not UTF-8", "[" + entry(1) + ", \"\xff\"]"},
        {"8,000 favourites this program wrote", {}},
        {"a FIFO in the file's place", {}, true},
    };
    const QString path = QDir(favoritesFolder).filePath("favorites.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so that a file kept aside in the case before isn't counted again.
        QDir(favoritesFolder).removeRecursively();
        QDir().mkpath(favoritesFolder);
        // The FIFO row has no bytes either, so empty bytes alone don't mark the good file.
        const bool isDamaged = c.isFifo || !c.bytes.isEmpty();
        if (c.isFifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (!c.bytes.isEmpty())
            writeFavoritesFile(c.bytes);
        else
            FavoritesStore(favoritesFolder).save(many);
        // The FIFO isn't read, since opening it would wait for a writer that never comes.
        const QByteArray original = c.isFifo ? QByteArray() : favoritesFile();

        auto model = makeModel();
        // Adding makes the model save, which is the moment when a damaged file would be lost if it
        // had not been moved out of the way.
        model->addFavorite("/added");

        // QDir::System is needed for the FIFO: without it entryList leaves such special files out.
        const QStringList kept =
            QDir(favoritesFolder).entryList({"favorites.json.unreadable-*"}, QDir::AllEntries | QDir::System);
        if (!isDamaged) {
            EXPECT_TRUE(kept.isEmpty());
            // The 8,000 that were written and the one just added.
            EXPECT_EQ(model->favorites().size(), 8001);
            EXPECT_EQ(makeModel()->favorites().size(), 8001) << "read back at the next start";
            EXPECT_FALSE(model->favoritesFileProblem());
            continue;
        }
        // Reported without ending the test, so that the remaining cases still run.
        if (kept.size() != 1) {
            ADD_FAILURE() << "the damaged file is not kept";
            continue;
        }
        const QString keptPath = QDir(favoritesFolder).filePath(kept[0]);
        EXPECT_TRUE(
            QRegularExpression(R"(^favorites\.json\.unreadable-\d{8}-\d{6}$)").match(kept[0]).hasMatch())
            << kept[0].toStdString();
        if (c.isFifo) {
            struct stat st;
            // Still a FIFO under its new name, so it was moved as it is, without an attempt to
            // copy what is in it.
            EXPECT_TRUE(::lstat(QFile::encodeName(keptPath).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        } else {
            QFile keptFile(keptPath);
            ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
            EXPECT_EQ(keptFile.readAll(), original) << "byte for byte";
        }
        // After damage the list starts out empty. It takes neither the entries that were still
        // good nor the defaults, so the added one stands alone.
        EXPECT_EQ(urls(model->favorites()), (std::vector<std::string>{"/added"}));
        // A separate store reads the folder again, which shows that a new, readable file stands in
        // the old place.
        EXPECT_EQ(urls(FavoritesStore(favoritesFolder).load()), (std::vector<std::string>{"/added"}));

        ASSERT_TRUE(model->favoritesFileProblem());
        EXPECT_EQ(model->favoritesFileProblem()->path, path);
        EXPECT_EQ(model->favoritesFileProblem()->keptAs, keptPath);
        // Set up when the problem is already known, so the one signal it counts is the problem
        // being cleared, and the save that follows adds none.
        QSignalSpy told(model.get(), &SidebarViewModel::favoritesFileProblemChanged);
        model->acknowledgeFavoritesFileProblem();
        EXPECT_FALSE(model->favoritesFileProblem());
        model->addFavorite("/again");
        EXPECT_EQ(told.count(), 1) << "told once";
        // The second save found a good file and so kept nothing more aside.
        EXPECT_EQ(
            QDir(favoritesFolder).entryList({"favorites.json.unreadable-*"}, QDir::AllEntries | QDir::System),
            kept);
    }
}

// When the damaged file can't be moved aside, it stays where it is and nothing is saved
// over it.
TEST_F(SidebarViewModelTest, ADamagedFavoritesFileThatCantBeMovedIsNeverWrittenOver) {
    // A process allowed to override file permissions could still rename files in a folder without
    // write permission, and the mode set below would hold nothing back.
    QV_RUN_WITHOUT_FILE_CAPABILITIES();
    // Breaks off after a comma, with neither the object nor the array closed, so it doesn't parse
    // as JSON.
    const QByteArray damaged = R"([{"displayName": "a", "id": "0f8fad5b-d9cb-469f-a165-70867728950e",)";
    writeFavoritesFile(damaged);
    const QByteArray folder = QFile::encodeName(favoritesFolder);
    // Mode 0500 lets the folder be listed and its file be read, but no entry in it can be renamed,
    // added or replaced.
    ASSERT_EQ(::chmod(folder.constData(), 0500), 0);
    // Gives the write permission back however the test ends, also when an ASSERT returns early;
    // without it the temporary folder's contents couldn't be removed.
    struct Restore {
        QByteArray folder;
        ~Restore() { ::chmod(folder.constData(), 0700); }
    } restore{folder};

    auto model = makeModel();
    model->addFavorite("/added");
    EXPECT_EQ(favoritesFile(), damaged);
    ASSERT_TRUE(model->favoritesFileProblem());
    // The problem is reported all the same, and the absent `keptAs` says that the file was not
    // moved.
    EXPECT_FALSE(model->favoritesFileProblem()->keptAs);

    QSignalSpy told(model.get(), &SidebarViewModel::favoritesFileProblemChanged);
    model->acknowledgeFavoritesFileProblem();
    // Acknowledging ends the notice but not the protection: this save must leave the damaged file
    // alone as the first one did.
    model->addFavorite("/again");
    EXPECT_EQ(favoritesFile(), damaged);
    EXPECT_EQ(told.count(), 1) << "not told again at every save";
}

} // namespace
} // namespace qv

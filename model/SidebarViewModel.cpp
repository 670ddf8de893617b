/*
 * Maintains the sidebar's scan sources (the startup disk, the other volumes and the favourite
 * folders) together with the selected source and the running scan. Volumes are listed again
 * whenever the watcher reports a change, and rows are matched by mount point so that their ids
 * survive. Capacities are read on detached threads, at most one per path at a time, and come back
 * through a shared mailbox to the model's own thread. Scan results are recorded by source id, and
 * favourites go to their store after each change. Signals are emitted once the state they announce
 * is in place.
 */
#include "model/SidebarViewModel.h"

#include "model/VolumeWatcher.h"

#include <QFileInfo>

#include <mutex>
#include <system_error>
#include <thread>

namespace qv {

// Capacity reads run on threads that may outlive the model (a read stuck on a dead network
// mount never returns). They post their answer through this box; the model empties it when
// it goes, and a late answer is dropped. Posting happens under the lock, so the model can't
// be destroyed between the check and the post; once posted, Qt drops the event together with
// its receiver.
struct SidebarViewModel::CapacityMailbox {
    // Guards `model`, which reader threads check in post() and the destructor clears.
    std::mutex mutex;
    SidebarViewModel* model = nullptr;

    // Called on a reader thread. The queued call makes applyCapacity() run later in the model's
    // thread, so the model's own fields need no lock.
    void post(std::string path, std::optional<VolumeCapacity> capacity) {
        std::lock_guard lock(mutex);
        if (!model)
            return;
        SidebarViewModel* target = model;
        QMetaObject::invokeMethod(
            target, [target, path = std::move(path), capacity] { target->applyCapacity(path, capacity); },
            Qt::QueuedConnection);
    }
};

namespace {

ScanSourceKind kindOf(VolumeLocation location) {
    switch (location) {
    case VolumeLocation::internal:
        return ScanSourceKind::internalVolume;
    case VolumeLocation::network:
        return ScanSourceKind::networkVolume;
    case VolumeLocation::external:
        break;
    }
    return ScanSourceKind::externalVolume;
}

// A read without an answer gives none, not 0, so an unknown capacity can be told from a full disk.
std::optional<int64_t> availableOf(const std::optional<VolumeCapacity>& capacity) {
    return capacity ? std::optional<int64_t>(capacity->available) : std::nullopt;
}

std::optional<int64_t> totalOf(const std::optional<VolumeCapacity>& capacity) {
    return capacity ? std::optional<int64_t>(capacity->total) : std::nullopt;
}

// Gives the scan fields one fixed state, with noAccess as recordScan() also stores for an
// unrestricted scan. A source already in that state compares equal afterwards, so a reset does not
// announce it.
void clearRecord(ScanSource& source) {
    source.lastScanDate.reset();
    source.lastScanAllocatedSize.reset();
    source.lastScanWasRestricted = false;
    source.lastScanRootFault = ScanRootFault::noAccess;
}

// Tells which list findSource() found a source in, so emitSourceChanged() can pick the matching
// signal. Unscoped, because both pass it as a plain int.
enum SourceList { inThisComputer, inVolumes, inFavorites };

} // namespace

SidebarViewModel::SidebarViewModel(QObject* parent) : SidebarViewModel(Environment{}, parent) {}

SidebarViewModel::SidebarViewModel(Environment environment, QObject* parent)
    : QObject(parent), favoritesStore_(environment.favoritesFolder),
      listVolumes_(std::move(environment.listVolumes)), readCapacity_(std::move(environment.readCapacity)),
      listMountPoints_(std::move(environment.listMountPoints)),
      mailbox_(std::make_shared<CapacityMailbox>()) {
    // Set before the first requestCapacity(), since post() drops answers while the pointer is
    // null.
    mailbox_->model = this;
    // Functions supplied by the environment win; the gaps are filled here, before the first
    // capacity read and volume listing use them. Each default listing function keeps its own
    // MountTable, as the environment is gone once the constructor returns.
    if (!listVolumes_)
        listVolumes_ = [table = MountTable(environment.mountTable)] { return table.volumes(); };
    if (!listMountPoints_)
        listMountPoints_ = [table = MountTable(environment.mountTable)] { return table.mountPoints(); };
    if (!readCapacity_)
        readCapacity_ = [](const std::string& path) { return volumeCapacityFromHelper(path); };

    // The startup disk is called by its volume's name: on Linux, the root file system's label.
    const std::optional<std::string> label = MountTable(environment.mountTable).startupDiskLabel();
    // The id is made afresh for each model, so it can't be used to recognise the startup disk in a
    // later run. An empty label counts as none and gives the translated default name.
    thisComputer_ =
        ScanSource{.id = QUuid::createUuid(),
                   .url = "/",
                   .displayName = label && !label->empty() ? QString::fromUtf8(*label) : tr(kStartupDiskName),
                   .kind = ScanSourceKind::internalVolume};
    requestCapacity("/");

    FavoritesStore::ReadResult stored = favoritesStore_.read();
    switch (stored.state) {
    case FavoritesStore::ReadResult::State::absent:
        // The defaults are saved at once, so the next start finds a file to read.
        favorites_ = FavoritesStore::defaultFavorites();
        saveFavorites();
        break;
    case FavoritesStore::ReadResult::State::read:
        favorites_ = std::move(stored.favorites);
        break;
    case FavoritesStore::ReadResult::State::unreadable:
        // The file may hold every favourite but one slip: it is moved aside now, before
        // anything could be saved over it, and the window says where it went.
        favoritesFileUnread_ = true;
        // The flag above must be set first, because this call clears it when the move succeeds.
        // favorites_ stays empty in this case.
        keepUnreadFavoritesFileAside();
        break;
    }

    refreshVolumes();

    volumeWatcher_ = new VolumeWatcher({}, environment.mountTable.mountInfo, this);
    // Connected before start(), so a change reported as soon as the watcher runs is not missed.
    // The watcher is a child of the model and is deleted with it.
    connect(volumeWatcher_, &VolumeWatcher::changed, this, &SidebarViewModel::refreshVolumes);
    volumeWatcher_->start();
}

// Taking the lock waits for a post in progress; after that, late threads find a null model. They
// share ownership of the mailbox, so it is still there for them to look at.
SidebarViewModel::~SidebarViewModel() {
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->model = nullptr;
}

void SidebarViewModel::keepUnreadFavoritesFileAside() {
    const std::optional<QString> keptAs = favoritesStore_.setAside(QDateTime::currentDateTime());
    if (keptAs)
        favoritesFileUnread_ = false;
    // Told once for each outcome: a file that still can't be moved is not told again at
    // every save, but where it went once it could be moved is.
    const FavoritesFileProblem problem{favoritesStore_.fileURL(), keptAs};
    if (toldFavoritesFileProblem_ == problem)
        return;
    // Two fields, because acknowledging clears favoritesFileProblem_ but not this one. If each of
    // three saves fails to move the file, the problem is announced once; a later success differs
    // in `keptAs` and is announced as well.
    toldFavoritesFileProblem_ = problem;
    favoritesFileProblem_ = problem;
    Q_EMIT favoritesFileProblemChanged();
}

void SidebarViewModel::saveFavorites() {
    // A file that could not be read is never written over; while it can't be moved aside,
    // this run's favourites are not saved.
    if (favoritesFileUnread_) {
        // Each save tries the move again. Once it works the flag is cleared and this save goes
        // ahead.
        keepUnreadFavoritesFileAside();
        if (favoritesFileUnread_)
            return;
    }
    favoritesStore_.save(favorites_);
}

void SidebarViewModel::acknowledgeFavoritesFileProblem() {
    if (!favoritesFileProblem_)
        return;
    favoritesFileProblem_.reset();
    Q_EMIT favoritesFileProblemChanged();
}

void SidebarViewModel::setSelectedSourceID(std::optional<QUuid> id) {
    if (selectedSourceID_ == id)
        return;
    selectedSourceID_ = id;
    Q_EMIT selectedSourceIDChanged();
}

// Returns a copy, which stays usable when a refresh replaces the lists; an unknown id gives none.
std::optional<ScanSource> SidebarViewModel::source(const QUuid& id) const {
    if (thisComputer_.id == id)
        return thisComputer_;
    for (const ScanSource& volume : volumes_)
        if (volume.id == id)
            return volume;
    for (const ScanSource& favorite : favorites_)
        if (favorite.id == id)
            return favorite;
    return std::nullopt;
}

// The result may name a mount point twice, once from the table and once from the listed volumes.
std::vector<std::string> SidebarViewModel::mountPointsNow() const {
    // The listed volumes are mount points too, whatever the table said a moment ago.
    std::vector<std::string> mountPoints = listMountPoints_();
    for (const ScanSource& volume : volumes_)
        mountPoints.push_back(volume.url);
    return mountPoints;
}

bool SidebarViewModel::holdsFolder(const ScanSource& source, std::string_view folder) const {
    return scanHoldsFolder(source.url, folder, mountPointsNow());
}

std::optional<ScanSource> SidebarViewModel::homeSource(std::string_view home) const {
    if (home.empty())
        return std::nullopt;
    // Fetched once, so each source is judged against the same table and the mount points are not
    // listed anew for each. The first match wins: the startup disk, then volumes, then favourites.
    const std::vector<std::string> mountPoints = mountPointsNow();
    if (scanHoldsFolder(thisComputer_.url, home, mountPoints))
        return thisComputer_;
    for (const QList<ScanSource>* sources : {&volumes_, &favorites_})
        for (const ScanSource& source : *sources)
            if (scanHoldsFolder(source.url, home, mountPoints))
                return source;
    return std::nullopt;
}

QString SidebarViewModel::junkScanTitle(const ScanSource& source) const {
    // Compared by id, not by kind, because another internal volume also has the kind
    // internalVolume.
    if (source.id == thisComputer_.id)
        return tr("Scan Startup Disk for Junk");
    return source.kind == ScanSourceKind::favoriteFolder ? tr("Scan Home Folder for Junk")
                                                         : tr("Scan Home Disk for Junk");
}

// Returns a pointer into the live lists, valid only until they are next changed. `which` is
// written only when a source is found.
ScanSource* SidebarViewModel::findSource(const QUuid& id, int* which) {
    if (thisComputer_.id == id) {
        *which = inThisComputer;
        return &thisComputer_;
    }
    for (ScanSource& volume : volumes_)
        if (volume.id == id) {
            *which = inVolumes;
            return &volume;
        }
    for (ScanSource& favorite : favorites_)
        if (favorite.id == id) {
            *which = inFavorites;
            return &favorite;
        }
    return nullptr;
}

void SidebarViewModel::emitSourceChanged(int which) {
    switch (which) {
    case inThisComputer:
        Q_EMIT thisComputerChanged();
        break;
    case inVolumes:
        Q_EMIT volumesChanged();
        break;
    default:
        Q_EMIT favoritesChanged();
        break;
    }
}

// Rebuilds the volume rows from a new listing. Rows whose mount point is no longer listed drop
// out.
void SidebarViewModel::refreshVolumes() {
    std::vector<MountedVolume> listed = listVolumes_();
    QList<ScanSource> previous = volumes_;
    // Each earlier source lends its identity once, so a lister that names a mount point
    // twice can't give two rows the same id.
    std::vector<bool> claimed(size_t(previous.size()), false);

    QList<ScanSource> next;
    std::vector<std::string> paths;
    for (const MountedVolume& volume : listed) {
        // The startup disk has its own row in thisComputer_ and must not appear a second time
        // among the volumes.
        if (volume.isStartupDisk || volume.mountPoint == "/")
            continue;
        ScanSource source{.url = volume.mountPoint,
                          .displayName =
                              volume.name.empty()
                                  ? displayNameForPath(volume.mountPoint)
                                  : QString::fromUtf8(volume.name.data(), qsizetype(volume.name.size())),
                          .kind = kindOf(volume.location)};
        const ScanSource* earlier = nullptr;
        for (qsizetype i = 0; i < previous.size(); ++i)
            if (!claimed[size_t(i)] && previous[i].url == volume.mountPoint) {
                claimed[size_t(i)] = true;
                earlier = &previous[i];
                break;
            }
        if (earlier) {
            // Keeping the id keeps the selection and the running scan tied to this row; a new one
            // at each refresh would leave both pointing at nothing.
            source.id = earlier->id;
            source.lastScanDate = earlier->lastScanDate;
            source.lastScanAllocatedSize = earlier->lastScanAllocatedSize;
            // Capacities are read again below; until the answer comes the last one stands.
            source.volumeAvailableCapacity = earlier->volumeAvailableCapacity;
            source.volumeTotalCapacity = earlier->volumeTotalCapacity;
        } else {
            source.id = QUuid::createUuid();
        }
        paths.push_back(volume.mountPoint);
        next.push_back(std::move(source));
    }

    // With ids and earlier capacities carried over, an unchanged listing compares equal and no
    // signal is sent.
    if (next != volumes_) {
        volumes_ = std::move(next);
        Q_EMIT volumesChanged();
    }
    // Asked even when the rows are unchanged, since free space moves without any mount change. The
    // paths were gathered separately because `next` may have been moved from.
    for (const std::string& path : paths)
        requestCapacity(path);
}

void SidebarViewModel::requestCapacity(const std::string& path) {
    // An entry in the map means a read is running; its value says whether another was wanted
    // meanwhile. Three refreshes during one slow read therefore lead to one further read, not
    // three.
    auto [it, inserted] = capacityReadsInFlight_.try_emplace(path, false);
    if (!inserted) {
        // A read of this path is still running (maybe stuck): ask again when it answers
        // rather than piling up threads on the same mount.
        it->second = true;
        return;
    }
    try {
        // The thread takes its own copies and never `this`, since the model may be gone before the
        // read returns.
        std::thread([mailbox = mailbox_, read = readCapacity_, path] {
            std::optional<VolumeCapacity> capacity = read(path);
            mailbox->post(path, capacity);
        }).detach();
    } catch (const std::system_error&) {
        // No thread was started, so no answer will remove the entry; left in place, it would block
        // each later read of this path.
        capacityReadsInFlight_.erase(path);
    }
}

void SidebarViewModel::applyCapacity(const std::string& path, std::optional<VolumeCapacity> capacity) {
    bool askAgain = false;
    if (auto it = capacityReadsInFlight_.find(path); it != capacityReadsInFlight_.end()) {
        askAgain = it->second;
        // Removed before the repeat request at the end, which would otherwise find the entry and
        // only set its flag again.
        capacityReadsInFlight_.erase(it);
    }

    // The startup disk takes its first answer only, even an empty one.
    if (path == "/" && !thisComputerCapacityRead_) {
        thisComputerCapacityRead_ = true;
        ScanSource updated = thisComputer_;
        updated.volumeAvailableCapacity = availableOf(capacity);
        updated.volumeTotalCapacity = totalOf(capacity);
        if (updated != thisComputer_) {
            thisComputer_ = std::move(updated);
            Q_EMIT thisComputerChanged();
        }
    }

    bool changed = false;
    // A path unmounted in the meantime matches no row and its answer is dropped. The loop goes on
    // after a match, as two rows can share a mount point.
    for (ScanSource& volume : volumes_) {
        if (volume.url != path)
            continue;
        std::optional<int64_t> available = availableOf(capacity), total = totalOf(capacity);
        if (volume.volumeAvailableCapacity != available || volume.volumeTotalCapacity != total) {
            volume.volumeAvailableCapacity = available;
            volume.volumeTotalCapacity = total;
            changed = true;
        }
    }
    if (changed)
        Q_EMIT volumesChanged();

    if (askAgain)
        requestCapacity(path);
}

void SidebarViewModel::beginScan(const QUuid& id, ScanTask task) {
    // The old task is cancelled after the new one is in place, so a canceller that ends its
    // scan right away can't clear the new registration.
    ScanTask previous = std::exchange(scanTask_, std::move(task));
    // Scanning the same source again swaps the task without a signal, since the id stays the same.
    bool idChanged = scanningSourceID_ != id;
    scanningSourceID_ = id;
    previous.cancel();
    if (idChanged)
        Q_EMIT scanningSourceIDChanged();
}

void SidebarViewModel::endScan(const QUuid& id) {
    // Ignores the end of a scan that is no longer current: if B replaced A, a late endScan(A) must
    // not clear B's registration.
    if (scanningSourceID_ != id)
        return;
    scanTask_ = ScanTask();
    scanningSourceID_.reset();
    Q_EMIT scanningSourceIDChanged();
}

// Both ids are cleared before cancel() runs, so a canceller that calls endScan() finds nothing to
// end and the change is announced once, from here.
void SidebarViewModel::resetSelection() {
    ScanTask running = std::exchange(scanTask_, ScanTask());
    bool scanningChanged = scanningSourceID_.has_value();
    bool selectionChanged = selectedSourceID_.has_value();
    scanningSourceID_.reset();
    selectedSourceID_.reset();
    running.cancel();
    if (scanningChanged)
        Q_EMIT scanningSourceIDChanged();
    if (selectionChanged)
        Q_EMIT selectedSourceIDChanged();
}

void SidebarViewModel::recordScan(const QUuid& id, const QDateTime& date, int64_t allocatedSize,
                                  bool wasRestricted, ScanRootFault rootFault) {
    int which = 0;
    ScanSource* source = findSource(id, &which);
    if (!source)
        return;
    // Worked out on a copy, so recording the same result again changes nothing and sends no
    // signal.
    ScanSource updated = *source;
    updated.lastScanDate = date;
    updated.lastScanAllocatedSize = allocatedSize;
    updated.lastScanWasRestricted = wasRestricted;
    // The fault counts only for a restricted scan. Otherwise a fixed value is stored, so a
    // leftover argument can't make two equal records differ.
    updated.lastScanRootFault = wasRestricted ? rootFault : ScanRootFault::noAccess;
    if (updated == *source)
        return;
    *source = std::move(updated);
    emitSourceChanged(which);
}

void SidebarViewModel::clearLastScan(const QUuid& id) {
    int which = 0;
    ScanSource* source = findSource(id, &which);
    if (!source || (!source->lastScanDate && !source->lastScanAllocatedSize))
        return;
    source->lastScanDate.reset();
    source->lastScanAllocatedSize.reset();
    emitSourceChanged(which);
}

void SidebarViewModel::updateLastScanSize(const QUuid& id, int64_t allocatedSize) {
    int which = 0;
    ScanSource* source = findSource(id, &which);
    // Only corrects a size already recorded: a source without one does not gain it here, and the
    // scan date stays as it was.
    if (!source || !source->lastScanAllocatedSize || *source->lastScanAllocatedSize == allocatedSize)
        return;
    source->lastScanAllocatedSize = allocatedSize;
    emitSourceChanged(which);
}

void SidebarViewModel::addFavorite(const std::string& path, std::optional<QString> name) {
    // Paths are compared as plain strings, so the same folder written with a trailing slash counts
    // as another favourite.
    for (const ScanSource& favorite : favorites_)
        if (favorite.url == path)
            return;
    favorites_.push_back(ScanSource{.id = QUuid::createUuid(),
                                    .url = path,
                                    .displayName = name ? *name : displayNameForPath(path),
                                    .kind = ScanSourceKind::favoriteFolder});
    saveFavorites();
    Q_EMIT favoritesChanged();
}

void SidebarViewModel::removeFavorite(const QUuid& id) {
    // Noted before the removal, so the selection is cleared only when this favourite held it as
    // the call began.
    bool wasSelected = selectedSourceID_ == id;
    favorites_.removeIf([&](const ScanSource& favorite) { return favorite.id == id; });
    saveFavorites();
    Q_EMIT favoritesChanged();
    if (wasSelected)
        setSelectedSourceID(std::nullopt);
}

// Cancels the running scan, restores the default favourites and clears the scan records. Volume
// rows stay, with their ids and capacities.
void SidebarViewModel::resetFavoritesAndScans() {
    resetSelection();

    QList<ScanSource> favorites = FavoritesStore::defaultFavorites();
    ScanSource thisComputer = thisComputer_;
    clearRecord(thisComputer);
    QList<ScanSource> volumes = volumes_;
    for (ScanSource& volume : volumes)
        clearRecord(volume);

    // The differences are taken before the moves below empty the copies. All three parts are then
    // replaced before the first signal, so an observer never sees a half-done reset. These locals
    // hide the signals of the same name, hence `this->` in the emits.
    bool favoritesChanged = favorites != favorites_;
    bool thisComputerChanged = thisComputer != thisComputer_;
    bool volumesChanged = volumes != volumes_;
    favorites_ = std::move(favorites);
    thisComputer_ = std::move(thisComputer);
    volumes_ = std::move(volumes);
    saveFavorites();

    if (favoritesChanged)
        Q_EMIT this->favoritesChanged();
    if (thisComputerChanged)
        Q_EMIT this->thisComputerChanged();
    if (volumesChanged)
        Q_EMIT this->volumesChanged();
    // An observer of the steps above may have chosen a source again.
    setSelectedSourceID(std::nullopt);
}

} // namespace qv

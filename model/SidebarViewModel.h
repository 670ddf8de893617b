#pragma once

#include "model/FavoritesStore.h"
#include "model/ScanSource.h"
#include "model/core/Cancellation.h"
#include "platform/MountTable.h"
#include "platform/VolumeCapacity.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

class VolumeWatcher;

// A favourites file that could not be read at start-up. It is never written over unread:
// before the first save it is moved aside, to `keptAs`; without `keptAs` it could not be
// moved and stays where it is, and this run's favourites are not saved.
struct FavoritesFileProblem {
    QString path;
    std::optional<QString> keptAs;

    bool operator==(const FavoritesFileProblem&) const = default;
};

// A running scan as the sidebar model holds it. The model never looks inside: it cancels
// the task it replaces (beginScan) or resets (resetSelection), and drops without cancelling
// the one that ended (endScan). Cancelling runs the canceller at most once.
class ScanTask {
public:
    ScanTask() = default;
    explicit ScanTask(std::function<void()> canceller) : canceller_(std::move(canceller)) {}
    // The common case: a scan that watches a cancellation token.
    explicit ScanTask(CancellationToken token) : canceller_([token] { token.cancel(); }) {}

    void cancel() {
        if (auto canceller = std::exchange(canceller_, nullptr))
            canceller();
    }
    bool isEmpty() const { return !canceller_; }

private:
    std::function<void()> canceller_;
};

// The scan sources of the application: the startup disk ("This Computer"), the mounted volumes
// and the favourite folders; which one is selected, which one is being scanned with the
// task that scans it, and the last-scan record of each. One instance lives on the GUI
// thread for the life of the process and is shared by every window.
//
// Notifications: a property's signal fires only when its value changed, after every field
// of the operation has been assigned; removeFavorite() announces the favourites on every
// call, also when nothing was removed.
class SidebarViewModel : public QObject {
    Q_OBJECT

public:
    // Lists the mounted volumes. Runs on the GUI thread, so it must not touch mount points.
    using VolumeLister = std::function<std::vector<MountedVolume>()>;
    // Reads the capacities of the volume at a path. Runs on a thread of its own per call and
    // may block (a dead network mount); it must be safe to call from any thread.
    using CapacityReader = std::function<std::optional<VolumeCapacity>(const std::string& path)>;
    // Lists every mount point from the kernel's table. Runs on the GUI thread, so it must not
    // touch mount points either.
    using MountPointLister = std::function<std::vector<std::string>()>;

    struct Environment {
        // The folder of the favourites file; empty for the user's data folder.
        QString favoritesFolder;
        // Where the mount table, sysfs and /dev are; the watcher listens to `mountTable.mountInfo`.
        MountTable::Roots mountTable;
        // Empty: MountTable(mountTable).volumes().
        VolumeLister listVolumes;
        // Empty: volumeCapacityFromHelper(), which a hung mount cannot hold this process by.
        CapacityReader readCapacity;
        // Every mount point of the system, bind mounts and those the volume list leaves out
        // included. Empty: MountTable(mountTable).mountPoints().
        MountPointLister listMountPoints;
    };

    static constexpr const char* kStartupDiskName = QT_TR_NOOP("File System");

    explicit SidebarViewModel(QObject* parent = nullptr);
    explicit SidebarViewModel(Environment environment, QObject* parent = nullptr);
    ~SidebarViewModel() override;

    // The startup disk: URL "/", kind internalVolume, a fresh id every run. Its capacities are
    // read once, off the GUI thread, shortly after creation.
    const ScanSource& thisMac() const { return thisMac_; }
    // The mounted volumes other than "/", in the order of the mount table. A volume keeps its
    // id and last-scan date and size while it stays mounted; capacities arrive from a worker
    // after each refresh (the previous reading stands until then).
    const QList<ScanSource>& volumes() const { return volumes_; }
    // The favourite folders in the user's order.
    const QList<ScanSource>& favorites() const { return favorites_; }

    std::optional<QUuid> selectedSourceID() const { return selectedSourceID_; }
    void setSelectedSourceID(std::optional<QUuid> id);
    std::optional<QUuid> scanningSourceID() const { return scanningSourceID_; }

    // Searched in thisMac, then the volumes, then the favourites.
    std::optional<ScanSource> source(const QUuid& id) const;

    // Whether a scan of `source` takes in `folder` (an absolute path): the source is the
    // folder or lies above it, and no mount point lies between the two, since a scan stops
    // at mount points. Decided from the paths and the mount table alone, never by touching
    // the file system.
    bool holdsFolder(const ScanSource& source, std::string_view folder) const;
    // The source to scan for the junk of the home folder `home`: the startup disk when its
    // scan holds the folder, else the volume whose scan does (a separate /home), else a
    // favourite that does (the home favourite when the volume holding home is not listed);
    // none when no source does.
    std::optional<ScanSource> homeSource(std::string_view home) const;
    // The title of a button that scans `source` for the home folder's junk: "Scan Startup
    // Disk for Junk", "Scan Home Disk for Junk" or "Scan Home Folder for Junk".
    QString junkScanTitle(const ScanSource& source) const;

    // Rebuilds the volume list from the mount table and asks for fresh capacities.
    void refreshVolumes();

    // Cancels the task held before, if any, then registers this one as the running scan.
    void beginScan(const QUuid& id, ScanTask task);
    // Only when `id` is the scanning source: forgets its task without cancelling it.
    void endScan(const QUuid& id);
    // Cancels and forgets the running scan; nothing is scanning or selected afterwards.
    void resetSelection();

    // Both do nothing for an id that no source has. A favourite's record is not saved.
    void recordScan(const QUuid& id, const QDateTime& date, int64_t allocatedSize, bool wasRestricted,
                    ScanRootFault rootFault = ScanRootFault::noAccess);
    // Clears the date and size; the restricted flag stays.
    void clearLastScan(const QUuid& id);
    // The scanned tree changed after a file operation: the last scan's size becomes its new
    // total. Nothing changes for a source without a recorded size (none was scanned, or a
    // reset cleared it).
    void updateLastScanSize(const QUuid& id, int64_t allocatedSize);

    // Appends a favourite unless one has exactly this path already (byte for byte, not
    // normalised), then saves. `name` defaults to the path's last component.
    void addFavorite(const std::string& path, std::optional<QString> name = std::nullopt);
    // Removes every favourite with that id, saves, and clears the selection when it was that
    // favourite. A running scan is left to the scan coordinator.
    void removeFavorite(const QUuid& id);
    // Resets the selection, restores the default favourites (new ids) and clears every
    // last-scan record.
    void resetFavoritesAndScans();

    // Capacity reads still out (a stuck one stays out); for diagnostics and tests.
    int capacityReadsPending() const { return int(capacityReadsInFlight_.size()); }

    // What became of a favourites file that could not be read; none when there was none or
    // once the window has told the user.
    const std::optional<FavoritesFileProblem>& favoritesFileProblem() const { return favoritesFileProblem_; }
    // The user has been told.
    void acknowledgeFavoritesFileProblem();

    FavoritesStore& favoritesStore() { return favoritesStore_; }
    VolumeWatcher* volumeWatcher() const { return volumeWatcher_; }

Q_SIGNALS:
    void thisMacChanged();
    void volumesChanged();
    void favoritesChanged();
    void selectedSourceIDChanged();
    void scanningSourceIDChanged();
    void favoritesFileProblemChanged();

private:
    struct CapacityMailbox;

    ScanSource* findSource(const QUuid& id, int* which);
    std::vector<std::string> mountPointsNow() const;
    void saveFavorites();
    void keepUnreadFavoritesFileAside();
    void emitSourceChanged(int which);
    void requestCapacity(const std::string& path);
    void applyCapacity(const std::string& path, std::optional<VolumeCapacity> capacity);

    FavoritesStore favoritesStore_;
    VolumeLister listVolumes_;
    CapacityReader readCapacity_;
    MountPointLister listMountPoints_;

    ScanSource thisMac_;
    QList<ScanSource> volumes_;
    QList<ScanSource> favorites_;
    std::optional<QUuid> selectedSourceID_;
    std::optional<QUuid> scanningSourceID_;
    ScanTask scanTask_;
    VolumeWatcher* volumeWatcher_ = nullptr;

    std::optional<FavoritesFileProblem> favoritesFileProblem_;
    std::optional<FavoritesFileProblem> toldFavoritesFileProblem_;
    // A favourites file stands at its path that was not read and not yet moved aside.
    bool favoritesFileUnread_ = false;
    bool thisMacCapacityRead_ = false;
    // Paths whose capacity read is running, and whether another refresh asked for them since.
    std::unordered_map<std::string, bool> capacityReadsInFlight_;
    std::shared_ptr<CapacityMailbox> mailbox_;
};

} // namespace qv

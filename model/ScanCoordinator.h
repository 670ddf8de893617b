#pragma once

#include "model/ScanSource.h"
#include "model/core/FileNode.h"
#include "model/core/ScanBackend.h"
#include "model/core/SpaceAccounting.h"
#include "platform/VolumeCapacity.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <vector>

namespace qv {

class CleanupListStore;
class MapRootSink;
class SidebarViewModel;

// Turns the sidebar's selection into what the map shows, for one window: shows a tree
// this window scanned before, starts a scan of the selected source, or clears the map
// when nothing valid is selected. Lives on the GUI thread.
//
// A scan runs on a thread of its own; its result comes back to the GUI thread by a
// queued call and is dropped where it is (off the GUI thread) when the coordinator is
// gone by then. Cancelling a scan (a newer scan, a reset of the selection) fires its
// cancellation token, which the engines test per directory and per entry. Trees this
// coordinator lets go of (the map's previous tree, a dropped or replaced cache entry,
// the whole cache when the coordinator goes) are released on a background thread, so
// freeing millions of nodes never stalls the window.
class ScanCoordinator : public QObject {
    Q_OBJECT

public:
    struct CachedScan {
        QDateTime date; // when the result came back
        FileNodePtr root;
        SpaceAccounting accounting;
    };

    // Builds the backend for a source of `kind`. Runs on the scan's own thread, so it must
    // be safe to call from any thread.
    using BackendFactory =
        std::function<std::unique_ptr<ScanBackend>(ScanSourceKind kind, int activeProcessors)>;

    // The three models are application-wide and must outlive the coordinator. An empty
    // factory stands for makeScanBackend.
    ScanCoordinator(SidebarViewModel& sidebar, MapRootSink& map, CleanupListStore& cleanupList,
                    BackendFactory backendFactory = {}, QObject* parent = nullptr);
    // Cancels this coordinator's running scan and ends its scanning state.
    ~ScanCoordinator() override;

    // Shows the selected source's cached tree, starts its scan, or clears the map when
    // nothing, or an id that no source has, is selected.
    void showSelectedSource();
    // Forgets the source's last scan (date and size) and its cached tree, then scans it
    // again: at once when it is selected, otherwise by selecting it. The forgotten tree is
    // kept aside until the new scan ends: a rescan that is cancelled or fails gives it back.
    void rescan(const QUuid& sourceID);
    // The progress view's Cancel: cancels the running scan and clears the selection; when
    // the scan was a rescan, its source's previous tree comes back into the cache and the
    // source is selected again, so the window shows that tree rather than the gallery.
    void cancelScan();

    // The scans finished in this window, by source id; announced by scanCacheChanged().
    const QHash<QUuid, CachedScan>& scanCache() const { return scanCache_; }

    // A file operation changed the cached tree under `root`: the entry's figures follow the
    // tree (its enumerated size, and the volume's capacities when they were read again), so
    // that showing it again draws no gap where the removed items were, and its source's
    // last-scan size, which the sidebar row and the window title show, becomes the new total.
    void cachedTreeChanged(const FileNode& root, std::optional<VolumeCapacity> capacity = std::nullopt);

Q_SIGNALS:
    void scanCacheChanged();

private:
    struct ScanJob;
    struct Mailbox;

    void showTree(const FileNodePtr& root, const SpaceAccounting& accounting, bool isVolumeRooted);
    void startScan(const ScanSource& source);
    void scanReturned(const std::shared_ptr<ScanJob>& job);
    void finishScan(const std::shared_ptr<ScanJob>& job);
    void endJob(const std::shared_ptr<ScanJob>& job);
    bool restorePreviousScan(const QUuid& sourceID);
    // Lets go of the tree a rescan of the source kept aside, if any.
    void dropPreviousScan(const QUuid& sourceID);
    static void runScan(std::shared_ptr<ScanJob> job, std::shared_ptr<Mailbox> mailbox,
                        BackendFactory factory, int activeProcessors);

    QPointer<SidebarViewModel> sidebar_;
    MapRootSink& map_;
    QPointer<CleanupListStore> cleanupList_;
    BackendFactory backendFactory_;
    QHash<QUuid, CachedScan> scanCache_;
    // The entries rescans took out of the cache, until those rescans end.
    QHash<QUuid, CachedScan> previousScans_;
    // Scans started here whose end has not been handled yet.
    std::vector<std::shared_ptr<ScanJob>> jobs_;
    std::shared_ptr<Mailbox> mailbox_;
};

// The backend for a source: directory enumeration for network volumes, the bulk engine
// with `activeProcessors` directory scans in flight for every other kind; both with the
// default device-id provider and the root-path test.
std::unique_ptr<ScanBackend> makeScanBackend(ScanSourceKind kind, int activeProcessors);

// The processors this process may run on, at least 1.
int activeProcessorCount();

// Drops the references on a background thread, a moment later and at idle priority, so
// that a tree whose last reference is among them is freed there without slowing what the
// window does meanwhile. Falls back to dropping them here when no thread can start.
void releaseInBackground(std::vector<FileNodePtr> nodes);
// Drops the references here when they are few, and as releaseInBackground() when they are
// many: a million references dropped in the order of a list, which is no order in memory,
// cost a frame or more of the GUI thread.
void releaseReferences(std::vector<FileNodePtr> nodes);

} // namespace qv

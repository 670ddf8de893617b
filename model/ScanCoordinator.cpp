#include "model/ScanCoordinator.h"

#include "model/CleanupListStore.h"
#include "model/SidebarViewModel.h"
#include "model/core/BulkScanEngine.h"
#include "model/core/FileManagerScanEngine.h"
#include "model/core/MapRootSink.h"
#include "model/core/Paths.h"
#include "model/core/ScanEngine.h"
#include "platform/BackgroundPriority.h"
#include "platform/HeapThresholds.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/stat.h>

namespace qv {

namespace {

// How long a released tree waits before its teardown starts: about what the window takes
// to show the next tree.
constexpr std::chrono::milliseconds kReleaseDelay{250};

// Why a scan could not read the folder at `path`: nothing is there, something other than a
// folder is, or the system refused.
ScanRootFault rootFaultAt(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ScanRootFault::notFound : ScanRootFault::noAccess;
    return S_ISDIR(st.st_mode) ? ScanRootFault::noAccess : ScanRootFault::notAFolder;
}

// Hands references to releaseInBackground by moving them. (A braced list would copy them
// and drop its own copies here afterwards, possibly as the last holder.)
template <class... Refs> void release(Refs&&... refs) {
    std::vector<FileNodePtr> nodes;
    nodes.reserve(sizeof...(refs));
    (nodes.push_back(std::move(refs)), ...);
    releaseInBackground(std::move(nodes));
}

} // namespace

struct ScanCoordinator::ScanJob {
    enum class Outcome { pending, success, cancelled, failed };

    ScanSource source;
    CancellationToken token;
    // GUI thread only: the sidebar still holds this scan as the running one. Cleared when
    // the sidebar cancels it (a newer scan, a reset) and when the job ends, so the job
    // never ends a registration that belongs to a newer scan of the same source.
    bool registered = true;

    // Written by the scan thread under the mailbox lock just before it posts the job back;
    // read on the GUI thread after that.
    Outcome outcome = Outcome::pending;
    ScanResult result;
    std::string error;
    ScanRootFault rootFault = ScanRootFault::noAccess;

    // GUI thread: the cache entry made from the result, until the scan is recorded.
    CachedScan entry;
};

// Where a scan thread hands its job back. The coordinator clears `owner` under the lock
// when it goes, so a scan thread either posts to a living coordinator or drops its
// result on its own thread.
struct ScanCoordinator::Mailbox {
    std::mutex mutex;
    ScanCoordinator* owner = nullptr;
};

ScanCoordinator::ScanCoordinator(SidebarViewModel& sidebar, MapRootSink& map, CleanupListStore& cleanupList,
                                 BackendFactory backendFactory, QObject* parent)
    : QObject(parent), sidebar_(&sidebar), map_(map), cleanupList_(&cleanupList),
      backendFactory_(backendFactory ? std::move(backendFactory) : BackendFactory(makeScanBackend)),
      mailbox_(std::make_shared<Mailbox>()) {
    mailbox_->owner = this;
    // Every rescan frees one tree and builds the next; without this the heaps would grow
    // a little with each.
    pinHeapThresholds();
}

ScanCoordinator::~ScanCoordinator() {
    {
        std::lock_guard lock(mailbox_->mutex);
        mailbox_->owner = nullptr;
    }
    // Results already posted but not yet handled are taken out of their jobs here, so the
    // queued calls Qt discards with this object hold no trees.
    std::vector<FileNodePtr> dropped;
    for (const std::shared_ptr<ScanJob>& job : jobs_) {
        job->token.cancel();
        if (job->registered) {
            job->registered = false;
            if (sidebar_)
                sidebar_->endScan(job->source.id);
        }
        dropped.push_back(std::move(job->result.root));
        dropped.push_back(std::move(job->entry.root));
    }
    jobs_.clear();
    for (CachedScan& entry : scanCache_)
        dropped.push_back(std::move(entry.root));
    scanCache_.clear();
    for (CachedScan& entry : previousScans_)
        dropped.push_back(std::move(entry.root));
    previousScans_.clear();
    releaseInBackground(std::move(dropped));
}

void ScanCoordinator::showSelectedSource() {
    if (!sidebar_)
        return;
    SidebarViewModel& sidebar = *sidebar_;

    std::optional<ScanSource> source;
    if (const std::optional<QUuid> selected = sidebar.selectedSourceID())
        source = sidebar.source(*selected);

    if (!source) {
        if (sidebar.scanningSourceID() || sidebar.selectedSourceID())
            sidebar.resetSelection();
        std::vector<FileNodePtr> kept = map_.heldNodes();
        map_.clearRoot();
        releaseInBackground(std::move(kept));
        return;
    }

    const auto hit = scanCache_.constFind(source->id);
    if (hit != scanCache_.constEnd()) {
        const CachedScan entry = *hit;
        if (sidebar.scanningSourceID()) {
            sidebar.resetSelection();
            sidebar.setSelectedSourceID(source->id);
        }
        showTree(entry.root, entry.accounting, isVolumeRooted(source->kind));
        return;
    }

    startScan(*source);
}

void ScanCoordinator::rescan(const QUuid& sourceID) {
    if (sidebar_)
        sidebar_->clearLastScan(sourceID);
    const auto it = scanCache_.find(sourceID);
    if (it != scanCache_.end()) {
        dropPreviousScan(sourceID);
        previousScans_.insert(sourceID, std::move(*it));
        scanCache_.erase(it);
    }
    Q_EMIT scanCacheChanged();

    if (!sidebar_)
        return;
    if (sidebar_->selectedSourceID() == sourceID)
        showSelectedSource();
    else
        sidebar_->setSelectedSourceID(sourceID);
}

void ScanCoordinator::cachedTreeChanged(const FileNode& root, std::optional<VolumeCapacity> capacity) {
    bool changed = false;
    for (auto it = scanCache_.begin(); it != scanCache_.end(); ++it) {
        if (it->root.get() != &root)
            continue;
        SpaceAccounting& accounting = it->accounting;
        const SpaceAccounting before = accounting;
        accounting.enumeratedAllocatedSize = root.allocatedSize();
        if (capacity) {
            accounting.volumeTotalCapacity = capacity->total;
            accounting.volumeAvailableCapacity = capacity->available;
        }
        changed = changed || accounting != before;
        if (sidebar_)
            sidebar_->updateLastScanSize(it.key(), root.allocatedSize());
    }
    if (changed)
        Q_EMIT scanCacheChanged();
}

void ScanCoordinator::cancelScan() {
    if (!sidebar_)
        return;
    const std::optional<QUuid> scanning = sidebar_->scanningSourceID();
    sidebar_->resetSelection();
    if (scanning && restorePreviousScan(*scanning))
        sidebar_->setSelectedSourceID(*scanning);
}

void ScanCoordinator::dropPreviousScan(const QUuid& sourceID) {
    if (const auto kept = previousScans_.find(sourceID); kept != previousScans_.end()) {
        release(std::move(kept->root));
        previousScans_.erase(kept);
    }
}

// Puts back the tree a rescan of the source took out of the cache, with its record, unless
// a newer scan has filled the cache meanwhile.
bool ScanCoordinator::restorePreviousScan(const QUuid& sourceID) {
    const auto kept = previousScans_.find(sourceID);
    if (kept == previousScans_.end())
        return false;
    CachedScan entry = std::move(*kept);
    previousScans_.erase(kept);
    if (scanCache_.contains(sourceID)) {
        release(std::move(entry.root));
        return false;
    }
    if (sidebar_)
        sidebar_->recordScan(sourceID, entry.date, entry.root->allocatedSize(), entry.root->isRestricted());
    scanCache_.insert(sourceID, std::move(entry));
    Q_EMIT scanCacheChanged();
    return true;
}

void ScanCoordinator::showTree(const FileNodePtr& root, const SpaceAccounting& accounting,
                               bool isVolumeRooted) {
    // What the map held of the previous tree is let go of in the background.
    std::vector<FileNodePtr> kept = map_.heldNodes();
    map_.setRoot(root, accounting, isVolumeRooted);
    releaseInBackground(std::move(kept));
}

void ScanCoordinator::startScan(const ScanSource& source) {
    auto job = std::make_shared<ScanJob>();
    job->source = source;
    jobs_.push_back(job);

    // The sidebar may keep the task after this coordinator is gone, so it holds the job
    // only weakly.
    std::weak_ptr<ScanJob> weakJob = job;
    const CancellationToken token = job->token;
    sidebar_->beginScan(source.id, ScanTask([weakJob, token] {
                            token.cancel();
                            if (std::shared_ptr<ScanJob> j = weakJob.lock())
                                j->registered = false;
                        }));

    try {
        std::thread(&ScanCoordinator::runScan, job, mailbox_, backendFactory_, activeProcessorCount())
            .detach();
    } catch (const std::system_error& e) {
        job->outcome = ScanJob::Outcome::failed;
        job->error = e.what();
        QMetaObject::invokeMethod(
            this, [this, job] { scanReturned(job); }, Qt::QueuedConnection);
    }
}

void ScanCoordinator::runScan(std::shared_ptr<ScanJob> job, std::shared_ptr<Mailbox> mailbox,
                              BackendFactory factory, int activeProcessors) {
    auto outcome = ScanJob::Outcome::failed;
    ScanResult result;
    std::string error;
    ScanRootFault rootFault = ScanRootFault::noAccess;
    try {
        std::unique_ptr<ScanBackend> backend = factory(job->source.kind, activeProcessors);
        if (!backend)
            throw std::runtime_error("no scan backend for the source");
        ScanEngine engine(std::move(backend));
        result = engine.scan(job->source.url, job->token);
        if (!result.root)
            throw std::runtime_error("the scan returned no tree");
        // Asked here, off the GUI thread, where a stat of a dead share may take its time.
        if (result.root->isRestricted())
            rootFault = rootFaultAt(job->source.url);
        outcome = ScanJob::Outcome::success;
    } catch (const ScanCancelled&) {
        outcome = ScanJob::Outcome::cancelled;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }

    {
        std::lock_guard lock(mailbox->mutex);
        if (ScanCoordinator* owner = mailbox->owner) {
            job->outcome = outcome;
            job->result = std::move(result);
            job->error = std::move(error);
            job->rootFault = rootFault;
            QMetaObject::invokeMethod(
                owner, [owner, job] { owner->scanReturned(job); }, Qt::QueuedConnection);
        }
    }
    // Without a coordinator to take it, the tree is freed here, off the GUI thread.
}

void ScanCoordinator::scanReturned(const std::shared_ptr<ScanJob>& job) {
    if (job->outcome != ScanJob::Outcome::success) {
        if (job->outcome == ScanJob::Outcome::failed) {
            std::printf("[ScanCoordinator] scan failed: %s\n", job->error.c_str());
            std::fflush(stdout);
        }
        // A rescan that did not come through leaves the tree it replaced in place, unless a
        // newer scan of the same source is still under way.
        const bool isLastOfItsSource = std::none_of(jobs_.begin(), jobs_.end(), [&](const auto& other) {
            return other != job && other->source.id == job->source.id;
        });
        if (isLastOfItsSource)
            restorePreviousScan(job->source.id);
        endJob(job);
        return;
    }

    job->entry = CachedScan{QDateTime::currentDateTime(), job->result.root, job->result.accounting};
    const auto it = scanCache_.find(job->source.id);
    if (it != scanCache_.end()) {
        release(std::move(it->root));
        *it = job->entry;
    } else {
        scanCache_.insert(job->source.id, job->entry);
    }
    dropPreviousScan(job->source.id);
    Q_EMIT scanCacheChanged();

    // Recording and showing happen one turn later, as a step of their own.
    QMetaObject::invokeMethod(
        this, [this, job] { finishScan(job); }, Qt::QueuedConnection);
}

void ScanCoordinator::finishScan(const std::shared_ptr<ScanJob>& job) {
    const ScanSource& source = job->source;
    const FileNodePtr& root = job->entry.root;
    if (sidebar_) {
        sidebar_->recordScan(source.id, job->entry.date, root->allocatedSize(), root->isRestricted(),
                             job->rootFault);
        if (sidebar_->selectedSourceID() == source.id) {
            if (cleanupList_)
                cleanupList_->removeItems(source.url);
            showTree(root, job->entry.accounting, isVolumeRooted(source.kind));
        }
    }
    // A rescan may have dropped the cache entry meanwhile; then these are the last holders.
    release(std::move(job->entry.root), std::move(job->result.root));
    endJob(job);
}

void ScanCoordinator::endJob(const std::shared_ptr<ScanJob>& job) {
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
    if (!job->registered)
        return;
    job->registered = false;
    if (sidebar_)
        sidebar_->endScan(job->source.id);
}

std::unique_ptr<ScanBackend> makeScanBackend(ScanSourceKind kind, int activeProcessors) {
    if (kind == ScanSourceKind::networkVolume)
        return std::make_unique<FileManagerScanEngine>(defaultDeviceIDProvider, isRootPath);
    return std::make_unique<BulkScanEngine>(defaultDeviceIDProvider, isRootPath, activeProcessors);
}

int activeProcessorCount() {
    return std::max(1, QThread::idealThreadCount());
}

void releaseReferences(std::vector<FileNodePtr> nodes) {
    constexpr size_t kReleaseElsewhereFrom = 65536;
    if (nodes.size() >= kReleaseElsewhereFrom)
        releaseInBackground(std::move(nodes));
}

void releaseInBackground(std::vector<FileNodePtr> nodes) {
    nodes.erase(std::remove(nodes.begin(), nodes.end(), nullptr), nodes.end());
    if (nodes.empty())
        return;
    try {
        std::thread([nodes = std::move(nodes)]() mutable {
            // A replaced tree goes while the window lays out and paints its successor; a
            // teardown of a million nodes beside that walk slowed the first paint by a
            // third. It waits a moment and then runs only where the processors are idle.
            // The new tree was allocated while the old one was still alive, so the wait
            // does not raise the peak.
            runCurrentThreadWhenIdle();
            std::this_thread::sleep_for(kReleaseDelay);
            nodes.clear();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the references go here, which is slow but correct.
    }
}

} // namespace qv

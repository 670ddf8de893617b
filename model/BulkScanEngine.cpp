#include "model/BulkScanEngine.h"

#include "model/Saturating.h"
#include "model/ScanMountPoints.h"
#include "model/SharedStorageTracker.h"
#include "model/WorkerPool.h"
#include "platform/VolumeCapacity.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace qv {

namespace {

constexpr uint32_t kObjTypeDirectory = 2;
constexpr uint32_t kHiddenFlag = 0x8000; // UF_HIDDEN, where a file system reports it
constexpr auto kStuckThreadCheckInterval = std::chrono::milliseconds(20);

void addCount(std::atomic<int64_t>& counter, int64_t n) {
    int64_t v = counter.load(std::memory_order_relaxed);
    while (!counter.compare_exchange_weak(v, satAdd(v, n), std::memory_order_relaxed)) {
    }
}

// What a directory job needs to make its folder's node.
struct DirectoryJob {
    std::string path;
    std::string name;
    bool isHidden = false;
    CloudStatus cloudStatus = CloudStatus::notApplicable;
    std::optional<Timestamp> modificationDate;
    bool cachesUrl = false;    // only the scan root keeps its location
    bool isRestricted = false; // some of its entries could not be looked at
};

// A subfolder waiting for its scan; its path is the folder's path plus the name.
struct SubfolderJob {
    std::string name;
    std::optional<Timestamp> modificationDate;
    bool isHidden = false;
    CloudStatus cloudStatus = CloudStatus::notApplicable;
};

struct ScanContext;

// A folder whose own entries are done and whose subfolder scans are running. The last
// subfolder to report finishes the folder and reports it to the folder above, so no
// thread ever waits for another one's work.
struct FolderState {
    ScanContext* context = nullptr;
    FolderState* parent = nullptr; // none for the scan root: it reports to the context
    DirectoryJob self;
    std::vector<SubfolderJob> jobs;
    std::atomic<size_t> nextJob{0}; // the next job a started slot takes, in listing order

    std::mutex mutex; // guards everything below
    std::vector<FileNodePtr> children;
    int64_t logicalSum = 0;
    int64_t allocatedSum = 0;
    int64_t restrictedCount = 0;
    size_t started = 0;
    size_t reported = 0;
    bool failed = false; // a subfolder scan was cancelled or failed
};

struct ScanContext {
    const BulkScanEngine::DirectoryReader& reader;
    const CloudStatusDetector& detector;
    const CancellationToken& cancel;
    WorkerPool& pool;
    size_t maxConcurrent;

    std::optional<int32_t> rootDevice;
    uint32_t fallbackDevice = 0;
    std::optional<std::set<std::string>> skipSet;
    std::vector<std::string> cloudPrefixes;
    ScanMountPoints mountPoints;

    SharedStorageTracker tracker;
    std::atomic<int64_t> itemCount{0};
    std::atomic<int64_t> mountSkipCount{0};

    // Set once any job saw cancellation or failed: nothing new starts after that.
    std::atomic<bool> stopping{false};
    std::mutex failureMutex;
    std::exception_ptr failure;

    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    FileNodePtr rootNode;
    int64_t rootRestrictedCount = 0;

    bool shouldStop() const { return stopping.load(std::memory_order_relaxed) || cancel.isCancelled(); }
    // Whether an entry's own record puts it on another device than the root. Unknown on
    // either side counts as the same device.
    bool isOnOtherDevice(const BulkEntry& e) const {
        return rootDevice && e.deviceID != 0 && e.deviceID != uint32_t(*rootDevice);
    }
    void recordFailure(std::exception_ptr e) {
        {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::move(e);
        }
        stopping.store(true, std::memory_order_relaxed);
    }
    void complete(FileNodePtr node, int64_t restricted) {
        // Notify under the lock: the waiting scan frees this context as soon as it can
        // take the lock, so nothing here may touch it after the unlock.
        std::lock_guard lock(doneMutex);
        rootNode = std::move(node);
        rootRestrictedCount = restricted;
        done = true;
        doneSignal.notify_all();
    }
};

FileNodePtr makeFolderNode(const DirectoryJob& job, int64_t logical, int64_t allocated,
                           std::vector<FileNodePtr>&& children) {
    bool anyShares = false;
    if (allocated == 0) {
        for (const FileNodePtr& c : children)
            anyShares = anyShares || c->sharesStorage();
    }
    FileNodePtr node = FileNode::create({.name = job.name,
                                         .isDirectory = true,
                                         .logicalSize = logical,
                                         .allocatedSize = allocated,
                                         .cloudStatus = job.cloudStatus,
                                         .isHidden = job.isHidden,
                                         .isRestricted = job.isRestricted,
                                         .modificationDate = job.modificationDate,
                                         .cachedUrl = job.cachesUrl ? job.path : std::string_view()});
    node->adoptChildren(std::move(children));
    // A flag set on a child after this point does not reach the folder: it is read now.
    if (anyShares)
        node->setSharesStorage(true);
    return node;
}

// Whether an entry of the folder whose path with a trailing separator is `base` can lie
// in one of the cloud folders: only when the folder is inside one or on the way to one.
bool mayHoldCloudItems(std::string_view base, const std::vector<std::string>& prefixes) {
    for (const std::string& prefix : prefixes) {
        if (base.starts_with(prefix) || std::string_view(prefix).starts_with(base))
            return true;
    }
    return false;
}

// Whether an entry of the folder at `folder` can be one of the paths skipped at the file
// system's root: only that root and the folders on the way to a skipped one hold any, so
// every other folder needs neither its entries' paths nor their standardized forms.
bool mayHoldSkipped(const std::set<std::string>& skipped, const std::string& folder) {
    std::string base = standardizedPath(folder);
    if (base.empty() || base.back() != '/')
        base.push_back('/');
    return std::any_of(skipped.begin(), skipped.end(),
                       [&base](const std::string& path) { return path.starts_with(base); });
}

void runSlot(FolderState* state) noexcept;

void startSlot(FolderState* state) noexcept {
    // An allocation failure while queueing would leave a folder waiting forever; ending
    // the process is the honest outcome then.
    ScanContext& ctx = *state->context;
    ctx.pool.submit([state] { runSlot(state); }, &ctx.cancel);
}

// Hands one finished subtree (none when it was cancelled or failed) to the folder above.
// Finishing a folder may finish its parent in turn; that chain is walked in this loop,
// not by recursion, so the depth of the tree does not matter.
void report(ScanContext& ctx, FolderState* state, FileNodePtr node, int64_t restricted) noexcept {
    while (state) {
        bool startNext = false;
        bool finished = false;
        {
            std::lock_guard lock(state->mutex);
            ++state->reported;
            if (node) {
                state->logicalSum = satAdd(state->logicalSum, node->logicalSize());
                state->allocatedSum = satAdd(state->allocatedSum, node->allocatedSize());
                state->restrictedCount = satAdd(state->restrictedCount, restricted);
                state->children.push_back(std::move(node));
            } else {
                state->failed = true;
            }
            if (!state->failed && !ctx.shouldStop() && state->started < state->jobs.size()) {
                ++state->started;
                startNext = true;
            } else {
                finished = state->reported == state->started;
            }
        }
        if (startNext) {
            startSlot(state);
            return;
        }
        if (!finished)
            return;
        // Every subfolder has reported and nothing else refers to the state now.
        std::unique_ptr<FolderState> owned(state);
        state = owned->parent;
        if (owned->failed || ctx.shouldStop()) {
            node = nullptr;
            restricted = 0;
        } else {
            try {
                node = makeFolderNode(owned->self, owned->logicalSum, owned->allocatedSum,
                                      std::move(owned->children));
                restricted = owned->restrictedCount;
            } catch (...) {
                ctx.recordFailure(std::current_exception());
                node = nullptr;
                restricted = 0;
            }
        }
    }
    ctx.complete(std::move(node), restricted);
}

void scanDirectory(ScanContext& ctx, FolderState* parent, DirectoryJob job) noexcept {
    std::unique_ptr<FolderState> state;
    try {
        if (ctx.shouldStop()) {
            ctx.stopping.store(true, std::memory_order_relaxed);
            return report(ctx, parent, nullptr, 0);
        }
        BulkListing listing;
        try {
            listing = ctx.reader(job.path, ctx.mountPoints.namesIn(job.path));
        } catch (const BulkParserError&) {
            FileNodePtr node = FileNode::create({.name = job.name,
                                                 .isDirectory = true,
                                                 .cloudStatus = job.cloudStatus,
                                                 .isHidden = job.isHidden,
                                                 .isRestricted = true,
                                                 .modificationDate = job.modificationDate,
                                                 .cachedUrl = job.cachesUrl ? job.path : std::string_view()});
            addCount(ctx.itemCount, 1);
            return report(ctx, parent, std::move(node), 1);
        }

        std::vector<BulkEntry>& entries = listing.entries;
        std::vector<FileNodePtr> children;
        std::vector<SubfolderJob> jobs;
        children.reserve(entries.size() + listing.untouched.size());
        jobs.reserve(entries.size() / 4);
        int64_t logicalSum = 0;
        int64_t allocatedSum = 0;
        int64_t skipCount = 0;

        // One buffer for every child path of this folder. Only the cloud rule and the
        // system folders skipped at the file system's root look at an entry's path, and
        // most folders can tell once that neither applies to any of their entries.
        std::string childPath = job.path == "/" ? std::string("/") : job.path + "/";
        const size_t baseLength = childPath.size();
        static const std::vector<std::string> kNoPrefixes;
        const std::vector<std::string>& cloudPrefixes =
            mayHoldCloudItems(childPath, ctx.cloudPrefixes) ? ctx.cloudPrefixes : kNoPrefixes;
        const bool checksSkipped = ctx.skipSet && mayHoldSkipped(*ctx.skipSet, job.path);
        const bool needsChildPaths = checksSkipped || !cloudPrefixes.empty();

        for (BulkEntry& e : entries) {
            if (ctx.shouldStop()) {
                ctx.stopping.store(true, std::memory_order_relaxed);
                return report(ctx, parent, nullptr, 0);
            }
            if (needsChildPaths) {
                childPath.resize(baseLength);
                childPath.append(e.name);
            }
            CloudStatus cloud = ctx.detector.status(e.flags, childPath, cloudPrefixes);
            bool hidden = e.name.starts_with('.') || (e.flags & kHiddenFlag);

            if (e.objType == kObjTypeDirectory) {
                const bool skip = (checksSkipped && ctx.skipSet->contains(standardizedPath(childPath))) ||
                                  ctx.isOnOtherDevice(e);
                if (skip) {
                    children.push_back(FileNode::create({.name = e.name,
                                                         .isDirectory = true,
                                                         .cloudStatus = cloud,
                                                         .isHidden = hidden,
                                                         .modificationDate = e.modificationDate}));
                    ++skipCount;
                } else {
                    jobs.push_back({.name = std::move(e.name),
                                    .modificationDate = e.modificationDate,
                                    .isHidden = hidden,
                                    .cloudStatus = cloud});
                }
                continue;
            }
            if (ctx.isOnOtherDevice(e)) {
                // A file bind-mounted from elsewhere: its data is not on this volume.
                children.push_back(FileNode::create({.name = e.name,
                                                     .cloudStatus = cloud,
                                                     .isHidden = hidden,
                                                     .modificationDate = e.modificationDate}));
                ++skipCount;
                continue;
            }

            FileNodePtr node = FileNode::create({.name = e.name,
                                                 .logicalSize = e.logicalSize,
                                                 .allocatedSize = e.allocatedSize,
                                                 .cloudStatus = cloud,
                                                 .isHidden = hidden,
                                                 .modificationDate = e.modificationDate});
            if (node->allocatedSize() > 0) {
                uint32_t device = e.deviceID != 0 ? e.deviceID : ctx.fallbackDevice;
                std::optional<uint64_t> stream;
                if (e.cloneID != 0)
                    stream = e.cloneID;
                else if (e.linkCount >= 2)
                    stream = e.fileID;
                if (stream && !ctx.tracker.registerNode(device, *stream, *node)) {
                    node->setAllocatedSize(0);
                    node->setSharesStorage(true);
                }
            }
            logicalSum = satAdd(logicalSum, node->logicalSize());
            allocatedSum = satAdd(allocatedSum, node->allocatedSize());
            children.push_back(std::move(node));
        }
        // Mount points, never looked at: not even their date is known.
        for (BulkEntry& e : listing.untouched) {
            childPath.resize(baseLength);
            childPath.append(e.name);
            children.push_back(
                FileNode::create({.name = e.name,
                                  .isDirectory = e.objType == kObjTypeDirectory || e.objType == 0,
                                  .cloudStatus = ctx.detector.status(e.flags, childPath, cloudPrefixes),
                                  .isHidden = e.name.starts_with('.')}));
            ++skipCount;
        }
        addCount(ctx.itemCount, satAdd(int64_t(children.size()), 1));
        addCount(ctx.mountSkipCount, skipCount);
        // Content that could not be looked at is never left out silently.
        job.isRestricted = listing.unreadableCount > 0;
        const int64_t ownRestricted = job.isRestricted ? 1 : 0;
        listing = {}; // the listing is done with; only the nodes and the jobs stay

        if (jobs.empty()) {
            FileNodePtr node = makeFolderNode(job, logicalSum, allocatedSum, std::move(children));
            return report(ctx, parent, std::move(node), ownRestricted);
        }

        state = std::make_unique<FolderState>();
        state->context = &ctx;
        state->parent = parent;
        state->self = std::move(job);
        state->jobs = std::move(jobs);
        state->children = std::move(children);
        state->logicalSum = logicalSum;
        state->allocatedSum = allocatedSum;
        state->restrictedCount = ownRestricted;
        state->started = std::min(ctx.maxConcurrent, state->jobs.size());
    } catch (...) {
        ctx.recordFailure(std::current_exception());
        return report(ctx, parent, nullptr, 0);
    }
    // From here on the slots own the state; the last one to report frees it.
    FolderState* shared = state.release();
    size_t slots = shared->started;
    for (size_t i = 0; i < slots; ++i)
        startSlot(shared);
}

void runSlot(FolderState* state) noexcept {
    ScanContext& ctx = *state->context;
    size_t index = state->nextJob.fetch_add(1, std::memory_order_relaxed);
    SubfolderJob& sub = state->jobs[index];
    DirectoryJob job;
    try {
        job.path = joinPath(state->self.path, sub.name);
        job.name = std::move(sub.name);
    } catch (...) {
        ctx.recordFailure(std::current_exception());
        return report(ctx, state, nullptr, 0);
    }
    job.isHidden = sub.isHidden;
    job.cloudStatus = sub.cloudStatus;
    job.modificationDate = sub.modificationDate;
    scanDirectory(ctx, state, std::move(job));
}

std::string lastComponent(const std::string& path) {
    if (path == "/")
        return path;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

BulkScanEngine::BulkScanEngine(DeviceIDProvider deviceIDProvider, SystemRootTest isSystemRoot,
                               int maxConcurrentDirScans, DirectoryReader reader, WorkerPool* pool,
                               MountPointProvider mountPoints)
    : deviceIDProvider_(deviceIDProvider ? std::move(deviceIDProvider) : defaultDeviceIDProvider),
      isSystemRoot_(isSystemRoot ? std::move(isSystemRoot) : isRootPath),
      maxConcurrentDirScans_(std::max(maxConcurrentDirScans, 1)),
      reader_(reader ? std::move(reader) : DirectoryReader(BulkDirectoryReader::readListing)),
      pool_(pool ? pool : &WorkerPool::shared()),
      mountPoints_(mountPoints ? std::move(mountPoints) : defaultMountPoints) {}

ScanResult BulkScanEngine::scan(const std::string& root, const CancellationToken& cancel) {
    const auto startTime = std::chrono::steady_clock::now();

    const std::string rootPath = scanRootPath(root);

    ScanContext ctx{.reader = reader_,
                    .detector = cloudStatusDetector_,
                    .cancel = cancel,
                    .pool = *pool_,
                    .maxConcurrent = size_t(maxConcurrentDirScans_)};
    ctx.rootDevice = deviceIDProvider_(rootPath);
    ctx.fallbackDevice = ctx.rootDevice ? uint32_t(*ctx.rootDevice) : 0;
    if (isSystemRoot_(rootPath))
        ctx.skipSet = systemRootSkipPaths(rootPath);
    ctx.cloudPrefixes = CloudStatusDetector::currentUserCloudPrefixes();
    ctx.mountPoints = ScanMountPoints(rootPath, mountPoints_());

    DirectoryJob rootJob{.path = rootPath, .name = lastComponent(rootPath), .cachesUrl = true};
    rootJob.isHidden = rootJob.name.starts_with('.');
    // A root that is a link to a folder is scanned as that folder, and dated as it.
    struct stat st {};
    if (::stat(rootPath.c_str(), &st) == 0)
        rootJob.modificationDate = Timestamp(st.st_mtim.tv_sec) + Timestamp(st.st_mtim.tv_nsec) * 1e-9;
    // Linux keeps no BSD flags, so only the path can make the root a cloud item.
    rootJob.cloudStatus = cloudStatusDetector_.status(0, rootPath, ctx.cloudPrefixes);

    // The root is read on this thread; its subfolders go to the pool, and the last of
    // them to finish completes the root and wakes this thread.
    scanDirectory(ctx, nullptr, std::move(rootJob));
    FileNodePtr rootNode;
    int64_t restricted = 0;
    {
        // Threads of the pool may be stuck in a scan that was cancelled (a share that
        // stopped answering); while this scan waits, it has them stood in for.
        std::unique_lock lock(ctx.doneMutex);
        while (!ctx.doneSignal.wait_for(lock, kStuckThreadCheckInterval, [&] { return ctx.done; })) {
            lock.unlock();
            ctx.pool.replaceStuckThreads();
            lock.lock();
        }
        rootNode = std::move(ctx.rootNode);
        restricted = ctx.rootRestrictedCount;
    }
    if (!rootNode) {
        if (ctx.failure)
            std::rethrow_exception(ctx.failure);
        throw ScanCancelled();
    }

    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
    char line[256];
    std::snprintf(line, sizeof line,
                  "[BulkScanEngine] scan complete: %lld items in %.1fs, %lld cloud IPC queries, "
                  "%lld restricted, %lld mount-skipped, %lld shared streams\n",
                  (long long)ctx.itemCount.load(), elapsed, 0LL, (long long)restricted,
                  (long long)ctx.mountSkipCount.load(), (long long)ctx.tracker.duplicateStreamCount());
    std::fputs(line, stdout);
    std::fflush(stdout);

    return {.root = rootNode, .accounting = spaceAccounting(rootPath, *rootNode, restricted)};
}

SpaceAccounting BulkScanEngine::spaceAccounting(const std::string& root, const FileNode& node,
                                                int64_t restrictedCount) {
    std::optional<VolumeCapacity> capacity = volumeCapacity(root);
    return {.volumeTotalCapacity = capacity ? capacity->total : 0,
            .volumeAvailableCapacity = capacity ? capacity->available : 0,
            .enumeratedAllocatedSize = node.allocatedSize(),
            .restrictedPathCount = restrictedCount};
}

std::set<std::string> systemRootSkipPaths(const std::string& root) {
    std::string base = standardizedPath(root);
    std::set<std::string> paths;
    for (const char* rel : {"Volumes", ".nofollow", "System/Volumes", "System/Volumes/Data"})
        paths.insert(joinPath(base, rel));
    return paths;
}

} // namespace qv

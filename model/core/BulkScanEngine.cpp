#include "model/core/BulkScanEngine.h"

#include "model/core/NodeAllocator.h"
#include "model/core/Paths.h"
#include "model/core/Saturating.h"
#include "model/core/ScanMountPoints.h"
#include "model/core/SharedStorageTracker.h"
#include "model/core/WorkerPool.h"
#include "platform/VolumeCapacity.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace qv {

namespace {

constexpr uint32_t kObjTypeDirectory = 2;
constexpr uint32_t kHiddenFlag = 0x8000; // UF_HIDDEN, where a file system reports it
constexpr auto kStuckThreadCheckInterval = std::chrono::milliseconds(20);
// How many folders one thread goes into without handing the next one to the pool.
constexpr int kMaxInlineDepth = 32;
thread_local int tInlineDepth = 0;

void addCount(std::atomic<int64_t>& counter, int64_t n) {
    int64_t v = counter.load(std::memory_order_relaxed);
    while (!counter.compare_exchange_weak(v, satAdd(v, n), std::memory_order_relaxed)) {
    }
}

bool isGone(const BulkParserError& e) {
    return e.kind == BulkParserError::Kind::openFailed && BulkDirectoryReader::isGoneSinceListed(e.code);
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
    uint64_t inode = 0;        // what the listing above said; 0 for the root
};

// A subfolder waiting for its scan; its path is the folder's path plus the name.
struct SubfolderJob {
    std::string name;
    std::optional<Timestamp> modificationDate;
    bool isHidden = false;
    CloudStatus cloudStatus = CloudStatus::notApplicable;
    uint64_t inode = 0;
};

// What the entries of one part of a folder's listing came to.
struct FolderPart {
    std::vector<FileNodePtr> children;
    std::vector<SubfolderJob> jobs;
    int64_t logicalSum = 0;
    int64_t allocatedSum = 0;
    int64_t skipCount = 0;
    size_t unreadableCount = 0;
};

struct ScanContext;

// How the entries of one folder are looked at; the same for every part of its listing.
// Only the cloud rule and the system folders skipped at the file system's root look at an
// entry's path, and most folders can tell once that neither applies to any entry.
struct EntryRules {
    std::string base; // the folder's path with a trailing separator
    const std::vector<std::string>* cloudPrefixes = nullptr;
    bool checksSkipped = false;
    bool needsChildPaths = false;
};

// A folder that has been opened. Its entries are read, in parts on several threads for a
// large folder, then its subfolder scans run; the last subfolder to report finishes the
// folder and reports it to the folder above, so no thread ever waits for another one's
// work.
struct FolderState {
    ScanContext* context = nullptr;
    FolderState* parent = nullptr; // none for the scan root: it reports to the context
    DirectoryJob self;
    FolderIdentity identity;
    int64_t ownAllocatedSize = 0;
    EntryRules rules;

    // The open folder, which its subfolders are opened relative to. Kept until the last
    // of them has been opened, unless too many folders are open already: then it is
    // closed and opened again, relative to the nearest folder above that is open, when a
    // subfolder needs it (`reopens`). Guarded by the mutex while it may be reopened;
    // otherwise fixed until `opensLeft` reaches 0.
    UniqueFd directory;
    bool reopens = false;
    bool holdsOpenSlot = false; // counted in the context's open folders
    std::atomic<size_t> opensLeft{0};

    std::vector<SubfolderJob> jobs;
    std::atomic<size_t> nextJob{0}; // the next job a started slot takes, in listing order

    // A large folder's listing while it is read in parts.
    std::unique_ptr<ListingRest> rest;
    FolderPart firstPart;

    std::mutex mutex;              // guards everything below
    std::vector<FolderPart> parts; // by their place in the listing
    size_t partReaders = 0;
    bool listingFailed = false;
    std::vector<std::vector<FileNodePtr>> childLists; // the entries' nodes, in listing order
    std::vector<FileNodePtr> subfolders;              // in the order their scans finished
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
    size_t openFolderLimit;

    std::optional<int32_t> rootDevice;
    uint32_t fallbackDevice = 0;
    std::optional<std::set<std::string>> skipSet;
    std::vector<std::string> cloudPrefixes;
    ScanMountPoints mountPoints;

    SharedStorageTracker tracker;
    std::atomic<int64_t> itemCount{0};
    std::atomic<int64_t> mountSkipCount{0};
    std::atomic<size_t> openFolders{0};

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
    // Takes one of the open-folder slots, if one is free.
    bool takeOpenSlot() {
        if (openFolders.fetch_add(1, std::memory_order_relaxed) < openFolderLimit)
            return true;
        openFolders.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    void giveOpenSlot() { openFolders.fetch_sub(1, std::memory_order_relaxed); }
};

FileNodePtr makeFolderNode(const DirectoryJob& job, int64_t logical, int64_t allocated,
                           std::span<std::vector<FileNodePtr>> childLists) {
    bool anyShares = false;
    if (allocated == 0) {
        for (const std::vector<FileNodePtr>& list : childLists)
            for (const FileNodePtr& c : list)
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
    node->adoptChildLists(childLists);
    // A flag set on a child after this point does not reach the folder: it is read now.
    if (anyShares)
        node->setSharesStorage(true);
    return node;
}

FileNodePtr makeRestrictedFolder(const DirectoryJob& job) {
    return FileNode::create({.name = job.name,
                             .isDirectory = true,
                             .cloudStatus = job.cloudStatus,
                             .isHidden = job.isHidden,
                             .isRestricted = true,
                             .modificationDate = job.modificationDate,
                             .cachedUrl = job.cachesUrl ? job.path : std::string_view()});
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
    const std::string base = joinPath(standardizedPath(folder), {});
    return std::any_of(skipped.begin(), skipped.end(),
                       [&base](const std::string& path) { return path.starts_with(base); });
}

EntryRules rulesFor(const ScanContext& ctx, const std::string& folder) {
    static const std::vector<std::string> kNoPrefixes;
    EntryRules rules;
    rules.base = joinPath(folder, {});
    rules.cloudPrefixes =
        mayHoldCloudItems(rules.base, ctx.cloudPrefixes) ? &ctx.cloudPrefixes : &kNoPrefixes;
    rules.checksSkipped = ctx.skipSet && mayHoldSkipped(*ctx.skipSet, folder);
    rules.needsChildPaths = rules.checksSkipped || !rules.cloudPrefixes->empty();
    return rules;
}

// Turns the entries of one listing (or part of one) into nodes and subfolder jobs.
// False when the scan is stopping.
bool addEntries(ScanContext& ctx, const EntryRules& rules, BulkListing& listing, FolderPart& out) {
    std::vector<BulkEntry>& entries = listing.entries;
    out.children.reserve(out.children.size() + entries.size() + listing.untouched.size());
    out.unreadableCount += listing.unreadableCount;
    const std::vector<std::string>& cloudPrefixes = *rules.cloudPrefixes;
    std::string childPath = rules.base;
    const size_t baseLength = childPath.size();

    for (BulkEntry& e : entries) {
        if (ctx.shouldStop()) {
            ctx.stopping.store(true, std::memory_order_relaxed);
            return false;
        }
        if (rules.needsChildPaths) {
            childPath.resize(baseLength);
            childPath.append(e.name);
        }
        CloudStatus cloud = ctx.detector.status(e.flags, childPath, cloudPrefixes);
        bool hidden = e.name.starts_with('.') || (e.flags & kHiddenFlag);

        if (e.objType == kObjTypeDirectory) {
            const bool skip = (rules.checksSkipped && ctx.skipSet->contains(standardizedPath(childPath))) ||
                              ctx.isOnOtherDevice(e);
            if (skip) {
                out.children.push_back(FileNode::create({.name = e.name,
                                                         .isDirectory = true,
                                                         .cloudStatus = cloud,
                                                         .isHidden = hidden,
                                                         .modificationDate = e.modificationDate}));
                ++out.skipCount;
            } else {
                out.jobs.push_back({.name = std::move(e.name),
                                    .modificationDate = e.modificationDate,
                                    .isHidden = hidden,
                                    .cloudStatus = cloud,
                                    .inode = e.fileID});
            }
            continue;
        }
        if (ctx.isOnOtherDevice(e)) {
            // A file bind-mounted from elsewhere: its data is not on this volume.
            out.children.push_back(FileNode::create({.name = e.name,
                                                     .cloudStatus = cloud,
                                                     .isHidden = hidden,
                                                     .modificationDate = e.modificationDate}));
            ++out.skipCount;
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
        out.logicalSum = satAdd(out.logicalSum, node->logicalSize());
        out.allocatedSum = satAdd(out.allocatedSum, node->allocatedSize());
        out.children.push_back(std::move(node));
    }
    // Mount points, never looked at: not even their date is known.
    for (BulkEntry& e : listing.untouched) {
        childPath.resize(baseLength);
        childPath.append(e.name);
        out.children.push_back(
            FileNode::create({.name = e.name,
                              .isDirectory = e.objType == kObjTypeDirectory || e.objType == 0,
                              .cloudStatus = ctx.detector.status(e.flags, childPath, cloudPrefixes),
                              .isHidden = e.name.starts_with('.')}));
        ++out.skipCount;
    }
    return true;
}

void runSlot(FolderState* state) noexcept;
void readParts(FolderState* state) noexcept;

void submit(ScanContext& ctx, WorkerPool::Job job) {
    // An allocation failure while queueing would leave a folder waiting forever; ending
    // the process is the honest outcome then.
    ctx.pool.submit(std::move(job), &ctx.cancel);
}

// Hands one finished subtree to the folder above: a node, or none when it was left out
// (`leftOut`: gone since it was listed) or when it was cancelled or failed. Finishing a
// folder may finish its parent in turn; that chain is walked in this loop, not by
// recursion, so the depth of the tree does not matter.
void report(ScanContext& ctx, FolderState* state, FileNodePtr node, int64_t restricted,
            bool leftOut = false) noexcept {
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
                state->subfolders.push_back(std::move(node));
            } else if (!leftOut) {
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
            submit(ctx, [state] { runSlot(state); });
            return;
        }
        if (!finished)
            return;
        // Every subfolder has reported and nothing else refers to the state now.
        std::unique_ptr<FolderState> owned(state);
        state = owned->parent;
        leftOut = false;
        if (owned->failed || ctx.shouldStop()) {
            node = nullptr;
            restricted = 0;
        } else {
            try {
                owned->childLists.push_back(std::move(owned->subfolders));
                node = makeFolderNode(owned->self, owned->logicalSum, owned->allocatedSum, owned->childLists);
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

// A subfolder job has opened its folder through the state's descriptor (or failed to): the
// last one to do so closes it.
void doneOpening(ScanContext& ctx, FolderState& state) noexcept {
    if (state.opensLeft.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    UniqueFd closing;
    {
        std::lock_guard lock(state.mutex);
        closing = std::move(state.directory);
        if (state.holdsOpenSlot)
            ctx.giveOpenSlot();
        state.holdsOpenSlot = false;
    }
}

// Opens `state`'s folder again, since its descriptor was given up: relative to the
// nearest folder above that is still open, one component at a time and never through a
// link, each checked to be the folder that was listed; from the root's path when none is.
// None when the way there has changed since.
UniqueFd reopen(FolderState& state) {
    std::vector<FolderState*> way{&state}; // from `state` up to below the open folder
    UniqueFd at;
    for (FolderState* up = state.parent; up && !at; up = up->parent) {
        {
            std::lock_guard lock(up->mutex);
            if (up->directory)
                at = UniqueFd(::fcntl(up->directory.get(), F_DUPFD_CLOEXEC, 0));
        }
        if (!at)
            way.push_back(up);
    }
    try {
        if (!at) {
            FolderState* root = way.back();
            way.pop_back();
            at = BulkDirectoryReader::openFolder({.path = root->self.path, .expected = root->identity});
        }
        for (auto it = way.rbegin(); it != way.rend(); ++it) {
            FolderState& down = **it;
            at = BulkDirectoryReader::openFolder(
                {.path = down.self.path, .parentFd = at.get(), .expected = down.identity});
        }
    } catch (const BulkParserError&) {
        return {};
    }
    return at;
}

// The descriptor the subfolders of `state` are opened relative to: its own, or one
// opened again. A descriptor opened again that cannot be kept (no open-folder slot free)
// goes to `temporary`, for this one subfolder. -1 when the folder cannot be reached.
int descriptorForSubfolder(ScanContext& ctx, FolderState& state, UniqueFd& temporary) {
    if (!state.reopens)
        return state.directory.get();
    {
        std::lock_guard lock(state.mutex);
        if (state.directory)
            return state.directory.get();
    }
    UniqueFd fd = reopen(state);
    if (!fd)
        return -1;
    std::lock_guard lock(state.mutex);
    if (state.directory)
        return state.directory.get(); // another subfolder opened it meanwhile
    if (!state.holdsOpenSlot && ctx.takeOpenSlot()) {
        state.holdsOpenSlot = true;
        state.directory = std::move(fd);
        return state.directory.get();
    }
    temporary = std::move(fd);
    return temporary.get();
}

// All entries of the folder are in: makes its node, or starts its subfolder scans.
void finishListing(ScanContext& ctx, FolderState* state) noexcept {
    std::unique_ptr<FolderState> owned(state);
    FolderState* parent = state->parent;
    try {
        if (ctx.shouldStop()) {
            ctx.stopping.store(true, std::memory_order_relaxed);
            return report(ctx, parent, nullptr, 0);
        }
        if (state->listingFailed) {
            // Reading failed part of the way: the folder is unreadable as a whole.
            addCount(ctx.itemCount, 1);
            return report(ctx, parent, makeRestrictedFolder(state->self), 1);
        }
        state->rest.reset();
        FolderPart& first = state->firstPart;
        int64_t logical = first.logicalSum;
        int64_t allocated = first.allocatedSum;
        int64_t skipCount = first.skipCount;
        size_t unreadable = first.unreadableCount;
        size_t childCount = first.children.size();
        for (const FolderPart& part : state->parts) {
            logical = satAdd(logical, part.logicalSum);
            allocated = satAdd(allocated, part.allocatedSum);
            skipCount = satAdd(skipCount, part.skipCount);
            unreadable += part.unreadableCount;
            childCount += part.children.size();
        }
        std::vector<std::vector<FileNodePtr>>& lists = state->childLists;
        lists.reserve(state->parts.size() + 2);
        lists.push_back(std::move(first.children));
        state->jobs = std::move(first.jobs);
        for (FolderPart& part : state->parts) {
            lists.push_back(std::move(part.children));
            if (state->jobs.empty())
                state->jobs = std::move(part.jobs);
            else
                state->jobs.insert(state->jobs.end(), std::make_move_iterator(part.jobs.begin()),
                                   std::make_move_iterator(part.jobs.end()));
        }
        state->parts.clear();
        addCount(ctx.itemCount, satAdd(int64_t(childCount), 1));
        addCount(ctx.mountSkipCount, skipCount);
        // Content that could not be looked at is never left out silently; the blocks of a
        // folder whose content is not all known are not counted either.
        state->self.isRestricted = unreadable > 0;
        if (!state->self.isRestricted)
            allocated = satAdd(allocated, state->ownAllocatedSize);

        if (state->jobs.empty()) {
            state->directory.reset();
            FileNodePtr node = makeFolderNode(state->self, logical, allocated, lists);
            const int64_t restricted = state->self.isRestricted ? 1 : 0;
            owned.reset();
            return report(ctx, parent, std::move(node), restricted);
        }
        state->logicalSum = logical;
        state->allocatedSum = allocated;
        state->restrictedCount = state->self.isRestricted ? 1 : 0;
        state->started = std::min(ctx.maxConcurrent, state->jobs.size());
        state->opensLeft.store(state->jobs.size(), std::memory_order_relaxed);
        if (state->directory) {
            if (ctx.takeOpenSlot()) {
                state->holdsOpenSlot = true;
            } else {
                state->directory.reset();
                state->reopens = true;
            }
        }
    } catch (...) {
        ctx.recordFailure(std::current_exception());
        owned.reset();
        return report(ctx, parent, nullptr, 0);
    }
    // From here on the slots own the state; the last one to report frees it. This thread
    // goes on with the first subfolder itself, which saves a hand-off per folder, as long
    // as that does not nest too deep.
    FolderState* shared = owned.release();
    const size_t slots = shared->started;
    for (size_t i = 1; i < slots; ++i)
        submit(ctx, [shared] { runSlot(shared); });
    if (tInlineDepth >= kMaxInlineDepth)
        return submit(ctx, [shared] { runSlot(shared); });
    ++tInlineDepth;
    runSlot(shared);
    --tInlineDepth;
}

// Reads the parts of a large folder's listing until none is left; the last reader to
// stop finishes the folder.
void readParts(FolderState* state) noexcept {
    ScanContext& ctx = *state->context;
    for (;;) {
        if (ctx.shouldStop()) {
            ctx.stopping.store(true, std::memory_order_relaxed);
            break;
        }
        try {
            BulkListing part;
            std::optional<size_t> place;
            try {
                place = state->rest->readNext(part);
            } catch (const BulkParserError&) {
                std::lock_guard lock(state->mutex);
                state->listingFailed = true;
                break;
            }
            if (!place)
                break;
            FolderPart out;
            if (!addEntries(ctx, state->rules, part, out))
                break;
            std::lock_guard lock(state->mutex);
            if (state->parts.size() <= *place)
                state->parts.resize(*place + 1);
            state->parts[*place] = std::move(out);
            if (state->listingFailed)
                break;
        } catch (...) {
            ctx.recordFailure(std::current_exception());
            break;
        }
    }
    bool last = false;
    {
        std::lock_guard lock(state->mutex);
        last = --state->partReaders == 0;
    }
    if (last)
        finishListing(ctx, state);
}

// Reads one folder and everything below it. `parentFd` is the descriptor of the folder
// above when it is open (see FolderLocation).
void scanDirectory(ScanContext& ctx, FolderState* parent, DirectoryJob job, int parentFd) noexcept {
    std::unique_ptr<FolderState> state;
    try {
        if (ctx.shouldStop()) {
            if (parent)
                doneOpening(ctx, *parent);
            ctx.stopping.store(true, std::memory_order_relaxed);
            return report(ctx, parent, nullptr, 0);
        }
        BulkListing listing;
        bool unreadable = false;
        bool gone = false;
        try {
            const FolderLocation location{.path = job.path,
                                          .parentFd = parentFd,
                                          .expected = {parent ? parent->identity.device : 0, job.inode}};
            listing = ctx.reader(location, ctx.mountPoints.namesIn(job.path));
        } catch (const BulkParserError& e) {
            // A folder removed or replaced since its parent was listed is gone; the root
            // is always there, unreadable if need be.
            gone = parent && isGone(e);
            unreadable = !gone;
        } catch (...) {
            if (parent)
                doneOpening(ctx, *parent);
            throw;
        }
        if (parent)
            doneOpening(ctx, *parent);
        if (gone)
            return report(ctx, parent, nullptr, 0, /*leftOut=*/true);
        if (unreadable) {
            addCount(ctx.itemCount, 1);
            return report(ctx, parent, makeRestrictedFolder(job), 1);
        }

        state = std::make_unique<FolderState>();
        state->context = &ctx;
        state->parent = parent;
        state->rules = rulesFor(ctx, job.path);
        state->self = std::move(job);
        state->identity = listing.identity;
        state->ownAllocatedSize = listing.ownAllocatedSize;
        state->directory = std::move(listing.directory);
        // The parts of a large folder's listing that come later make few jobs each, and
        // room kept for them would stay until the whole folder is read.
        state->firstPart.jobs.reserve(listing.entries.size() / 4);
        if (!addEntries(ctx, state->rules, listing, state->firstPart))
            return report(ctx, parent, nullptr, 0);
        if (listing.rest) {
            // A large folder: the rest of it is read in parts on several threads, each
            // part made into nodes as it arrives, so its entries are never all held at once.
            state->rest = std::move(listing.rest);
            listing = {};
            FolderState* shared = state.release();
            const size_t readers = ctx.maxConcurrent;
            shared->partReaders = readers;
            for (size_t i = 1; i < readers; ++i)
                submit(ctx, [shared] { readParts(shared); });
            return readParts(shared);
        }
    } catch (...) {
        ctx.recordFailure(std::current_exception());
        return report(ctx, parent, nullptr, 0);
    }
    finishListing(ctx, state.release());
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
        doneOpening(ctx, *state);
        return report(ctx, state, nullptr, 0);
    }
    job.isHidden = sub.isHidden;
    job.cloudStatus = sub.cloudStatus;
    job.modificationDate = sub.modificationDate;
    job.inode = sub.inode;
    UniqueFd temporary;
    const int parentFd = descriptorForSubfolder(ctx, *state, temporary);
    if (state->reopens && parentFd < 0) {
        // The folder moved while it was scanned: what is below it cannot be reached the
        // way it was listed.
        doneOpening(ctx, *state);
        addCount(ctx.itemCount, 1);
        return report(ctx, state, makeRestrictedFolder(job), 1);
    }
    scanDirectory(ctx, state, std::move(job), parentFd);
}

} // namespace

BulkScanEngine::BulkScanEngine(DeviceIDProvider deviceIDProvider, SystemRootTest isSystemRoot,
                               int maxConcurrentDirScans, DirectoryReader reader, WorkerPool* pool,
                               MountPointProvider mountPoints)
    : deviceIDProvider_(deviceIDProvider ? std::move(deviceIDProvider) : defaultDeviceIDProvider),
      isSystemRoot_(isSystemRoot ? std::move(isSystemRoot) : isRootPath),
      maxConcurrentDirScans_(std::max(maxConcurrentDirScans, 1)),
      reader_(reader ? std::move(reader) : DirectoryReader(BulkDirectoryReader::openListing)),
      pool_(pool ? pool : &WorkerPool::shared()),
      mountPoints_(mountPoints ? std::move(mountPoints) : defaultMountPoints),
      openFolderLimit_(defaultOpenFolderLimit()) {}

void BulkScanEngine::setOpenFolderLimit(size_t limit) {
    openFolderLimit_ = std::max<size_t>(limit, 1);
}

BulkScanEngine::TreeRead BulkScanEngine::readWhole(const std::string& rootPath,
                                                   const CancellationToken& cancel) {
    NodeAllocator::startTree();

    ScanContext ctx{.reader = reader_,
                    .detector = cloudStatusDetector_,
                    .cancel = cancel,
                    .pool = *pool_,
                    .maxConcurrent = size_t(maxConcurrentDirScans_),
                    .openFolderLimit = openFolderLimit_};
    ctx.rootDevice = deviceIDProvider_(rootPath);
    ctx.fallbackDevice = ctx.rootDevice ? uint32_t(*ctx.rootDevice) : 0;
    if (isSystemRoot_(rootPath))
        ctx.skipSet = systemRootSkipPaths(rootPath);
    ctx.cloudPrefixes = CloudStatusDetector::currentUserCloudPrefixes();
    ctx.mountPoints = ScanMountPoints(rootPath, mountPoints_());

    DirectoryJob rootJob{
        .path = rootPath, .name = std::string(lastPathComponent(rootPath)), .cachesUrl = true};
    rootJob.isHidden = rootJob.name.starts_with('.');
    // A root that is a link to a folder is scanned as that folder, and dated as it.
    struct stat st {};
    if (::stat(rootPath.c_str(), &st) == 0)
        rootJob.modificationDate = timestampOf(st.st_mtim);
    // Linux keeps no BSD flags, so only the path can make the root a cloud item.
    rootJob.cloudStatus = cloudStatusDetector_.status(0, rootPath, ctx.cloudPrefixes);

    // The root is read on this thread; its subfolders go to the pool, and the last of
    // them to finish completes the root and wakes this thread.
    scanDirectory(ctx, nullptr, std::move(rootJob), -1);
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

    return {.root = std::move(rootNode),
            .restricted = restricted,
            .items = ctx.itemCount.load(),
            .mountSkipped = ctx.mountSkipCount.load(),
            .sharedStreams = int64_t(ctx.tracker.duplicateStreamCount())};
}

ScanResult BulkScanEngine::scan(const std::string& root, const CancellationToken& cancel) {
    const auto startTime = std::chrono::steady_clock::now();
    const std::string rootPath = scanRootPath(root);
    TreeRead read = readWhole(rootPath, cancel);

    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
    char line[256];
    std::snprintf(line, sizeof line,
                  "[BulkScanEngine] scan complete: %lld items in %.1fs, %lld cloud IPC queries, "
                  "%lld restricted, %lld mount-skipped, %lld shared streams\n",
                  (long long)read.items, elapsed, 0LL, (long long)read.restricted,
                  (long long)read.mountSkipped, (long long)read.sharedStreams);
    std::fputs(line, stdout);
    std::fflush(stdout);

    return {.root = read.root, .accounting = spaceAccounting(rootPath, *read.root, read.restricted)};
}

FileNodePtr BulkScanEngine::readTree(const std::string& root, const CancellationToken& cancel) {
    return readWhole(scanRootPath(root), cancel).root;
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

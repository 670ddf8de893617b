#include "model/CleanupListStore.h"

#include "model/ScanCoordinator.h"
#include "model/core/NodePrefetch.h"
#include "model/core/Paths.h"
#include "model/core/Saturating.h"
#include "model/core/WorkerPool.h"
#include "platform/ItemPath.h"

#include <optional>
#include <string>
#include <utility>

namespace qv {

namespace {

// Slots emptied by single removals are reclaimed once they outnumber the items, so memory
// stays proportional to the list while each removal stays constant time.
constexpr size_t kMinEmptySlotsBeforeCompaction = 64;

// Nodes of a batch whose locations are cached on the spot, about a millisecond's worth; the
// locations of a larger batch are cached on a worker.
constexpr size_t kLocationsResolvedHere = 2048;

// The location is known when the node or a living ancestor carries one; otherwise the chain
// ends at a node whose tree is gone and the path could only be guessed from the names.
bool hasKnownLocation(const FileNodePtr& node) {
    for (FileNodePtr n = node; n; n = n->parent())
        if (n->hasCachedUrl())
            return true;
    return false;
}

} // namespace

CleanupListStore::CleanupListStore(QObject* parent) : QObject(parent) {}

CleanupListStore::~CleanupListStore() = default;

const std::vector<FileNodePtr>& CleanupListStore::items() const {
    if (emptySlots_ > 0)
        compact();
    return slots_;
}

void CleanupListStore::add(const FileNodePtr& node) {
    add(std::span(&node, 1));
}

void CleanupListStore::add(std::span<const FileNodePtr> nodes) {
    addAll(nodes, [](const FileNode&) { return true; });
}

void CleanupListStore::add(std::span<const FileNodePtr> nodes,
                           const std::function<bool(const FileNode&)>& accept) {
    addAll(nodes, accept);
}

template <class Accept>
void CleanupListStore::addAll(std::span<const FileNodePtr> nodes, const Accept& accept) {
    if (locked_)
        return;
    bool anyAdded = false;
    // Nodes added without a location of their own, each with the index of its folder among
    // `folders`, whose locations are resolved at once: a node's location is then its folder's
    // and its name.
    std::vector<FileNodePtr> unresolved;
    std::vector<uint32_t> folderOf;
    std::vector<FileNodePtr> folders;
    // The folder of the node before, held so that its address names it for the whole batch.
    FileNodePtr lastFolder;
    bool isLastFolderKnown = false;
    if (nodes.size() > kLocationsResolvedHere) {
        slots_.reserve(slots_.size() + nodes.size());
        unresolved.reserve(nodes.size());
        folderOf.reserve(nodes.size());
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        prefetchNodeAhead(nodes, i);
        const FileNodePtr& node = nodes[i];
        if (!node || slotOf_.contains(node->id()) || !accept(*node))
            continue;
        if (!node->hasCachedUrl()) {
            if (!lastFolder || !node->isChildOf(lastFolder.get())) {
                lastFolder = node->parent();
                if (!lastFolder)
                    continue;
                isLastFolderKnown = hasKnownLocation(lastFolder);
                if (isLastFolderKnown) {
                    (void)lastFolder->url();
                    folders.push_back(lastFolder);
                }
            }
            if (!isLastFolderKnown)
                continue;
            unresolved.push_back(node);
            folderOf.push_back(uint32_t(folders.size() - 1));
        }
        insertItem(node);
        anyAdded = true;
    }
    if (unresolved.size() <= kLocationsResolvedHere) {
        for (const FileNodePtr& node : unresolved)
            (void)node->url();
    } else {
        // The worker holds the folders, which keeps each node's parent link as it is until it
        // has cached the node's location; the tree's other changes leave a node's location
        // alone (a node taken out of it caches its own first).
        WorkerPool::shared().submit(
            [nodes = std::move(unresolved), folderOf = std::move(folderOf), folders = std::move(folders)] {
                std::vector<std::string> locations;
                locations.reserve(folders.size());
                for (const FileNodePtr& folder : folders)
                    locations.push_back(folder->url());
                for (size_t i = 0; i < nodes.size(); ++i)
                    if (!nodes[i]->hasCachedUrl())
                        nodes[i]->cacheUrl(joinPath(locations[folderOf[i]], nodes[i]->name()));
            });
    }
    if (anyAdded)
        announceChange();
}

void CleanupListStore::remove(const FileNodePtr& node) {
    remove(std::span(&node, 1));
}

void CleanupListStore::remove(std::span<const FileNodePtr> nodes) {
    if (!locked_)
        erase(nodes);
}

void CleanupListStore::removeDone(std::span<const FileNodePtr> nodes) {
    erase(nodes);
}

void CleanupListStore::erase(std::span<const FileNodePtr> nodes) {
    bool anyRemoved = false;
    std::vector<FileNodePtr> removed;
    removed.reserve(std::min(nodes.size(), slotOf_.size()));
    for (size_t i = 0; i < nodes.size(); ++i) {
        prefetchNodeAhead(nodes, i);
        if (!nodes[i])
            continue;
        if (FileNodePtr item = eraseItem(nodes[i]->id())) {
            removed.push_back(std::move(item));
            anyRemoved = true;
        }
    }
    if (anyRemoved) {
        compactIfSparse();
        announceChange();
    }
    releaseReferences(std::move(removed));
}

void CleanupListStore::removeAll() {
    if (locked_ || slotOf_.empty())
        return;
    std::vector<FileNodePtr> removed = std::move(slots_);
    slots_.clear();
    slotOf_.clear();
    emptySlots_ = 0;
    announceChange();
    releaseReferences(std::move(removed));
}

void CleanupListStore::removeItems(std::string_view path) {
    // Only an absolute path names a place, on either side.
    if (!path.starts_with('/'))
        return;
    const std::string base = standardizedPath(path);
    bool anyMatched = false;
    for (FileNodePtr& slot : slots_) {
        if (!slot)
            continue;
        const std::string own = slot->url();
        if (!own.starts_with('/') || !isAtOrUnder(standardizedPath(own), base))
            continue;
        eraseItem(slot->id());
        anyMatched = true;
    }
    if (!anyMatched)
        return;
    compact();
    announceChange();
}

void CleanupListStore::lock() {
    setLocked(true);
}

void CleanupListStore::unlock() {
    setLocked(false);
}

void CleanupListStore::setLocked(bool locked) {
    if (std::exchange(locked_, locked) != locked)
        Q_EMIT lockedChanged();
}

std::vector<FileNodePtr> CleanupListStore::trashableItems() const {
    std::vector<FileNodePtr> result;
    for (const FileNodePtr& item : slots_)
        if (item && item->cloudStatus() != CloudStatus::cloudPlaceholder)
            result.push_back(item);
    return result;
}

std::vector<FileNodePtr> CleanupListStore::downloadedItems() const {
    std::vector<FileNodePtr> result;
    for (const FileNodePtr& item : slots_)
        if (item && item->cloudStatus() == CloudStatus::cloudDownloaded)
            result.push_back(item);
    return result;
}

int64_t CleanupListStore::trashableAllocatedSize() const {
    int64_t sum = 0;
    for (const FileNodePtr& item : slots_)
        if (item && item->cloudStatus() != CloudStatus::cloudPlaceholder)
            sum = satAdd(sum, item->allocatedSize());
    return sum;
}

int64_t CleanupListStore::downloadedAllocatedSize() const {
    int64_t sum = 0;
    for (const FileNodePtr& item : slots_)
        if (item && item->cloudStatus() == CloudStatus::cloudDownloaded)
            sum = satAdd(sum, item->allocatedSize());
    return sum;
}

int64_t CleanupListStore::totalLogicalSize() const {
    int64_t sum = 0;
    for (const FileNodePtr& item : slots_)
        if (item)
            sum = satAdd(sum, item->logicalSize());
    return sum;
}

// Every change of membership goes through insertItem and eraseItem, which update the slots
// and the id-to-slot map together; compact() only renumbers the survivors. So the two can
// never disagree on which nodes are listed or where they stand.
void CleanupListStore::insertItem(FileNodePtr node) {
    const bool inserted = slotOf_.insert(node->id(), uint32_t(slots_.size()));
    Q_ASSERT(inserted);
    if (!inserted)
        return;
    slots_.push_back(std::move(node));
}

FileNodePtr CleanupListStore::eraseItem(int64_t id) {
    const std::optional<uint32_t> slot = slotOf_.erase(id);
    if (!slot)
        return {};
    ++emptySlots_;
    return std::move(slots_[*slot]);
}

void CleanupListStore::announceChange() {
    // Both collections always change together: they hold the same nodes.
    Q_EMIT includedIDsChanged();
    Q_EMIT itemsChanged();
}

void CleanupListStore::compactIfSparse() {
    if (emptySlots_ >= kMinEmptySlotsBeforeCompaction && emptySlots_ * 2 > slots_.size())
        compact();
}

void CleanupListStore::compact() const {
    size_t kept = 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
        prefetchNodeAhead(slots_, i);
        FileNodePtr& slot = slots_[i];
        if (!slot)
            continue;
        slotOf_.assign(slot->id(), uint32_t(kept));
        if (kept != i)
            slots_[kept] = std::move(slot);
        ++kept;
    }
    slots_.resize(kept);
    emptySlots_ = 0;
}

} // namespace qv

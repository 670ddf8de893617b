#include "model/CleanupListStore.h"

#include "model/Saturating.h"
#include "platform/ItemPath.h"

#include <optional>
#include <string>
#include <utility>

namespace qv {

namespace {

// Slots emptied by single removals are reclaimed once they outnumber the items, so memory
// stays proportional to the list while each removal stays constant time.
constexpr size_t kMinEmptySlotsBeforeCompaction = 64;

// The location is known when the node or a living ancestor carries one; otherwise the chain
// ends at a node whose tree is gone and the path could only be guessed from the names.
bool hasKnownLocation(const FileNodePtr& node) {
    for (FileNodePtr n = node; n; n = n->parent())
        if (n->hasCachedUrl())
            return true;
    return false;
}

// The path with "." and ".." resolved and separators collapsed, as a standardized file URL
// gives it; none for a relative path.
std::optional<std::string> standardizedPath(std::string_view path) {
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    std::vector<std::string_view> components;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(start, end - start);
        if (component == "..") {
            if (!components.empty())
                components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = end + 1;
    }
    if (components.empty())
        return std::string("/");
    std::string result;
    for (std::string_view component : components) {
        result += '/';
        result += component;
    }
    return result;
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
    if (locked_)
        return;
    bool anyAdded = false;
    for (const FileNodePtr& node : nodes) {
        if (!node || includedIDs_.contains(node->id()) || !hasKnownLocation(node))
            continue;
        // Resolving fills the location cache of the node and of every ancestor on the way,
        // while the chain is still alive; siblings added after it stop at the cached parent.
        (void)node->url();
        insertItem(node);
        anyAdded = true;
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
    for (const FileNodePtr& node : nodes)
        if (node && eraseItem(node->id()))
            anyRemoved = true;
    if (!anyRemoved)
        return;
    compactIfSparse();
    announceChange();
}

void CleanupListStore::removeAll() {
    if (locked_ || slotOf_.empty())
        return;
    slots_.clear();
    slotOf_.clear();
    emptySlots_ = 0;
    includedIDs_.clear();
    announceChange();
}

void CleanupListStore::removeItems(std::string_view path) {
    const std::optional<std::string> base = standardizedPath(path);
    if (!base)
        return;
    bool anyMatched = false;
    for (FileNodePtr& slot : slots_) {
        if (!slot)
            continue;
        const std::optional<std::string> own = standardizedPath(slot->url());
        if (!own || !isAtOrUnder(*own, *base))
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

// Every change of membership goes through insertItem and eraseItem, which update the slots,
// the id-to-slot map and the id set together; compact() only renumbers the survivors. So the
// three can never disagree on which nodes are listed or where they stand.
void CleanupListStore::insertItem(const FileNodePtr& node) {
    const bool inserted = slotOf_.try_emplace(node->id(), slots_.size()).second;
    Q_ASSERT(inserted);
    if (!inserted)
        return;
    slots_.push_back(node);
    includedIDs_.insert(node->id());
}

bool CleanupListStore::eraseItem(int64_t id) {
    const auto found = slotOf_.find(id);
    if (found == slotOf_.end())
        return false;
    slots_[found->second].reset();
    slotOf_.erase(found);
    includedIDs_.erase(id);
    ++emptySlots_;
    return true;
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
    for (FileNodePtr& slot : slots_) {
        if (!slot)
            continue;
        slotOf_[slot->id()] = kept;
        if (&slots_[kept] != &slot)
            slots_[kept] = std::move(slot);
        ++kept;
    }
    slots_.resize(kept);
    emptySlots_ = 0;
}

} // namespace qv

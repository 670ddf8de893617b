#pragma once

#include "model/core/FileNode.h"
#include "model/core/NodeIdMap.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace qv {

// The cleanup list: the nodes the user chose to move to the Trash, move, copy or evict, in
// the order they were added, each node (by id) once. Lives in memory only, on the GUI thread,
// for the life of the process. Which nodes may enter is the callers' decision.
//
// A node on the list keeps the location it had when it was added: it is resolved and cached
// along the parent chain, so it stays right after the node's tree is replaced or freed (a file
// operation on the list must never act on a guessed path). A few nodes are resolved at once;
// of a large batch only each folder is, and the nodes' own locations are cached on a worker
// that holds their folders meanwhile, so that they stay as they are until it is done: a
// million locations cost a third of a second.
//
// Notifications: an operation that changed the list announces includedIDs once and then
// items once, after both are updated, however many nodes it added or took off; an operation
// that changed nothing (a node already listed or not listed, an empty list emptied, a sweep
// that matched nothing, an empty batch) announces nothing. Views that redraw on a change
// therefore redraw once per batch, never once per node.
//
// While a file operation works through the list's items the list is locked: the user's
// additions and removals are refused (a tick would otherwise seem to change an operation that
// has already taken its items), and only the operation itself takes off the items it is done
// with. The sweep by path of a finished scan still runs.
//
// A single add or remove is amortised constant time, a batch is linear in the nodes it is
// given and a sweep by path linear in the list; items() pays for removals in one linear pass
// when it is next read. The ids are kept in a NodeIdMap, which answers for the neighbouring
// ids of a folder's rows without a cache miss each.
class CleanupListStore : public QObject {
    Q_OBJECT

public:
    explicit CleanupListStore(QObject* parent = nullptr);
    ~CleanupListStore() override;

    // The nodes in the order they were added.
    const std::vector<FileNodePtr>& items() const;
    // The ids of exactly the nodes in items() (the numbers kept with them are the store's
    // own business). Ask it with contains() or count().
    const NodeIdMap& includedIDs() const { return slotOf_; }

    // Adds the node unless its id is on the list already (a different node object with the
    // same id is the same entry). A node whose location can no longer be told (no cached
    // location on it or on any living ancestor: its tree is gone) is refused.
    void add(const FileNodePtr& node);
    // Adds each node in turn as add() does for one (the ones added go last, in the order
    // given; nodes already listed, repeated or refused are skipped), announcing once.
    void add(std::span<const FileNodePtr> nodes);
    // The same for the nodes `accept` lets in (the callers' rule for which nodes may enter),
    // asked while the node is at hand anyway.
    void add(std::span<const FileNodePtr> nodes, const std::function<bool(const FileNode&)>& accept);
    // Takes the node's id off the list.
    void remove(const FileNodePtr& node);
    // Takes each node's id off the list, announcing once; the others keep their order.
    void remove(std::span<const FileNodePtr> nodes);
    // Empties the list.
    void removeAll();
    // Takes off every item at or under `path` (raw bytes), compared after removing "." and
    // ".." components and repeated or trailing separators; "/" takes off every item, and
    // /a/b does not take /a/bc. A relative path matches nothing.
    void removeItems(std::string_view path);

    // Whether the user's changes are refused: a file operation is working through the list.
    bool isLocked() const { return locked_; }
    // Refuses add(), remove() and removeAll() until unlock(); announced by lockedChanged().
    void lock();
    void unlock();
    // Takes the nodes an operation is done with off the list, locked or not; announces as
    // remove() does.
    void removeDone(std::span<const FileNodePtr> nodes);

    // Items that are not cloud placeholders, in list order: what a move to the Trash acts on.
    std::vector<FileNodePtr> trashableItems() const;
    // Items that are downloaded cloud copies, in list order: what an eviction acts on.
    std::vector<FileNodePtr> downloadedItems() const;
    int64_t trashableAllocatedSize() const;
    int64_t downloadedAllocatedSize() const;
    // Over every item, placeholders included: what a move or copy transfers.
    int64_t totalLogicalSize() const;

Q_SIGNALS:
    void itemsChanged();
    void includedIDsChanged();
    void lockedChanged();

private:
    void setLocked(bool locked);
    void erase(std::span<const FileNodePtr> nodes);
    template <class Accept> void addAll(std::span<const FileNodePtr> nodes, const Accept& accept);
    void insertItem(FileNodePtr node);
    // Takes the id off the list and hands back its reference; none when it was not there.
    FileNodePtr eraseItem(int64_t id);
    void announceChange();
    void compactIfSparse();
    void compact() const;

    // Items in order, with empty slots left by removals until the next compaction.
    mutable std::vector<FileNodePtr> slots_;
    // The listed ids, each with its slot.
    mutable NodeIdMap slotOf_;
    mutable size_t emptySlots_ = 0;
    bool locked_ = false;
};

} // namespace qv

/*
 * Holds the state the map is drawn from, namely the root, the focus, the browsing history and the
 * display options, and emits a signal for changes. Setters for plain values stay silent when the
 * value is the same, while those that take nodes or a history emit on every call. Operations that
 * touch several fields assign them all before the first signal, so an observer that reads back
 * sees a consistent state. history_ and historyIndex_ work as in a browser: focus() adds an entry,
 * goBack() and goForward() move between entries, and pruneHistory() removes nodes that have left
 * the tree.
 */
#include "map/QuorvaViewModel.h"

#include <algorithm>
#include <utility>

namespace qv {

QuorvaViewModel::QuorvaViewModel(QObject* parent) : QObject(parent) {}

QuorvaViewModel::~QuorvaViewModel() = default;

// Sets the root alone; the focus and the history stay as they are. setRoot() replaces them
// together.
void QuorvaViewModel::setRootNode(FileNodePtr node) {
    rootNode_ = std::move(node);
    Q_EMIT rootNodeChanged();
}

void QuorvaViewModel::setFocusedNode(FileNodePtr node) {
    focusedNode_ = std::move(node);
    Q_EMIT focusedNodeChanged();
}

void QuorvaViewModel::setSpaceAccounting(std::optional<SpaceAccounting> accounting) {
    if (spaceAccounting_ == accounting)
        return;
    spaceAccounting_ = accounting;
    Q_EMIT spaceAccountingChanged();
}

void QuorvaViewModel::setVolumeRootedSource(bool value) {
    if (isVolumeRootedSource_ == value)
        return;
    isVolumeRootedSource_ = value;
    Q_EMIT isVolumeRootedSourceChanged();
}

void QuorvaViewModel::setShowFreeSpace(bool value) {
    if (showFreeSpace_ == value)
        return;
    showFreeSpace_ = value;
    Q_EMIT showFreeSpaceChanged();
}

void QuorvaViewModel::setVisualizationMode(VisualizationMode mode) {
    if (visualizationMode_ == mode)
        return;
    visualizationMode_ = mode;
    Q_EMIT visualizationModeChanged();
}

void QuorvaViewModel::setTreeRevision(int revision) {
    if (treeRevision_ == revision)
        return;
    treeRevision_ = revision;
    Q_EMIT treeRevisionChanged();
}

// After INT_MAX comes INT_MIN: the addition is done unsigned, and the conversion back to int is
// modular in C++20.
void QuorvaViewModel::bumpTreeRevision() {
    // Wraps instead of overflowing; observers only compare revisions for inequality.
    treeRevision_ = int(unsigned(treeRevision_) + 1u);
    Q_EMIT treeRevisionChanged();
}

void QuorvaViewModel::setHighlightedNodeID(std::optional<int64_t> id) {
    if (highlightedNodeID_ == id)
        return;
    highlightedNodeID_ = id;
    Q_EMIT highlightedNodeIDChanged();
}

void QuorvaViewModel::setMapSelectionID(std::optional<int64_t> id) {
    if (mapSelectionID_ == id)
        return;
    mapSelectionID_ = id;
    Q_EMIT mapSelectionIDChanged();
}

void QuorvaViewModel::setHistory(std::vector<FileNodePtr> history) {
    history_ = std::move(history);
    Q_EMIT historyChanged();
}

void QuorvaViewModel::setHistoryIndex(int index) {
    if (historyIndex_ == index)
        return;
    historyIndex_ = index;
    Q_EMIT historyIndexChanged();
}

// Starts over on a new tree, with the root focused and as the only history entry. The signals
// follow in a fixed order with focusedNodeChanged last.
void QuorvaViewModel::setRoot(FileNodePtr root, std::optional<SpaceAccounting> accounting,
                              bool isVolumeRooted) {
    // The comparisons have to be made before the assignments below overwrite the old values. Free
    // space is always switched off here, so it changes only if it was on.
    const bool accountingChanged = spaceAccounting_ != accounting;
    const bool volumeFlagChanged = isVolumeRootedSource_ != isVolumeRooted;
    const bool freeSpaceChanged = showFreeSpace_;
    const bool selectionChanged = mapSelectionID_.has_value();
    const bool indexChanged = historyIndex_ != 0;

    // The old history may be the last holder of nodes of the previous tree; it is let go
    // only after every field is assigned, so observers never see it half replaced.
    std::vector<FileNodePtr> oldHistory = std::exchange(history_, {root});
    rootNode_ = root;
    spaceAccounting_ = accounting;
    isVolumeRootedSource_ = isVolumeRooted;
    showFreeSpace_ = false;
    mapSelectionID_.reset();
    historyIndex_ = 0;
    // The last use of root, hence the move; the history and rootNode_ have taken their copies
    // above.
    focusedNode_ = std::move(root);

    Q_EMIT rootNodeChanged();
    if (accountingChanged)
        Q_EMIT spaceAccountingChanged();
    if (volumeFlagChanged)
        Q_EMIT isVolumeRootedSourceChanged();
    if (freeSpaceChanged)
        Q_EMIT showFreeSpaceChanged();
    if (selectionChanged)
        Q_EMIT mapSelectionIDChanged();
    Q_EMIT historyChanged();
    if (indexChanged)
        Q_EMIT historyIndexChanged();
    Q_EMIT focusedNodeChanged();
}

// Lets go of the root and the focus only. The history keeps its entries, and heldNodes() still
// returns them.
void QuorvaViewModel::clearRoot() {
    rootNode_.reset();
    focusedNode_.reset();
    Q_EMIT rootNodeChanged();
    Q_EMIT focusedNodeChanged();
}

// Null root and focus are left out, but repeats are not: straight after setRoot() with a node,
// that node is listed three times.
std::vector<FileNodePtr> QuorvaViewModel::heldNodes() const {
    std::vector<FileNodePtr> nodes;
    nodes.reserve(history_.size() + 2);
    if (rootNode_)
        nodes.push_back(rootNode_);
    if (focusedNode_)
        nodes.push_back(focusedNode_);
    nodes.insert(nodes.end(), history_.begin(), history_.end());
    return nodes;
}

// Going to a new node drops the entries ahead of the current one: with history A, B, C and index
// 1, focusing D gives A, B, D and index 2. Nodes are compared by identity, and focusing the
// current node again adds nothing.
void QuorvaViewModel::focus(const FileNodePtr& node) {
    if (!node || focusedNode_ == node)
        return;
    // A node other than the focused one always reaches this point, so the history is
    // changed in place (truncated and appended) and announced on every call.
    if (historyIndex_ + 1 < int(history_.size()))
        history_.erase(history_.begin() + (historyIndex_ + 1), history_.end());
    history_.push_back(node);
    const int newIndex = int(history_.size()) - 1;
    // The index can stay the same: with an empty history and index 0, the first entry also lands
    // at 0.
    const bool indexChanged = historyIndex_ != newIndex;
    historyIndex_ = newIndex;
    focusedNode_ = node;

    Q_EMIT historyChanged();
    if (indexChanged)
        Q_EMIT historyIndexChanged();
    Q_EMIT focusedNodeChanged();
}

void QuorvaViewModel::focusParent() {
    // The scan root is the upper limit, even if that node has a parent of its own.
    if (!focusedNode_ || focusedNode_ == rootNode_)
        return;
    if (FileNodePtr parent = focusedNode_->parent())
        focus(parent);
}

// Moves the index and leaves the list alone, so the entries after it remain for goForward().
// Relies on historyIndex_ pointing into history_.
void QuorvaViewModel::goBack() {
    if (historyIndex_ < 1)
        return;
    --historyIndex_;
    focusedNode_ = history_[size_t(historyIndex_)];
    Q_EMIT historyIndexChanged();
    Q_EMIT focusedNodeChanged();
}

void QuorvaViewModel::goForward() {
    // With three entries, index 2 is the last and there is nothing to go forward to.
    if (historyIndex_ + 1 >= int(history_.size()))
        return;
    ++historyIndex_;
    focusedNode_ = history_[size_t(historyIndex_)];
    Q_EMIT historyIndexChanged();
    Q_EMIT focusedNodeChanged();
}

// Drops history entries that are no longer below the root and merges neighbours that become equal.
// If B was removed while focused, R, B with index 1 becomes R with index 0.
void QuorvaViewModel::pruneHistory() {
    if (!rootNode_ || history_.empty())
        return;
    // A focus that is null or has left the tree falls back to the root, so the result is never
    // null.
    const FileNodePtr focus = focusedNode_ && isInTree(*focusedNode_, *rootNode_) ? focusedNode_ : rootNode_;
    const size_t current = size_t(std::clamp(historyIndex_, 0, int(history_.size()) - 1));

    std::vector<FileNodePtr> kept;
    kept.reserve(history_.size());
    size_t focusIndex = 0;
    for (size_t i = 0; i < history_.size(); ++i) {
        // The current slot takes the new focus and is exempt from the tree test, so at least one
        // entry is always kept.
        const FileNodePtr& entry = i == current ? focus : history_[i];
        if (i != current && !isInTree(*entry, *rootNode_))
            continue;
        // Without this merge, dropping B from A, B, A would leave two equal neighbours, and a step
        // back would appear to do nothing.
        if (kept.empty() || kept.back() != entry)
            kept.push_back(entry);
        // Taken after the merge, so it is right whether the entry was just added or was already
        // the last one kept.
        if (i == current)
            focusIndex = kept.size() - 1;
    }

    // Compared now, because the exchange below moves kept away.
    const bool listChanged = kept != history_;
    const bool indexChanged = historyIndex_ != int(focusIndex);
    const bool focusChanged = focusedNode_ != focus;
    // The dropped entries may hold the last references to removed subtrees; they go only
    // after every field is assigned.
    std::vector<FileNodePtr> old = std::exchange(history_, std::move(kept));
    historyIndex_ = int(focusIndex);
    focusedNode_ = focus;

    if (listChanged)
        Q_EMIT historyChanged();
    if (indexChanged)
        Q_EMIT historyIndexChanged();
    if (focusChanged)
        Q_EMIT focusedNodeChanged();
}

// Updates the scanned size from the root after the tree has changed. Working on a copy lets
// setSpaceAccounting() compare old with new and stay silent when the size is the same.
void QuorvaViewModel::refreshSpaceAccounting() {
    if (!rootNode_ || !spaceAccounting_)
        return;
    SpaceAccounting refreshed = *spaceAccounting_;
    refreshed.enumeratedAllocatedSize = rootNode_->allocatedSize();
    setSpaceAccounting(refreshed);
}

std::vector<FileNodePtr> QuorvaViewModel::breadcrumbPath() const {
    if (!focusedNode_ || !rootNode_)
        return {};
    std::vector<FileNodePtr> path;
    FileNodePtr current = focusedNode_;
    while (current) {
        path.push_back(current);
        // Ends the path at the scan root, so ancestors above it are not listed.
        if (current == rootNode_)
            break;
        current = current->parent();
    }
    // The walk ran out of parents without meeting the root, so the focus lies outside the current
    // tree and is shown alone. The path has at least the focused node, so back() is valid.
    if (path.back() != rootNode_)
        return {focusedNode_};
    // The walk collected c, b, root; reversing it gives root, b, c.
    return {path.rbegin(), path.rend()};
}

} // namespace qv

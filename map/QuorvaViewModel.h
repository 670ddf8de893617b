#pragma once

#include "model/core/FileNode.h"
#include "model/core/MapRootSink.h"
#include "model/core/SpaceAccounting.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// The state of the storage map that outlives any one view: the tree shown, the node the
// map is focused on, the volume's capacity figures, the layout, hover and selection ids,
// and the back/forward history of focused nodes. One instance lives on the GUI thread
// for the life of the process.
//
// Notifications:
//  - plain values (accounting, flags, mode, revision, ids, historyIndex) announce a
//    change only when the new value differs from the stored one;
//  - rootNode, focusedNode and history announce every assignment, also of the same
//    node or an equal list;
//  - in-place changes (bumpTreeRevision, appending to or truncating the history,
//    stepping the index in goBack/goForward) announce every time.
// An operation that changes several properties assigns all of them first and then
// announces each changed property once, in the order it was assigned, so no observer
// sees a half-updated model.
class QuorvaViewModel : public QObject, public MapRootSink {
    Q_OBJECT

public:
    enum class VisualizationMode { sunburst, treemap };

    explicit QuorvaViewModel(QObject* parent = nullptr);
    ~QuorvaViewModel() override;

    const FileNodePtr& rootNode() const override { return rootNode_; }
    void setRootNode(FileNodePtr node);
    const FileNodePtr& focusedNode() const { return focusedNode_; }
    void setFocusedNode(FileNodePtr node);

    const std::optional<SpaceAccounting>& spaceAccounting() const { return spaceAccounting_; }
    void setSpaceAccounting(std::optional<SpaceAccounting> accounting);
    bool isVolumeRootedSource() const { return isVolumeRootedSource_; }
    void setVolumeRootedSource(bool value);
    bool showFreeSpace() const { return showFreeSpace_; }
    void setShowFreeSpace(bool value);
    VisualizationMode visualizationMode() const { return visualizationMode_; }
    void setVisualizationMode(VisualizationMode mode);
    int treeRevision() const { return treeRevision_; }
    void setTreeRevision(int revision);
    // Called after the tree was changed in place; always announces.
    void bumpTreeRevision();
    // A FileNode id or an aggregate segment's id, shared by the map's hover and the lists.
    std::optional<int64_t> highlightedNodeID() const { return highlightedNodeID_; }
    void setHighlightedNodeID(std::optional<int64_t> id);
    // The id of the node last clicked in the map.
    std::optional<int64_t> mapSelectionID() const { return mapSelectionID_; }
    void setMapSelectionID(std::optional<int64_t> id);

    // Focused nodes, oldest first, with strong references; historyIndex is the entry
    // focused now, -1 while the history is empty.
    const std::vector<FileNodePtr>& history() const { return history_; }
    void setHistory(std::vector<FileNodePtr> history);
    int historyIndex() const { return historyIndex_; }
    void setHistoryIndex(int index);

    // Shows a new tree with `root` as root and focus and a history of that one node;
    // clears the map selection and the free-space flag. Mode, revision and highlight stay.
    void setRoot(FileNodePtr root, std::optional<SpaceAccounting> accounting, bool isVolumeRooted) override;
    // Sets rootNode and focusedNode to none (both announced); history and accounting stay.
    void clearRoot() override;
    std::vector<FileNodePtr> heldNodes() const override;

    // Focuses `node` and records it in the history, dropping the entries ahead of the
    // current one. Nothing happens when `node` is the focused node itself (identity).
    void focus(const FileNodePtr& node);
    // Focuses the focused node's parent unless it is the root or its parent is gone.
    void focusParent();
    void goBack();
    void goForward();
    // Called after nodes were taken out of the shown tree: drops from the history every
    // entry no longer in it (not reached from rootNode through its parent links), so back
    // and forward never focus a removed folder. The focused node is the current entry
    // afterwards, standing where the current entry stood (it takes that place when the focus
    // was moved out of a removed subtree directly), and entries that end up next to an equal
    // one are merged, so every step still focuses another node. A focused node that is
    // missing or not in the tree itself gives way to the root. Nothing happens without a
    // root or without a history.
    // Announces history, historyIndex and focusedNode each only when it changed.
    void pruneHistory();
    // Brings the accounting's enumerated size up to date with the root's current
    // allocated size after removals; the other figures keep the scan's values.
    void refreshSpaceAccounting();

    // The nodes from the root down to the focused node; the focused node alone when it
    // does not lie under the root; empty without a root or focus.
    std::vector<FileNodePtr> breadcrumbPath() const;

Q_SIGNALS:
    void rootNodeChanged();
    void focusedNodeChanged();
    void spaceAccountingChanged();
    void isVolumeRootedSourceChanged();
    void showFreeSpaceChanged();
    void visualizationModeChanged();
    void treeRevisionChanged();
    void highlightedNodeIDChanged();
    void mapSelectionIDChanged();
    void historyChanged();
    void historyIndexChanged();

private:
    FileNodePtr rootNode_;
    FileNodePtr focusedNode_;
    std::optional<SpaceAccounting> spaceAccounting_;
    bool isVolumeRootedSource_ = false;
    bool showFreeSpace_ = false;
    VisualizationMode visualizationMode_ = VisualizationMode::sunburst;
    int treeRevision_ = 0;
    std::optional<int64_t> highlightedNodeID_;
    std::optional<int64_t> mapSelectionID_;
    std::vector<FileNodePtr> history_;
    int historyIndex_ = -1;
};

} // namespace qv

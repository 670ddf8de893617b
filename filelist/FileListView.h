#pragma once

#include "items/CleanupRules.h"
#include "items/FileRowActions.h"
#include "model/core/FileNode.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QMenu;

namespace qv {

class CleanupGroupCheckbox;
class CleanupListStore;
class FileListDelegate;
class FileListTable;
class FileListTableModel;
class FileListViewModel;
class FileRevealer;
class ItemInfoView;
class SettingsStore;
class SummaryRow;

// The folder list: the focused folder's children as a sortable table under a bar with one
// checkbox for all its rows, and below it one summary row each for the children folded
// into "Smaller objects" and "Hidden items".
//
// Clicks follow the lists' cleanup rules with the modifiers of each click: Shift adds the
// range from the last plain click, Ctrl toggles the row, a plain click moves the anchor.
// Moving the selection with the keyboard counts as a click with the key's modifiers. A
// double click, Right Arrow or Return drill into a folder; Left Arrow goes back.
//
// Selection and hover are two-way: the host sets them with the setters (no signal back),
// the view reports the user's changes through the ...Edited signals. Hovering a name
// highlights its map segment; the map's highlight tints the matching name cell.
class FileListView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        // A folder row's primary action, Right Arrow or Return, and the menu's drill-in item.
        FileRowActions::NodeAction onDrillInto;
        // Left Arrow.
        std::function<void()> onGoBack;
        FileRowActions rowActions;
    };

    // The models must outlive the view.
    FileListView(FileListViewModel* viewModel, CleanupListStore* cleanupListStore,
                 SettingsStore* settingsStore, Callbacks callbacks, QWidget* parent = nullptr);
    ~FileListView() override;

    // The folder whose children are listed.
    void setFocusedNode(const FileNodePtr& node);
    const FileNodePtr& focusedNode() const { return focusedNode_; }
    std::optional<int64_t> selectedNodeID() const { return selectedNodeID_; }
    void setSelectedNodeID(std::optional<int64_t> id);
    std::optional<int64_t> highlightedNodeID() const { return highlightedNodeID_; }
    void setHighlightedNodeID(std::optional<int64_t> id);

    // Who shows items in the file manager from the row menu; null restores the desktop's
    // own. The revealer must outlive the view.
    void setRevealer(FileRevealer* revealer);

    // Column widths; the name column takes the rest.
    static constexpr int kCheckboxColumnWidth = 22;
    static constexpr int kNameColumnMinimumWidth = 160;
    static constexpr int kKindColumnWidth = 80;
    static constexpr int kModifiedColumnWidth = 120;
    static constexpr int kSizeColumnWidth = 120;
    static constexpr int kCloudColumnWidth = 28;

Q_SIGNALS:
    void selectedNodeIDEdited(std::optional<int64_t> id);
    void highlightedNodeIDEdited(std::optional<int64_t> id);

private:
    friend class FileListInspector;
    friend class FileListBenchInspector;

    void refreshModel();
    void rowsChanged();
    void selectRowSilently();
    // The user selected `node` (a click, a key, the menu's Preview).
    void userSelected(const FileNodePtr& node);
    // A row pressed with the mouse or reached with the keyboard: selects it and runs the click rules.
    void rowChosen(int row, ClickModifiers modifiers);
    // `row`: where the node stands, when the caller knows.
    void handleRowClick(const FileNodePtr& node, ClickModifiers modifiers, std::optional<int> row = {});
    void openRow(int row);
    void drillIntoSelection();
    void nameHoverChanged(std::optional<int> row);
    void repaintRowsOf(std::optional<int64_t> a, std::optional<int64_t> b);
    void fillRowMenu(QMenu& menu, int row);
    void showRowMenu(int row, const QPoint& globalPosition);
    void openInfoSheet(const FileNodePtr& node);
    void applySortIndicator();
    void sortIndicatorChanged(int column, Qt::SortOrder order);

    FileListViewModel* viewModel_;
    CleanupListStore* cleanupListStore_;
    SettingsStore* settingsStore_;
    Callbacks callbacks_;
    FileRevealer* revealer_ = nullptr;

    FileNodePtr focusedNode_;
    std::optional<int64_t> selectedNodeID_;
    std::optional<int64_t> highlightedNodeID_;
    // The anchor of Shift ranges: the row last clicked without Shift or Ctrl.
    std::optional<int64_t> lastClickedNodeID_;
    // The anchor's row, while the rows have not changed since it was clicked.
    std::optional<int> anchorRow_;
    // The id whose name cell the pointer is in.
    std::optional<int64_t> hoveredNodeID_;
    QPointer<ItemInfoView> infoSheet_;

    CleanupGroupCheckbox* allRowsCheckbox_;
    FileListTableModel* tableModel_;
    FileListTable* table_;
    FileListDelegate* delegate_;
    QWidget* summaryBlock_;
    SummaryRow* smallerRow_;
    SummaryRow* hiddenRow_;
};

} // namespace qv

#pragma once

#include "items/CleanupRules.h"
#include "items/FileRowActions.h"
#include "panels/JunkSort.h"
#include "panels/SystemJunkViewModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QModelIndex;
class QStackedWidget;
class QToolButton;
class QTreeView;

namespace qv {

class CleanupGroupCheckbox;
class CleanupListStore;
class ItemInfoView;
class JunkTreeModel;
class SettingsStore;
class SortHeaderButton;

// The confidence badge of the junk rows and the legend: a small capsule of text.
QString confidenceText(JunkConfidence confidence);
// The tier's description in the legend.
QString confidenceDescription(JunkConfidence confidence);
void paintConfidenceBadge(QPainter& painter, const QRect& frame, Qt::Alignment alignment,
                          JunkConfidence confidence, const QPalette& palette, const QFont& font);

// The "System Junk" panel: how much of the junk found is very safe to remove, a legend of
// the confidence tiers, and one section per junk category with its rows (checkbox, name,
// size, tier, date), sortable by column, with a select-all box and a box per section. A
// click on a row puts it on the cleanup list or takes it off, with Shift ranges within a
// section and Ctrl toggles. Rows preview in the shared preview window.
//
// The junk lies in the home folder, so only a scan whose tree holds it has any to show; for
// other scans the panel says so and offers to scan the source that holds the home folder. Rows whose node has
// left the tree since the scan (moved to the Trash, say) stay listed, faded, but no longer act and no longer
// count in the totals. Until the look-up of installed applications has answered, the panel says it is looking
// rather than that nothing was found.
class SystemJunkView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        // The placeholder's button: scans the source that holds the home folder.
        std::function<void()> onScanHomeSource;
        FileRowActions::NodeAction onDrillInto;
        FileRowActions rowActions;
    };

    // The models and stores must outlive the view.
    SystemJunkView(SystemJunkViewModel* viewModel, CleanupListStore* cleanupListStore,
                   SettingsStore* settingsStore, Callbacks callbacks, QWidget* parent = nullptr);
    ~SystemJunkView() override;

    // False (a scan whose tree does not hold the home folder) shows only the placeholder.
    void setHoldsHomeFolder(bool value);
    bool holdsHomeFolder() const { return holdsHomeFolder_; }
    // The placeholder's button title, after the source it scans ("Scan Home Disk for Junk");
    // empty leaves the button out, as does a missing onScanHomeSource.
    void setScanButtonTitle(const QString& title);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    friend class SystemJunkViewInspector;
    class Delegate;

    void refresh();
    void refreshHeader();
    void chooseSortColumn(JunkSortKey key);
    void handleClick(const QModelIndex& index, QPoint position, ClickModifiers modifiers);
    void toggleRowCheckbox(const QModelIndex& index);
    void showRowMenu(const QPoint& position);
    void toggleLegend();
    bool isLive(const FileNode& node) const;
    std::vector<FileNodePtr> liveNodesOf(const SystemJunkViewModel::CategoryGroup& group) const;
    void resetViewState();

    SystemJunkViewModel* viewModel_;
    CleanupListStore* cleanupListStore_;
    SettingsStore* settingsStore_;
    Callbacks callbacks_;
    bool holdsHomeFolder_ = false;
    QPushButton* scanButton_ = nullptr;
    QStackedWidget* pages_;
    QWidget* placeholder_;
    QWidget* emptyState_;
    QWidget* classifyingState_;
    QWidget* list_;
    QLabel* summary_;
    QToolButton* legendButton_;
    QPointer<QWidget> legend_;
    CleanupGroupCheckbox* selectAll_;
    std::vector<SortHeaderButton*> sortButtons_;
    JunkTreeModel* treeModel_;
    QTreeView* tree_;
    Delegate* delegate_;
    std::vector<FileNodePtr> liveNodes_; // every live row, in the model's order, for select-all
    std::optional<int64_t> lastClickedJunkNodeID_;
    QPointer<ItemInfoView> infoSheet_;
};

} // namespace qv

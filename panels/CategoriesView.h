#pragma once

#include "items/CleanupRules.h"
#include "items/FileRowActions.h"
#include "items/Symbols.h"
#include "panels/CategoriesViewModel.h"
#include "panels/FileCategory.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <set>

class QLabel;
class QModelIndex;
class QStackedWidget;
class QTreeView;

namespace qv {

class CategoriesTreeModel;
class CleanupListStore;
class DistributionBar;
class ItemInfoView;
class SettingsStore;

// How a category is shown: its name, its symbol and its colour.
QString displayName(FileCategory category);
Symbol symbolName(FileCategory category);
QColor color(FileCategory category);

// The "Categories" panel: a stacked bar of the categories' shares and the categorised total,
// over a list of the categories, largest first, each with its symbol, file count, share and
// size; expanded, a category lists its largest files with their checkboxes and the common
// row menu. A click on a file selects it in the main window. Expanded categories stay
// expanded across refreshes while the panel stays shown.
//
// The selection is two-way: set by the host, edited by the user (a top file's row).
class CategoriesView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        // Offered as the drill-in item of a top file's context menu.
        FileRowActions::NodeAction onActivate;
        FileRowActions rowActions;
    };

    // The models and stores must outlive the view.
    CategoriesView(CategoriesViewModel* viewModel, CleanupListStore* cleanupListStore,
                   SettingsStore* settingsStore, Callbacks callbacks, QWidget* parent = nullptr);
    ~CategoriesView() override;

    void setSelectedNodeID(std::optional<int64_t> id);
    std::optional<int64_t> selectedNodeID() const { return selectedNodeID_; }

Q_SIGNALS:
    void selectedNodeIDEdited(std::optional<int64_t> id);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    friend class CategoriesViewInspector;
    class Delegate;

    void refresh();
    void restoreExpanded();
    void handleClick(const QModelIndex& index, QPoint position, ClickModifiers modifiers);
    void selectNode(int64_t id);
    void showRowMenu(const QPoint& position);

    CategoriesViewModel* viewModel_;
    CleanupListStore* cleanupListStore_;
    SettingsStore* settingsStore_;
    Callbacks callbacks_;
    QStackedWidget* pages_;
    QWidget* emptyState_;
    QWidget* updatingState_;
    QLabel* updating_;
    QWidget* content_;
    DistributionBar* bar_;
    QLabel* total_;
    CategoriesTreeModel* treeModel_;
    QTreeView* tree_;
    Delegate* delegate_;
    std::set<FileCategory> expandedCategories_;
    std::optional<int64_t> selectedNodeID_;
    QPointer<ItemInfoView> infoSheet_;
    bool restoring_ = false;
    // Whether the category under the last press was open before the tree handled the press.
    bool pressedWasExpanded_ = false;
};

} // namespace qv

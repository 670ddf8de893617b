#pragma once

#include "items/CleanupRules.h"
#include "items/FileRowActions.h"
#include "panels/BiggestFilesViewModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTableView;

namespace qv {

class BiggestFilesTableModel;
class CleanupGroupCheckbox;
class CleanupListStore;
class ItemInfoView;
class SettingsStore;

// The "Biggest Files" panel: a strip with a select-all checkbox over a table of the largest
// files of the scan (checkbox, name, path below the root, kind, logical and allocated size,
// cloud badge). A click on a name puts the file on the cleanup list or takes it off, with
// Shift ranges and Ctrl toggles; a double click reveals it in the map.
//
// The selection is two-way: set by the host, edited by the user. It is kept across a
// refresh while its entry is still listed.
class BiggestFilesView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        // The table's primary action (double click) on an entry.
        std::function<void(const BiggestFilesViewModel::Entry&)> onActivate;
        FileRowActions rowActions;
    };

    // The models and stores must outlive the view.
    BiggestFilesView(BiggestFilesViewModel* viewModel, CleanupListStore* cleanupListStore,
                     SettingsStore* settingsStore, Callbacks callbacks, QWidget* parent = nullptr);
    ~BiggestFilesView() override;

    void setSelectedEntryID(std::optional<int64_t> id);
    std::optional<int64_t> selectedEntryID() const { return selectedEntryID_; }

Q_SIGNALS:
    void selectedEntryIDEdited(std::optional<int64_t> id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class BiggestFilesViewInspector;

    void toggleCleanup(int row, ClickModifiers modifiers);
    void showRowMenu(const QPoint& position);
    void showInfo(const FileNodePtr& node);
    void activate(int row);
    void applySelection();
    // Copies the model's entries into entryNodes_ and tells the select-all box.
    void takeEntryNodes();
    void fitColumnsToWidth();
    std::span<const FileNodePtr> entryNodes() const { return entryNodes_; }

    BiggestFilesViewModel* viewModel_;
    CleanupListStore* cleanupListStore_;
    SettingsStore* settingsStore_;
    Callbacks callbacks_;
    BiggestFilesTableModel* tableModel_;
    QTableView* table_;
    CleanupGroupCheckbox* selectAll_;
    QLabel* updating_;
    std::vector<FileNodePtr> entryNodes_;
    std::optional<int64_t> selectedEntryID_;
    std::optional<int64_t> lastClickedEntryID_;
    QPointer<ItemInfoView> infoSheet_;
    bool applyingSelection_ = false;
};

} // namespace qv

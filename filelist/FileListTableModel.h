#pragma once

#include "model/core/FileNode.h"
#include "model/core/NodeIdMap.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class CleanupListStore;
class FileListViewModel;
class SettingsStore;

// The folder list's rows as a Qt table: a thin adapter over FileListViewModel's displayRows.
// When a rebuild only reorders the same nodes the rows are moved (a layout change that keeps
// the selection and the current row on their nodes); otherwise the model is reset.
//
// The table's delegate reads nodes through nodeAt() and paints them itself, so painting a
// row costs no data() call; data() serves tool tips, accessibility and tests.
class FileListTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        checkboxColumn,
        nameColumn,
        kindColumn,
        modifiedColumn,
        sizeColumn,
        cloudColumn,
        kColumnCount
    };

    // The models must outlive the adapter.
    FileListTableModel(FileListViewModel* viewModel, CleanupListStore* cleanupListStore,
                       SettingsStore* settingsStore, QObject* parent = nullptr);
    ~FileListTableModel() override;

    const std::vector<FileNodePtr>& rows() const { return *rows_; }
    const FileNodePtr& nodeAt(int row) const;
    // The row of a node id. A table of thousands of rows keeps an index from ids to rows,
    // made at the first look after a change of the rows: hovering a name looks up two rows,
    // and searching a million rows for each would cost a frame.
    std::optional<int> rowOf(int64_t id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The column a sort key is shown in, and back; none for the two unsortable columns.
    static std::optional<int> sortKeyColumn(int key);

Q_SIGNALS:
    // After the rows were replaced by a reset (not after a move of the same rows).
    void rowsReset();

private:
    friend class FileListInspector;
    friend class FileListBenchInspector;

    void reconcile();

    FileListViewModel* viewModel_;
    CleanupListStore* cleanupListStore_;
    SettingsStore* settingsStore_;
    // The view model's published rows, shared rather than copied.
    std::shared_ptr<const std::vector<FileNodePtr>> rows_;
    mutable NodeIdMap rowIndex_;
    mutable bool isRowIndexCurrent_ = false;
    mutable uint64_t dataCalls_ = 0;
};

} // namespace qv

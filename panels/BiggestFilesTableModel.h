#pragma once

#include "panels/BiggestFilesViewModel.h"

#include <QAbstractTableModel>

#include <optional>

namespace qv {

// The Biggest Files entries as the panel's seven columns. Texts, tool tips and colours come
// from here; the checkbox, the name's icon and the cloud badge are drawn by the view. A
// refresh of the entries resets the model.
class BiggestFilesTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { checkbox, name, path, kind, logicalSize, allocatedSize, cloud };
    static constexpr int kColumnCount = 7;
    // The entry's node (a FileNodePtr) under this role, its id under idRole.
    static constexpr int nodeRole = Qt::UserRole + 1;
    static constexpr int idRole = Qt::UserRole + 2;

    explicit BiggestFilesTableModel(BiggestFilesViewModel* viewModel, QObject* parent = nullptr);
    ~BiggestFilesTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The row of the entry with this id.
    std::optional<int> rowOf(int64_t id) const;
    const BiggestFilesViewModel::Entry* entryAt(int row) const;

private:
    BiggestFilesViewModel* viewModel_;
};

} // namespace qv

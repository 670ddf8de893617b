/*
 * Presents the view model's entries to a Qt table without keeping a copy: counts, cells and
 * lookups read viewModel_->entries() afresh. Rows are plain positions in that list, so a row
 * number or entry pointer is good only until the next entriesChanged, which resets the whole
 * model. entryAt() goes from a row to its entry with a bounds check, and rowOf() goes from a
 * lasting id back to the row it has now.
 */
#include "panels/BiggestFilesTableModel.h"

#include "items/PlainTextLabels.h"
#include "items/RowPresentation.h"
#include "items/RowStyle.h"

#include <QGuiApplication>
#include <QPalette>

namespace qv {

BiggestFilesTableModel::BiggestFilesTableModel(BiggestFilesViewModel* viewModel, QObject* parent)
    : QAbstractTableModel(parent), viewModel_(viewModel) {
    connect(viewModel_, &BiggestFilesViewModel::entriesChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

BiggestFilesTableModel::~BiggestFilesTableModel() = default;

int BiggestFilesTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(viewModel_->entries().size());
}

int BiggestFilesTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

// An invalid QModelIndex has row -1 and gives null here, so callers may pass index.row()
// unchecked. The pointer leads into the view model's list; copy the entry to keep it past a
// refresh.
const BiggestFilesViewModel::Entry* BiggestFilesTableModel::entryAt(int row) const {
    const auto& entries = viewModel_->entries();
    return row >= 0 && size_t(row) < entries.size() ? &entries[size_t(row)] : nullptr;
}

std::optional<int> BiggestFilesTableModel::rowOf(int64_t id) const {
    const auto& entries = viewModel_->entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id == id)
            return int(i);
    return std::nullopt;
}

QVariant BiggestFilesTableModel::data(const QModelIndex& index, int role) const {
    const BiggestFilesViewModel::Entry* entry = entryAt(index.row());
    if (!entry)
        return {};
    const FileNode& node = *entry->node;
    // Both custom roles are answered before the column is looked at, so they work from an index in
    // whichever column.
    if (role == nodeRole)
        return QVariant::fromValue(entry->node);
    if (role == idRole)
        return QVariant::fromValue(qint64(entry->id));
    switch (Column(index.column())) {
    case Column::name:
        if (role == Qt::DisplayRole)
            return displayName(node);
        if (role == Qt::DecorationRole)
            return icon(node);
        if (role == Qt::ToolTipRole)
            return displayPath(node);
        break;
    case Column::path:
        // The path names just the folders between the root and the file: root/a/b/file shows a/b,
        // while a file directly in the root has an empty path, shown as a dash.
        if (role == Qt::DisplayRole)
            return entry->relativePath.empty() ? QStringLiteral("\u2014")
                                               : isolatedPath(displayText(entry->relativePath));
        if (role == Qt::ToolTipRole)
            return displayText(entry->relativePath);
        if (role == Qt::ForegroundRole)
            return secondaryTextColor(QGuiApplication::palette());
        break;
    case Column::kind:
        if (role == Qt::DisplayRole)
            return kindLabelText(node);
        if (role == Qt::ForegroundRole)
            return secondaryTextColor(QGuiApplication::palette());
        break;
    case Column::logicalSize:
        // Unlike the allocated size below, this is the number the refresh copied into the entry.
        if (role == Qt::DisplayRole)
            return byteCountText(entry->logicalSize);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        break;
    case Column::allocatedSize:
        // Read from the node each time: an eviction since the refresh shows at once.
        if (role == Qt::DisplayRole)
            return allocatedSizeText(node);
        if (role == Qt::ToolTipRole) {
            // No explanation and an empty one both end in no tool tip.
            if (std::optional<QString> explanation = sharedStorageExplanation(node);
                explanation && !explanation->isEmpty())
                return *explanation;
            return {};
        }
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        break;
    case Column::checkbox:
    case Column::cloud:
        break;
    }
    return {};
}

QVariant BiggestFilesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (Column(section)) {
    case Column::name:
        return tr("Name");
    case Column::path:
        return tr("Path");
    case Column::kind:
        return tr("Kind");
    case Column::logicalSize:
        return tr("Logical Size");
    case Column::allocatedSize:
        return tr("Allocated Size");
    // The checkbox and cloud columns get no title; the base class would number them.
    default:
        return QString();
    }
}

} // namespace qv

#include "filelist/FileListTableModel.h"

#include <QCoreApplication>

#include "filelist/CleanupCheckbox.h"
#include "filelist/CloudBadge.h"
#include "filelist/FileListViewModel.h"
#include "filelist/RowPresentation.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"

#include <algorithm>
#include <unordered_map>

namespace qv {

FileListTableModel::FileListTableModel(FileListViewModel* viewModel, CleanupListStore* cleanupListStore,
                                       SettingsStore* settingsStore, QObject* parent)
    : QAbstractTableModel(parent), viewModel_(viewModel), cleanupListStore_(cleanupListStore),
      settingsStore_(settingsStore), rows_(viewModel->displayRows()) {
    connect(viewModel_, &FileListViewModel::rowsChanged, this, &FileListTableModel::reconcile);
}

FileListTableModel::~FileListTableModel() = default;

const FileNodePtr& FileListTableModel::nodeAt(int row) const {
    return rows_[size_t(row)];
}

std::optional<int> FileListTableModel::rowOf(int64_t id) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i]->id() == id)
            return int(i);
    return std::nullopt;
}

namespace {

bool sameNodes(const std::vector<FileNodePtr>& a, const std::vector<FileNodePtr>& b) {
    if (a.size() != b.size())
        return false;
    std::vector<const FileNode*> left, right;
    left.reserve(a.size());
    right.reserve(b.size());
    for (const FileNodePtr& n : a)
        left.push_back(n.get());
    for (const FileNodePtr& n : b)
        right.push_back(n.get());
    std::sort(left.begin(), left.end());
    std::sort(right.begin(), right.end());
    return left == right;
}

} // namespace

void FileListTableModel::reconcile() {
    const std::vector<FileNodePtr>& next = viewModel_->displayRows();
    if (next == rows_) {
        if (!rows_.empty())
            Q_EMIT dataChanged(index(0, 0), index(int(rows_.size()) - 1, kColumnCount - 1));
        return;
    }
    if (!sameNodes(rows_, next)) {
        beginResetModel();
        rows_ = next;
        endResetModel();
        Q_EMIT rowsReset();
        return;
    }
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::unordered_map<const FileNode*, int> newRow;
    if (!before.isEmpty()) {
        newRow.reserve(next.size());
        for (size_t i = 0; i < next.size(); ++i)
            newRow.emplace(next[i].get(), int(i));
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after << index(newRow.at(rows_[size_t(old.row())].get()), old.column());
    rows_ = next;
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int FileListTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int FileListTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(kColumnCount);
}

QVariant FileListTableModel::data(const QModelIndex& index, int role) const {
    ++dataCalls_;
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const FileNode& node = *rows_[size_t(index.row())];
    switch (index.column()) {
    case checkboxColumn:
        if (role == Qt::ToolTipRole)
            return cleanupCheckboxAppearance(node, *cleanupListStore_, *settingsStore_).toolTip;
        if (role == Qt::CheckStateRole)
            return cleanupListStore_->includedIDs().count(node.id()) ? Qt::Checked : Qt::Unchecked;
        break;
    case nameColumn:
        if (role == Qt::DisplayRole)
            return displayName(node);
        if (role == Qt::DecorationRole)
            return icon(node);
        if (role == Qt::ToolTipRole)
            return node.isRestricted()
                       ? QCoreApplication::translate("FileListView", "Permission denied during scan")
                       : plainToolTip(displayPath(node));
        break;
    case kindColumn:
        if (role == Qt::DisplayRole)
            return QString::fromStdString(node.kindLabel());
        break;
    case modifiedColumn:
        if (role == Qt::DisplayRole)
            return modificationDateText(node);
        break;
    case sizeColumn:
        if (role == Qt::DisplayRole)
            return takesNoSpaceOfItsOwn(node) ? QCoreApplication::translate("FileListView", "shared")
                                              : byteCountText(node.allocatedSize());
        if (role == Qt::ToolTipRole) {
            if (auto explanation = sharedStorageExplanation(node))
                return *explanation;
        }
        break;
    case cloudColumn:
        if (role == Qt::ToolTipRole) {
            if (auto badge = cloudBadgeAppearance(node.cloudStatus()))
                return badge->toolTip;
        }
        break;
    }
    return {};
}

QVariant FileListTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case nameColumn:
            return QCoreApplication::translate("FileListView", "Name");
        case kindColumn:
            return QCoreApplication::translate("FileListView", "Kind");
        case modifiedColumn:
            return QCoreApplication::translate("FileListView", "Modified");
        case sizeColumn:
            return QCoreApplication::translate("FileListView", "Size");
        default:
            return QString();
        }
    }
    // A first click on a column sorts it forward (ascending).
    if (role == Qt::InitialSortOrderRole)
        return int(Qt::AscendingOrder);
    return {};
}

std::optional<int> FileListTableModel::sortKeyColumn(int key) {
    switch (FileListSortKey(key)) {
    case FileListSortKey::name:
        return nameColumn;
    case FileListSortKey::kindLabel:
        return kindColumn;
    case FileListSortKey::modificationSortKey:
        return modifiedColumn;
    case FileListSortKey::allocatedSize:
        return sizeColumn;
    }
    return std::nullopt;
}

} // namespace qv

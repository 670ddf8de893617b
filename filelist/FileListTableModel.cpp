/*
 * Publishes the view model's row vector to Qt views and keeps it in step with each rebuild. A
 * rowsChanged signal runs reconcile, which takes the new vector and picks the mildest notice that
 * fits: changed data, a changed layout or a reset. Row lookups, node access and data() read that
 * one shared vector, so a row number is good only until the next rebuild. The index from ids to
 * rows is derived from the vector, marked stale on a rebuild and filled again when a lookup needs
 * it.
 */
#include "filelist/FileListTableModel.h"

#include <QCoreApplication>

#include "filelist/FileListViewModel.h"
#include "items/CleanupCheckbox.h"
#include "items/CloudBadge.h"
#include "items/RowPresentation.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"
#include "model/core/NodePrefetch.h"

#include <algorithm>
#include <unordered_map>

namespace qv {

FileListTableModel::FileListTableModel(FileListViewModel* viewModel, CleanupListStore* cleanupListStore,
                                       SettingsStore* settingsStore, QObject* parent)
    : QAbstractTableModel(parent), viewModel_(viewModel), cleanupListStore_(cleanupListStore),
      settingsStore_(settingsStore), rows_(viewModel->sharedDisplayRows()) {
    connect(viewModel_, &FileListViewModel::rowsChanged, this, &FileListTableModel::reconcile);
}

FileListTableModel::~FileListTableModel() = default;

// The row is not checked: it must be at least 0 and below rowCount(). The reference points into
// the current vector, so copy the pointer to keep the node across a rebuild.
const FileNodePtr& FileListTableModel::nodeAt(int row) const {
    return (*rows_)[size_t(row)];
}

std::optional<int> FileListTableModel::rowOf(int64_t id) const {
    constexpr size_t kIndexedFrom = 4096;
    const std::vector<FileNodePtr>& rows = *rows_;
    // With 4095 rows the scan below answers and the index stays untouched; from 4096 rows on the
    // index answers.
    if (rows.size() < kIndexedFrom) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->id() == id)
                return int(i);
        return std::nullopt;
    }
    // This const method writes the mutable index, so two threads must not call it at once.
    if (!isRowIndexCurrent_) {
        rowIndex_.clear();
        // The first row of an id counts, as a search from the top would find it.
        for (size_t i = 0; i < rows.size(); ++i) {
            prefetchNodeAhead(rows, i);
            rowIndex_.insert(rows[i]->id(), uint32_t(i));
        }
        isRowIndexCurrent_ = true;
    }
    if (const std::optional<uint32_t> row = rowIndex_.find(id))
        return int(*row);
    return std::nullopt;
}

namespace {

// A mix of a row's node address, so that a sum and an exclusive-or over a list tell whether two
// lists hold the same nodes (in any order) without sorting either or touching a node.
uint64_t mixed(const FileNode* node) {
    uint64_t x = reinterpret_cast<uintptr_t>(node);
    // Addresses of nodes are much alike, and their lowest bits are equal through alignment. The
    // shifts bring high bits down and the multiplications carry low bits up, so that near
    // addresses give very different values.
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    return x ^ (x >> 33);
}

// False is certain, true is only a strong hint that the caller has to back up. The exclusive-or
// alone would lose a node that occurs twice, as equal values cancel out; the sum still counts
// both.
bool likelySameNodes(const std::vector<FileNodePtr>& a, const std::vector<FileNodePtr>& b) {
    if (a.size() != b.size())
        return false;
    uint64_t sumA = 0, xorA = 0, sumB = 0, xorB = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const uint64_t x = mixed(a[i].get()), y = mixed(b[i].get());
        sumA += x;
        xorA ^= x * 0x9e3779b97f4a7c15ULL;
        sumB += y;
        xorB ^= y * 0x9e3779b97f4a7c15ULL;
    }
    return sumA == sumB && xorA == xorB;
}

} // namespace

void FileListTableModel::reconcile() {
    std::shared_ptr<const std::vector<FileNodePtr>> next = viewModel_->sharedDisplayRows();
    isRowIndexCurrent_ = false;
    // This compares node pointers, not contents: the same nodes stand in the same order, but what
    // they show may have changed, so the views only read the cells again. Selection and scroll
    // position stay.
    if (*next == *rows_) {
        rows_ = std::move(next);
        // Without rows the last index would be row -1, and there is no cell to report.
        if (!rows_->empty())
            Q_EMIT dataChanged(index(0, 0), index(int(rows_->size()) - 1, kColumnCount - 1));
        return;
    }
    // The same nodes in another order keep the selection and the current row on their nodes.
    // The few rows that persistent indexes point at are looked up in the new order one by one:
    // a map of a million rows would cost more than the rest of the change. A node not found
    // (the lists only looked alike) makes it a reset.
    std::optional<QModelIndexList> after;
    const QModelIndexList before = persistentIndexList();
    if (likelySameNodes(*rows_, *next)) {
        // An engaged but empty list means a move with no index to carry over; a disengaged one
        // means a reset. For rows A, B, C becoming C, A, B, an index on row 1 is looked up as B
        // and gets row 2.
        after.emplace();
        after->reserve(before.size());
        std::unordered_map<int, int> moved;
        for (const QModelIndex& old : before) {
            // Several indexes may lie on one row, one for each column; the map makes the search
            // run once per row. -1 stands for a node not found.
            auto [it, isNew] = moved.try_emplace(old.row(), -1);
            if (isNew) {
                const FileNode* node = (*rows_)[size_t(old.row())].get();
                const auto found = std::find_if(next->begin(), next->end(),
                                                [node](const FileNodePtr& n) { return n.get() == node; });
                if (found != next->end())
                    it->second = int(found - next->begin());
            }
            if (it->second < 0) {
                after.reset();
                break;
            }
            // The new indexes must stay in the order of the old ones, since they are paired by
            // position. index() still checks against the old rows here, which works because both
            // lists have the same size.
            after->push_back(index(it->second, old.column()));
        }
    }
    if (!after) {
        beginResetModel();
        rows_ = std::move(next);
        endResetModel();
        // Sent after the reset has ended, so receivers already find the new rows.
        Q_EMIT rowsReset();
        return;
    }
    // The order is fixed by Qt: announce the change while the old rows are in place, swap, move
    // the persistent indexes, then report. Views that hold such indexes would otherwise point at
    // other nodes.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    rows_ = std::move(next);
    changePersistentIndexList(before, *after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// A table has no child rows, so a valid parent has none; the same holds for columns.
int FileListTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_->size());
}

int FileListTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(kColumnCount);
}

QVariant FileListTableModel::data(const QModelIndex& index, int role) const {
    ++dataCalls_;
    if (!index.isValid() || index.row() >= int(rows_->size()))
        return {};
    const FileNode& node = *(*rows_)[size_t(index.row())];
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
            return kindLabelText(node);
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

// A number that matches no key passes through the switch and gives none. Without a default label,
// compilers can warn when a new key is not handled here.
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

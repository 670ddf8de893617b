/*
 * Presents the view model's summaries as rows by position alone, keeping no copy of them. An index
 * carries its row and an internal id that names the owning category, from which summaryOf() finds
 * the data and kindOf() tells a file from the footer by comparing the row with the number of top
 * files. Positions can mean something else after a publish, so summariesChanged resets the model,
 * and indexes must not be kept across it.
 */
#include "panels/CategoriesTreeModel.h"

#include "items/RowPresentation.h"

#include <QLocale>

namespace qv {

namespace {

// A row's internal id: 0 for a category row, the category's row + 1 for the rows under it.
constexpr quintptr kTopLevel = 0;

} // namespace

CategoriesTreeModel::CategoriesTreeModel(CategoriesViewModel* viewModel, QObject* parent)
    : QAbstractItemModel(parent), viewModel_(viewModel) {
    connect(viewModel_, &CategoriesViewModel::summariesChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

CategoriesTreeModel::~CategoriesTreeModel() = default;

std::optional<QString> CategoriesTreeModel::footerText(const CategoriesViewModel::Summary& summary) {
    const int64_t listed = int64_t(summary.topFiles.size());
    if (summary.fileCount <= listed)
        return std::nullopt;
    return tr("\u2026and %1 more \u2014 largest %2 shown")
        .arg(QString::number(summary.fileCount - listed), QString::number(listed));
}

// Only a count of exactly 1 takes the singular; 0 uses the plural form.
QString CategoriesTreeModel::fileCountText(int64_t count) {
    return (count == 1 ? tr("%1 file") : tr("%1 files")).arg(QLocale().toString(qlonglong(count)));
}

QModelIndex CategoriesTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return size_t(row) < viewModel_->summaries().size() ? createIndex(row, 0, kTopLevel) : QModelIndex();
    // File and footer rows have no children, so the tree ends at the second level; rowCount()
    // includes the footer in the range.
    if (parent.internalId() != kTopLevel || row >= rowCount(parent))
        return {};
    // Children of category row 2 get id 3, from which parent() rebuilds row 2; the + 1 keeps the
    // first category's children apart from kTopLevel.
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex CategoriesTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kTopLevel)
        return {};
    return createIndex(int(child.internalId() - 1), 0, kTopLevel);
}

int CategoriesTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(viewModel_->summaries().size());
    if (parent.internalId() != kTopLevel)
        return 0;
    const CategoriesViewModel::Summary* summary = summaryOf(parent);
    if (!summary)
        return 0;
    // With 25 of 30 files listed this gives 26 rows, row 25 being the footer.
    return int(summary->topFiles.size()) + (footerText(*summary) ? 1 : 0);
}

int CategoriesTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

const CategoriesViewModel::Summary* CategoriesTreeModel::summaryOf(const QModelIndex& index) const {
    if (!index.isValid())
        return nullptr;
    const size_t row = index.internalId() == kTopLevel ? size_t(index.row()) : size_t(index.internalId() - 1);
    const auto& summaries = viewModel_->summaries();
    // Points into the view model's vector, so it holds only until the next publish.
    return row < summaries.size() ? &summaries[row] : nullptr;
}

CategoriesTreeModel::RowKind CategoriesTreeModel::kindOf(const QModelIndex& index) const {
    // An invalid index counts as a category too.
    if (!index.isValid() || index.internalId() == kTopLevel)
        return RowKind::category;
    const CategoriesViewModel::Summary* summary = summaryOf(index);
    return summary && size_t(index.row()) < summary->topFiles.size() ? RowKind::file : RowKind::footer;
}

FileNodePtr CategoriesTreeModel::fileAt(const QModelIndex& index) const {
    if (kindOf(index) != RowKind::file)
        return {};
    // RowKind::file already proves that the summary exists and the row is in range.
    return summaryOf(index)->topFiles[size_t(index.row())];
}

// A category without files has no summary and so gives an invalid index.
QModelIndex CategoriesTreeModel::indexOf(FileCategory category) const {
    const auto& summaries = viewModel_->summaries();
    for (size_t i = 0; i < summaries.size(); ++i)
        if (summaries[i].category == category)
            return index(int(i), 0);
    return {};
}

QVariant CategoriesTreeModel::data(const QModelIndex& index, int role) const {
    const CategoriesViewModel::Summary* summary = summaryOf(index);
    if (!summary)
        return {};
    switch (kindOf(index)) {
    case RowKind::category:
        // The raw value, not the translated name; the view's delegate paints its own text.
        if (role == Qt::DisplayRole)
            return QString::fromLatin1(rawValue(summary->category));
        break;
    case RowKind::file:
        if (role == Qt::DisplayRole)
            return displayName(*fileAt(index));
        if (role == Qt::ToolTipRole)
            return displayPath(*fileAt(index));
        break;
    case RowKind::footer:
        if (role == Qt::DisplayRole)
            return footerText(*summary).value_or(QString());
        break;
    }
    return {};
}

} // namespace qv

#pragma once

#include "panels/CategoriesViewModel.h"

#include <QAbstractItemModel>

#include <optional>

namespace qv {

// The Categories summaries as a two-level tree: one row per category, largest first, and
// under it the category's largest files and, when it holds more, a footer row saying how
// many are not listed. The rows are drawn by the view; this model says what each row is.
class CategoriesTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum class RowKind { category, file, footer };

    explicit CategoriesTreeModel(CategoriesViewModel* viewModel, QObject* parent = nullptr);
    ~CategoriesTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    RowKind kindOf(const QModelIndex& index) const;
    // The summary a row belongs to (its own for a category row).
    const CategoriesViewModel::Summary* summaryOf(const QModelIndex& index) const;
    // The file of a file row.
    FileNodePtr fileAt(const QModelIndex& index) const;
    // The row of a category.
    QModelIndex indexOf(FileCategory category) const;

    // "…and 5 more — largest 25 shown" for a summary with files beyond its top files.
    static std::optional<QString> footerText(const CategoriesViewModel::Summary& summary);
    // "1,234 files" in the user's locale; plural for one file too.
    static QString fileCountText(int64_t count);

private:
    CategoriesViewModel* viewModel_;
};

} // namespace qv

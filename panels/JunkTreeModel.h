#pragma once

#include "panels/JunkSort.h"
#include "panels/SystemJunkViewModel.h"

#include <QAbstractItemModel>

#include <optional>
#include <vector>

namespace qv {

// The System Junk groups as a two-level tree: one section row per category, in the model's
// order, and under it the section's items in the panel's sort order. The rows are drawn by
// the view; this model says what each row is.
class JunkTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit JunkTreeModel(SystemJunkViewModel* viewModel, QObject* parent = nullptr);
    ~JunkTreeModel() override;

    void setSortOrder(JunkSortOrder order);
    JunkSortOrder sortOrder() const { return order_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    bool isSection(const QModelIndex& index) const { return index.isValid() && !index.parent().isValid(); }
    const SystemJunkViewModel::CategoryGroup* groupOf(const QModelIndex& index) const;
    // The item of an item row.
    const JunkItem* itemAt(const QModelIndex& index) const;
    QModelIndex indexOfNode(int64_t id) const;

    // "1 item", "2 items": every item counts, hidden ones too.
    static QString itemCountText(size_t count);
    // The section's title.
    static QString categoryLabel(JunkCategory category);

private:
    void rebuild();

    SystemJunkViewModel* viewModel_;
    JunkSortOrder order_;
    // Per section, the positions of its items in display order.
    std::vector<std::vector<size_t>> sorted_;
};

} // namespace qv

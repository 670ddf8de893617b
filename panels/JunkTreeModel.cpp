/*
 * Presents the view model's groups as a Qt item model without copying any item. The items stay in
 * the view model, and the model keeps one list of sorted positions for each section, which
 * rebuild() recomputes after a change of the groups or of the sort order. An index carries its
 * section in its internal id, so parent() and itemAt() work by arithmetic alone. Lookups go from
 * an index to its group and then through the sorted positions to the item, so the positions are
 * only meaningful for the groups they were computed from.
 */
#include "panels/JunkTreeModel.h"

#include <QCoreApplication>

#include "items/RowPresentation.h"

namespace qv {

namespace {

// Internal id of a section row. An item row holds its section's row plus one, so the two kinds
// never collide: item 5 of section 2 has id 3, and parent() turns 3 back into row 2.
constexpr quintptr kSection = 0;

} // namespace

JunkTreeModel::JunkTreeModel(SystemJunkViewModel* viewModel, QObject* parent)
    : QAbstractItemModel(parent), viewModel_(viewModel) {
    connect(viewModel_, &SystemJunkViewModel::groupsChanged, this, &JunkTreeModel::rebuild);
    // Groups that the view model already holds send no signal, so they are taken over here.
    rebuild();
}

JunkTreeModel::~JunkTreeModel() = default;

void JunkTreeModel::setSortOrder(JunkSortOrder order) {
    // A reset makes views drop their selection and expanded rows, so an unchanged order must not
    // cause one.
    if (order == order_)
        return;
    order_ = order;
    rebuild();
}

void JunkTreeModel::rebuild() {
    // The positions change only between the begin and end calls, as Qt requires; indexes obtained
    // earlier are invalid afterwards.
    beginResetModel();
    sorted_.clear();
    for (const auto& group : viewModel_->groups())
        sorted_.push_back(sortedJunkItemOrder(group.items, order_));
    endResetModel();
}

QString JunkTreeModel::itemCountText(size_t count) {
    // Zero takes the second form, "0 items".
    return count == 1 ? tr("%1 item").arg(count) : tr("%1 items").arg(count);
}

QString JunkTreeModel::categoryLabel(JunkCategory category) {
    switch (category) {
    case JunkCategory::appLogs:
        // The context is spelled out because tr() would look the text up under this class's own
        // name.
        return QCoreApplication::translate("SystemJunkView", "App Logs");
    case JunkCategory::diagnosticReports:
        return QCoreApplication::translate("SystemJunkView", "Diagnostic Reports");
    case JunkCategory::savedAppState:
        return QCoreApplication::translate("SystemJunkView", "Saved App State");
    case JunkCategory::appCaches:
        return QCoreApplication::translate("SystemJunkView", "App Caches");
    case JunkCategory::xcodeDerivedData:
        return QCoreApplication::translate("SystemJunkView", "Xcode DerivedData");
    case JunkCategory::xcodeDeviceSupport:
        return QCoreApplication::translate("SystemJunkView", "Xcode Device Support");
    case JunkCategory::coreSimulatorCaches:
        return QCoreApplication::translate("SystemJunkView", "CoreSimulator Caches");
    case JunkCategory::orphanedAppSupport:
        return QCoreApplication::translate("SystemJunkView", "Orphaned App Support");
    }
    return {};
}

QModelIndex JunkTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return size_t(row) < sorted_.size() ? createIndex(row, 0, kSection) : QModelIndex();
    // Items have no children, so a parent that is itself an item yields no index.
    if (parent.internalId() != kSection || size_t(parent.row()) >= sorted_.size() ||
        size_t(row) >= sorted_[size_t(parent.row())].size())
        return {};
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex JunkTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kSection)
        return {};
    return createIndex(int(child.internalId() - 1), 0, kSection);
}

int JunkTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(sorted_.size());
    if (parent.internalId() != kSection || size_t(parent.row()) >= sorted_.size())
        return 0;
    return int(sorted_[size_t(parent.row())].size());
}

int JunkTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

const SystemJunkViewModel::CategoryGroup* JunkTreeModel::groupOf(const QModelIndex& index) const {
    if (!index.isValid())
        return nullptr;
    const size_t section =
        index.internalId() == kSection ? size_t(index.row()) : size_t(index.internalId() - 1);
    const auto& groups = viewModel_->groups();
    // Checked against both lists, since the view model's groups can already differ from the
    // sections of the last rebuild.
    return section < groups.size() && section < sorted_.size() ? &groups[section] : nullptr;
}

const JunkItem* JunkTreeModel::itemAt(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == kSection)
        return nullptr;
    const SystemJunkViewModel::CategoryGroup* group = groupOf(index);
    if (!group)
        return nullptr;
    const auto& positions = sorted_[size_t(index.internalId() - 1)];
    if (size_t(index.row()) >= positions.size())
        return nullptr;
    return &group->items[positions[size_t(index.row())]];
}

// A linear search through the sections in display order; the result is invalid when no item has
// this id.
QModelIndex JunkTreeModel::indexOfNode(int64_t id) const {
    for (int section = 0; section < rowCount(); ++section) {
        const QModelIndex parent = index(section, 0);
        for (int row = 0; row < rowCount(parent); ++row) {
            const QModelIndex child = index(row, 0, parent);
            if (itemAt(child)->node->id() == id)
                return child;
        }
    }
    return {};
}

QVariant JunkTreeModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (isSection(index)) {
        const auto* group = groupOf(index);
        return group ? categoryLabel(group->category) : QVariant();
    }
    const JunkItem* item = itemAt(index);
    return item ? displayName(*item->node) : QVariant();
}

} // namespace qv

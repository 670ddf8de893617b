/*
 * Builds the folder list from a bar with a checkbox for all rows, the table and two summary rows,
 * and turns the table's events into selection, click rules and callbacks to the host. Changes of
 * folder or settings go through refreshModel to the view model, whose rowsChanged signal then
 * brings the totals and the selection in line. Selection, highlight and anchor are held as node
 * ids because rows move on a rebuild; a remembered row number is just a shortcut. User actions
 * emit the Edited signals, while the host's setters do not, which keeps the two from answering
 * each other.
 */
#include "filelist/FileListView.h"

#include "filelist/FileListDelegate.h"
#include "filelist/FileListTable.h"
#include "filelist/FileListTableModel.h"
#include "filelist/FileListViewModel.h"
#include "filelist/SummaryRow.h"
#include "items/CleanupCheckbox.h"
#include "items/Divider.h"
#include "items/FileRowContextMenu.h"
#include "items/ItemInfoView.h"
#include "items/RowPresentation.h"
#include "items/RowStyle.h"
#include "items/Symbols.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace qv {

namespace {

// The sum in bytes, 0 for an empty list. The nodes must not be null.
int64_t totalAllocated(const std::vector<FileNodePtr>& nodes) {
    int64_t total = 0;
    for (const FileNodePtr& node : nodes)
        total += node->allocatedSize();
    return total;
}

std::optional<int> columnOf(FileListSortKey key) {
    return FileListTableModel::sortKeyColumn(int(key));
}

// The inverse of columnOf, found by trying the keys so that the mapping stands in one place.
// Column 4 gives allocatedSize; columns 0 and 5 match no key and give none. A new sort key must be
// added to this list too, or clicks on its column are taken as unsortable.
std::optional<FileListSortKey> keyOf(int column) {
    for (FileListSortKey key : {FileListSortKey::name, FileListSortKey::kindLabel,
                                FileListSortKey::modificationSortKey, FileListSortKey::allocatedSize})
        if (columnOf(key) == column)
            return key;
    return std::nullopt;
}

} // namespace

FileListView::FileListView(FileListViewModel* viewModel, CleanupListStore* cleanupListStore,
                           SettingsStore* settingsStore, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), cleanupListStore_(cleanupListStore),
      settingsStore_(settingsStore), callbacks_(std::move(callbacks)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(24);
    bar->setBackgroundRole(QPalette::Window);
    bar->setAutoFillBackground(true);
    auto* barLayout = new QHBoxLayout(bar);
    // The box stands over the rows' checkboxes.
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    // The box asks for the rows through this function instead of holding a list. The span does not
    // own them, so it is good only until the view model replaces its rows.
    allRowsCheckbox_ = new CleanupGroupCheckbox(
        cleanupListStore_, settingsStore_,
        [this]() -> std::span<const FileNodePtr> { return viewModel_->displayRows(); }, bar);
    // The rows change only with a rebuild, which tells the box.
    allRowsCheckbox_->keepRowsUntilNodesChanged();
    allRowsCheckbox_->setFixedSize(kCheckboxColumnWidth, 24);
    barLayout->addWidget(allRowsCheckbox_);
    barLayout->addStretch(1);
    layout->addWidget(bar);
    layout->addWidget(new Divider(this));

    // Created before this view connects to rowsChanged below. Qt calls slots in the order of
    // connection, so the table model has taken the new rows by the time FileListView::rowsChanged
    // reads them.
    tableModel_ = new FileListTableModel(viewModel_, cleanupListStore_, settingsStore_, this);
    table_ = new FileListTable(this);
    table_->setModel(tableModel_);
    // The delegate asks for the highlighted id when it needs it, so a change of the highlight
    // needs no more than a repaint of the rows concerned.
    delegate_ = new FileListDelegate(
        tableModel_, cleanupListStore_, settingsStore_, [this] { return highlightedNodeID_; }, this);
    table_->setItemDelegate(delegate_);
    QHeaderView* header = table_->horizontalHeader();
    // Indexed by the Column enum, so the order must match it and a new column needs its width
    // here.
    const int widths[] = {kCheckboxColumnWidth, kNameColumnMinimumWidth, kKindColumnWidth,
                          kModifiedColumnWidth, kSizeColumnWidth,        kCloudColumnWidth};
    for (int column = 0; column < FileListTableModel::kColumnCount; ++column) {
        header->setSectionResizeMode(column, column == FileListTableModel::nameColumn ? QHeaderView::Stretch
                                                                                      : QHeaderView::Fixed);
        header->resizeSection(column, widths[column]);
    }
    table_->setMinimumWidth(kCheckboxColumnWidth + kNameColumnMinimumWidth + kKindColumnWidth +
                            kModifiedColumnWidth + kSizeColumnWidth + kCloudColumnWidth);
    layout->addWidget(table_, 1);

    // The divider lives in the same block as the two summary rows, so hiding the block leaves no
    // stray line under the table.
    summaryBlock_ = new QWidget(this);
    auto* summaryLayout = new QVBoxLayout(summaryBlock_);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryLayout->setSpacing(0);
    summaryLayout->addWidget(new Divider(summaryBlock_));
    smallerRow_ =
        new SummaryRow(Symbol::ellipsisCircle, QCoreApplication::translate("FileListView", "Smaller objects"),
                       summaryBlock_);
    summaryLayout->addWidget(smallerRow_);
    hiddenRow_ = new SummaryRow(Symbol::eyeSlash, QCoreApplication::translate("FileListView", "Hidden items"),
                                summaryBlock_);
    summaryLayout->addWidget(hiddenRow_);
    layout->addWidget(summaryBlock_);

    connect(viewModel_, &FileListViewModel::rowsChanged, this, &FileListView::rowsChanged);
    connect(viewModel_, &FileListViewModel::sortOrderChanged, this, &FileListView::applySortIndicator);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &FileListView::sortIndicatorChanged);
    connect(table_, &FileListTable::rowPressed, this, &FileListView::rowChosen);
    connect(table_, &FileListTable::keyboardMovedTo, this, &FileListView::rowChosen);
    // The checkbox works on its own row: neither the selection nor the anchor for later clicks is
    // touched here.
    connect(table_, &FileListTable::checkboxClicked, this, [this](int row) {
        toggleCleanupMembership(tableModel_->nodeAt(row), *cleanupListStore_, *settingsStore_);
    });
    connect(table_, &FileListTable::rowDoubleClicked, this, &FileListView::openRow);
    connect(table_, &FileListTable::goBackRequested, this, [this] {
        if (callbacks_.onGoBack)
            callbacks_.onGoBack();
    });
    connect(table_, &FileListTable::drillInRequested, this, &FileListView::drillIntoSelection);
    connect(table_, &FileListTable::nameHoverChanged, this, &FileListView::nameHoverChanged);
    connect(table_, &FileListTable::contextMenuRequestedForRow, this, &FileListView::showRowMenu);
    // These two changes alter how rows look, not which rows there are, so painting again is
    // enough.
    auto repaintTable = [this] { table_->viewport()->update(); };
    connect(cleanupListStore_, &CleanupListStore::includedIDsChanged, this, repaintTable);
    connect(settingsStore_, &SettingsStore::allowDeletingHiddenFilesChanged, this, repaintTable);
    // The next three settings are arguments of the view model's update and can regroup or reorder
    // rows, so they need a rebuild.
    connect(settingsStore_, &SettingsStore::smallerObjectsThresholdPercentChanged, this,
            &FileListView::refreshModel);
    connect(settingsStore_, &SettingsStore::groupHiddenItemsChanged, this, &FileListView::refreshModel);
    connect(settingsStore_, &SettingsStore::sortFoldersToTopChanged, this, &FileListView::refreshModel);

    // The signal reports later changes only, so the present sort order is shown by hand. The first
    // rebuild comes last, as rowsChanged uses the widgets and connections made above.
    applySortIndicator();
    refreshModel();
}

// The sheet goes first, while the members of this view still exist, rather than during the
// teardown of the base class.
FileListView::~FileListView() {
    if (infoSheet_)
        delete infoSheet_.data();
}

void FileListView::setFocusedNode(const FileNodePtr& node) {
    if (node == focusedNode_)
        return;
    // A null node maps to none, which differs from any real id, so going from no folder to a
    // folder counts as a change.
    const auto id = [](const FileNodePtr& n) { return n ? std::optional<int64_t>(n->id()) : std::nullopt; };
    const bool idChanged = id(node) != id(focusedNode_);
    focusedNode_ = node;
    // The anchor belongs to the old folder's rows. A new node object with the same id keeps it, so
    // a range can still be extended after the folder was replaced by a fresh copy; the rows are
    // rebuilt either way.
    if (idChanged)
        lastClickedNodeID_.reset();
    refreshModel();
}

// Folder and settings are passed together on each call, so any change can simply call this. The
// result arrives through rowsChanged.
void FileListView::refreshModel() {
    viewModel_->update(focusedNode_, settingsStore_->smallerObjectsThresholdPercent(),
                       settingsStore_->groupHiddenItems(), settingsStore_->sortFoldersToTop());
}

void FileListView::rowsChanged() {
    // The remembered row number may now belong to another node. The anchor's id stays, and its row
    // is looked up when a click needs it.
    anchorRow_.reset();
    allRowsCheckbox_->nodesChanged();
    const auto& smaller = viewModel_->smallerNodes();
    const auto& hidden = viewModel_->hiddenNodes();
    smallerRow_->setContent(smaller.size(), totalAllocated(smaller));
    hiddenRow_->setContent(hidden.size(), totalAllocated(hidden));
    smallerRow_->setVisible(!smaller.empty());
    hiddenRow_->setVisible(!hidden.empty());
    summaryBlock_->setVisible(!smaller.empty() || !hidden.empty());
    // After a reset the selection is put back on its node; a move of the same rows kept it.
    const auto current = table_->selectionModel()->selectedRows();
    // Rows are compared by id, as a rebuild may bring new node objects. When nothing is selected,
    // or the selected node has no row, this is false and selectRowSilently clears the table's
    // selection.
    const bool isOnSelectedNode = current.size() == 1 && selectedNodeID_ &&
                                  tableModel_->nodeAt(current.front().row())->id() == *selectedNodeID_;
    if (!isOnSelectedNode)
        selectRowSilently();
}

// Puts the table's selection on the row of selectedNodeID_ without running the click rules:
// a rebuild or the host's setter is no click.
void FileListView::selectRowSilently() {
    QItemSelectionModel* selection = table_->selectionModel();
    const auto row = selectedNodeID_ ? tableModel_->rowOf(*selectedNodeID_) : std::nullopt;
    if (row) {
        // One cell is enough: the Rows flag widens the selection to the whole row.
        const QModelIndex index = tableModel_->index(*row, FileListTableModel::nameColumn);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        // The node has no row, for instance because it is among the smaller or hidden ones.
        // selectedNodeID_ is kept, so a later rebuild that shows the node selects it again.
        // NoUpdate clears the current index without a further change to the selection.
        selection->clearSelection();
        selection->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
}

void FileListView::setSelectedNodeID(std::optional<int64_t> id) {
    // A host that hands back the id it got from selectedNodeIDEdited ends here. Otherwise a
    // Shift-click would be followed by a plain click on the same row.
    if (id == selectedNodeID_)
        return;
    selectedNodeID_ = id;
    selectRowSilently();
    // A selection made elsewhere (the map, another list) is a plain click on that row: it
    // moves the anchor when the row is shown.
    if (id) {
        if (const auto row = tableModel_->rowOf(*id)) {
            table_->scrollTo(tableModel_->index(*row, FileListTableModel::nameColumn));
            handleRowClick(tableModel_->nodeAt(*row), {}, *row);
        }
    }
}

void FileListView::userSelected(const FileNodePtr& node) {
    if (selectedNodeID_ == node->id())
        return;
    // Stored before the signal, so that a host calling setSelectedNodeID from its slot finds the
    // id already set.
    selectedNodeID_ = node->id();
    Q_EMIT selectedNodeIDEdited(selectedNodeID_);
}

void FileListView::rowChosen(int row, ClickModifiers modifiers) {
    // A copy of the pointer, not a reference: the signal sent by userSelected may lead to a
    // rebuild that replaces the vector. The row is then just a hint, which handleRowClick checks
    // against the id.
    const FileNodePtr node = tableModel_->nodeAt(row);
    userSelected(node);
    handleRowClick(node, modifiers, row);
}

// Runs the click rules for a node and keeps the anchor they return. `row` may be none when the
// caller does not know it; the anchor's row is then left unknown too.
void FileListView::handleRowClick(const FileNodePtr& node, ClickModifiers modifiers, std::optional<int> row) {
    // The rows of the clicked node and of the anchor are known as a rule; only a row that is
    // not is looked up.
    const auto findRow = [&](int64_t id) -> std::optional<size_t> {
        // A known row counts only if it still exists and holds the wanted id. With a click on row
        // 7 and the anchor on row 3 both are answered here; a stale row fails the check and goes
        // on to rowOf.
        for (const std::optional<int>& known : {row, anchorRow_})
            if (known && *known < tableModel_->rowCount() && tableModel_->nodeAt(*known)->id() == id)
                return size_t(*known);
        if (const auto found = tableModel_->rowOf(id))
            return size_t(*found);
        return std::nullopt;
    };
    const std::optional<int64_t> anchor =
        applyRowClick(node, tableModel_->rows(), lastClickedNodeID_, modifiers, *cleanupListStore_,
                      *settingsStore_, PlainClick::movesAnchor, findRow);
    // An unchanged anchor keeps its remembered row. A new anchor on the clicked node takes the
    // clicked row; for any other node the row is forgotten and looked up later.
    if (anchor != lastClickedNodeID_)
        anchorRow_ = anchor == node->id() ? row : std::nullopt;
    lastClickedNodeID_ = anchor;
}

// A double click on a file does nothing, as does one on a folder when the host gave no handler.
void FileListView::openRow(int row) {
    const FileNodePtr& node = tableModel_->nodeAt(row);
    if (node->isDirectory() && callbacks_.onDrillInto)
        callbacks_.onDrillInto(node);
}

void FileListView::drillIntoSelection() {
    if (!selectedNodeID_ || !focusedNode_)
        return;
    // Searches the folder's direct children, not the table's rows, so a selected folder that is
    // grouped under the summary rows can be opened too. A selected node deeper in the tree is not
    // found and nothing happens.
    for (const FileNodePtr& child : focusedNode_->children()) {
        if (child->id() != *selectedNodeID_)
            continue;
        if (child->isDirectory() && callbacks_.onDrillInto)
            callbacks_.onDrillInto(child);
        return;
    }
}

void FileListView::nameHoverChanged(std::optional<int> row) {
    const std::optional<int64_t> id =
        row ? std::optional<int64_t>(tableModel_->nodeAt(*row)->id()) : std::nullopt;
    const std::optional<int64_t> left = hoveredNodeID_;
    // Updated before the signals below, so a slot that they call already sees the new hover state.
    hoveredNodeID_ = id;
    // Leaving a name clears the highlight only while it still names that row: the map may
    // have moved it on meanwhile.
    if (left && highlightedNodeID_ == left) {
        highlightedNodeID_.reset();
        Q_EMIT highlightedNodeIDEdited(std::nullopt);
    }
    // Moving from A to B first reports none and then B. If the map has already highlighted B,
    // nothing is reported.
    if (id && highlightedNodeID_ != id) {
        highlightedNodeID_ = id;
        Q_EMIT highlightedNodeIDEdited(id);
    }
    repaintRowsOf(left, id);
}

// Called by the host, so no signal is sent back. Both the row that loses the highlight and the one
// that gains it are painted again.
void FileListView::setHighlightedNodeID(std::optional<int64_t> id) {
    if (id == highlightedNodeID_)
        return;
    const std::optional<int64_t> previous = highlightedNodeID_;
    highlightedNodeID_ = id;
    repaintRowsOf(previous, id);
}

void FileListView::repaintRowsOf(std::optional<int64_t> a, std::optional<int64_t> b) {
    for (const auto& id : {a, b}) {
        if (!id)
            continue;
        // Ids without a row are skipped. Only the name cell is painted again, which keeps moving
        // the pointer along the names cheap.
        if (const auto row = tableModel_->rowOf(*id))
            table_->viewport()->update(
                table_->visualRect(tableModel_->index(*row, FileListTableModel::nameColumn)));
    }
}

// Read when a row menu is filled, so a change applies from the next menu on.
void FileListView::setRevealer(FileRevealer* revealer) {
    revealer_ = revealer;
}

void FileListView::fillRowMenu(QMenu& menu, int row) {
    // The menu's actions run later, when the row may hold another node. They keep this node
    // instead of the row number.
    const FileNodePtr node = tableModel_->nodeAt(row);
    // Drilling into a folder is always offered here, even when the host has no handler; the
    // menu leaves the item out for an empty action.
    const FileRowActions::NodeAction drillInto = [action = callbacks_.onDrillInto](const FileNodePtr& n) {
        if (action)
            action(n);
    };
    QPointer<FileListView> self(this);
    FileRowContextMenu::forRow(
        node,
        [self, node] {
            if (!self)
                return;
            // Preview selects the row, which the main window's preview then shows.
            self->userSelected(node);
            // userSelected stores and reports the id but does not move the table's selection; this
            // does. The click below then has no known row, so its row is looked up if the rules
            // need it.
            self->selectRowSilently();
            self->handleRowClick(node, {});
        },
        [self, node] {
            if (self)
                self->openInfoSheet(node);
        },
        drillInto, callbacks_.rowActions, cleanupListStore_, settingsStore_, revealer_)
        .fill(menu);
}

void FileListView::showRowMenu(int row, const QPoint& globalPosition) {
    // The row is used only while filling. exec waits until the menu closes, and a rebuild in that
    // time does not change which node the actions are for.
    QMenu menu(this);
    fillRowMenu(menu, row);
    menu.exec(globalPosition);
}

void FileListView::openInfoSheet(const FileNodePtr& node) {
    // At most one sheet is open: asking for another node's info replaces the old sheet at once.
    if (infoSheet_)
        delete infoSheet_.data();
    QPointer<FileListView> self(this);
    infoSheet_ = new ItemInfoView(
        node,
        [self] {
            if (!self || !self->infoSheet_)
                return;
            // The sheet asks to be closed from its own code, so it is hidden now and deleted once
            // control is back in the event loop. Deleting it here would destroy an object that is
            // still running.
            self->infoSheet_->hide();
            self->infoSheet_->deleteLater();
        },
        this);
    infoSheet_->show();
}

void FileListView::applySortIndicator() {
    QHeaderView* header = table_->horizontalHeader();
    // Setting the indicator makes the header emit sortIndicatorChanged, which would be taken for a
    // click: it would set the sort order again and scroll to the top.
    const QSignalBlocker blocker(header);
    const auto& order = viewModel_->sortOrder();
    if (order.empty()) {
        // Section -1 shows no indicator. Otherwise only the leading key is shown, not the ones
        // that break its ties.
        header->setSortIndicator(-1, Qt::AscendingOrder);
    } else if (const auto column = columnOf(order.front().key)) {
        header->setSortIndicator(*column, order.front().isReverse ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    header->viewport()->update();
}

void FileListView::sortIndicatorChanged(int column, Qt::SortOrder order) {
    const auto key = keyOf(column);
    if (!key) {
        // The checkbox and cloud columns do not sort: put the indicator back.
        applySortIndicator();
        return;
    }
    // The clicked column leads; the others keep breaking its ties in the order they had.
    std::vector<FileListSortComparator> next{{*key, order == Qt::DescendingOrder}};
    // The clicked key is left out so that it occurs once. From name, size a click on kind gives
    // kind, name, size; a click on size then gives size, kind, name.
    for (const FileListSortComparator& c : viewModel_->sortOrder())
        if (c.key != *key)
            next.push_back(c);
    viewModel_->setSortOrder(std::move(next));
    // The rows the user was looking at are elsewhere now; a new order is read from its start.
    table_->scrollToTop();
}

} // namespace qv

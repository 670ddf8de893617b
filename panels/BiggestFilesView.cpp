/*
 * Builds the panel and keeps three things in step: the view model's entries, the table showing
 * them and the host's selection. Entries reach the table through tableModel_, and their nodes are
 * copied into entryNodes_ for the select-all box and for range clicks. selectedEntryID_ is the
 * record of the selection: user changes are stored there and signalled, host changes are stored
 * and pushed to the table by applySelection(). Selection and click anchor are held as ids, because
 * a refresh may move an entry to another row.
 */
#include "panels/BiggestFilesView.h"

#include "items/CleanupCheckbox.h"
#include "items/Divider.h"
#include "items/FileRowContextMenu.h"
#include "items/ItemInfoView.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"
#include "panels/BiggestFilesTableModel.h"
#include "panels/CleanupClickRules.h"
#include "panels/ClickReportingView.h"
#include "panels/ColumnFitting.h"
#include "panels/PanelRowDelegate.h"
#include "panels/PanelWidgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include <array>

namespace qv {

namespace {

using Column = BiggestFilesTableModel::Column;

// Checkbox, name, path, kind, logical size, allocated size, cloud badge, in column order.
constexpr std::array<ColumnWidthRule, BiggestFilesTableModel::kColumnCount> kColumnRules{{
    {22, 22, true},
    {160, 220, false},
    {140, 220, false},
    {60, 80, false},
    {90, 110, false},
    {90, 110, false},
    {28, 28, true},
}};

} // namespace

BiggestFilesView::BiggestFilesView(BiggestFilesViewModel* viewModel, CleanupListStore* cleanupListStore,
                                   SettingsStore* settingsStore, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), cleanupListStore_(cleanupListStore),
      settingsStore_(settingsStore), callbacks_(std::move(callbacks)) {
    auto* layout = makeFlushColumn(this);

    // The strip: the select-all box and nothing else, straight above the rows' boxes (the
    // table has no inset of its own).
    auto* strip = new HeaderStrip(this);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    selectAll_ = new CleanupGroupCheckbox(
        cleanupListStore_, settingsStore_, [this] { return entryNodes(); }, strip);
    // The entries change only with a refresh, which tells the box.
    selectAll_->keepRowsUntilNodesChanged();
    // The same 22 as the fixed first width in kColumnRules; the two must change together or the
    // boxes no longer line up.
    selectAll_->setFixedWidth(22);
    stripLayout->addWidget(selectAll_);
    stripLayout->addStretch(1);
    updating_ = makeUpdatingLabel(strip);
    stripLayout->addWidget(updating_);
    stripLayout->addSpacing(8);
    layout->addWidget(strip);
    layout->addWidget(new Divider(this));

    tableModel_ = new BiggestFilesTableModel(viewModel_, this);
    auto* table = new ClickReportingView<QTableView>(this);
    table_ = table;
    // Has to come before the header and selection set-up below: the per-column resize modes need
    // the model's sections to exist, and setModel() is what installs the selection model that is
    // connected to further down.
    table_->setModel(tableModel_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSortingEnabled(false);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideMiddle);
    table_->setIconSize(QSize(16, 16));
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(22);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setMouseTracking(true);
    QHeaderView* header = table_->horizontalHeader();
    header->setHighlightSections(false);
    header->setMinimumSectionSize(22);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    // Set after the mode for the whole header, which would otherwise overwrite these two
    // exceptions.
    header->setSectionResizeMode(Column::checkbox, QHeaderView::Fixed);
    header->setSectionResizeMode(Column::cloud, QHeaderView::Fixed);
    // A stretching name column would be all that gives way in a narrow pane, down to a
    // few letters; the columns are fitted to the width together instead.
    fitColumnsToWidth();
    table_->viewport()->installEventFilter(this);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    PanelRowDelegate::Host host{
        .cellKind =
            [](const QModelIndex& index) {
                switch (index.column()) {
                case Column::checkbox:
                    return PanelRowDelegate::Cell::checkbox;
                case Column::cloud:
                    return PanelRowDelegate::Cell::cloud;
                case Column::name:
                    return PanelRowDelegate::Cell::name;
                default:
                    return PanelRowDelegate::Cell::text;
                }
            },
        .nodeAt =
            [this](const QModelIndex& index) {
                const auto* entry = tableModel_->entryAt(index.row());
                return entry ? entry->node : FileNodePtr();
            },
    };
    // The view does not take ownership of its delegate, so table_ is passed as the parent that
    // deletes it.
    table_->setItemDelegate(new PanelRowDelegate(std::move(host), cleanupListStore_, settingsStore_, table_));
    layout->addWidget(table_, 1);

    // A click on a checkbox toggles that row alone and leaves the range anchor where it was. A
    // click on a name takes the modifiers into account and moves the anchor through
    // toggleCleanup().
    table->onClick = [this](const QModelIndex& index, QPoint, ClickModifiers modifiers) {
        if (index.column() == Column::checkbox) {
            if (const auto* entry = tableModel_->entryAt(index.row()))
                toggleCleanupMembership(entry->node, *cleanupListStore_, *settingsStore_);
        } else if (index.column() == Column::name) {
            toggleCleanup(index.row(), modifiers);
        }
    };
    table->onSpace = [this](const QModelIndex& index) {
        if (const auto* entry = tableModel_->entryAt(index.row()))
            toggleCleanupMembership(entry->node, *cleanupListStore_, *settingsStore_);
    };
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() != Column::checkbox)
            activate(index.row());
    });
    connect(table_, &QTableView::customContextMenuRequested, this, &BiggestFilesView::showRowMenu);
    // A model reset clears the current row without sending this signal, so selectedEntryID_
    // survives a refresh and applySelection() can restore the row.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (applyingSelection_)
                    return;
                const auto* entry = tableModel_->entryAt(current.row());
                const std::optional<int64_t> id = entry ? std::optional<int64_t>(entry->id) : std::nullopt;
                if (id == selectedEntryID_)
                    return;
                // Stored before the signal goes out, so a host that answers with
                // setSelectedEntryID(id) finds the same id in place and sets off no second signal.
                selectedEntryID_ = id;
                Q_EMIT selectedEntryIDEdited(id);
            });

    // Neither change touches the entries, so a repaint is enough and the selection stays as it is.
    const auto repaintRows = [this] { table_->viewport()->update(); };
    connect(cleanupListStore_, &CleanupListStore::includedIDsChanged, this, repaintRows);
    connect(settingsStore_, &SettingsStore::allowDeletingHiddenFilesChanged, this, repaintRows);
    // Qt runs slots in the order they were connected. The table model connected in its
    // constructor, so it has already been reset when this runs and rowOf() matches what the table
    // shows.
    connect(viewModel_, &BiggestFilesViewModel::entriesChanged, this, [this] {
        takeEntryNodes();
        // A reset clears the table's selection; the host's stays, and shows again while its
        // entry is listed.
        applySelection();
    });
    connect(viewModel_, &BiggestFilesViewModel::updatingChanged, this,
            [this] { updating_->setVisible(viewModel_->isUpdating()); });
    // The connections above report later changes only; the state and entries already there are
    // fetched once by hand.
    updating_->setVisible(viewModel_->isUpdating());
    takeEntryNodes();
}

BiggestFilesView::~BiggestFilesView() = default;

// Refills the vector in place, which makes spans handed out earlier by entryNodes() stale. The box
// is told last, when the new list is complete.
void BiggestFilesView::takeEntryNodes() {
    entryNodes_.clear();
    for (const auto& entry : viewModel_->entries())
        entryNodes_.push_back(entry.node);
    selectAll_->nodesChanged();
}

// Sends no signal, as the host already knows. An id that is not listed is kept too, and its row is
// selected once a refresh lists it.
void BiggestFilesView::setSelectedEntryID(std::optional<int64_t> id) {
    selectedEntryID_ = id;
    applySelection();
}

void BiggestFilesView::applySelection() {
    applyingSelection_ = true;
    const std::optional<int> row = selectedEntryID_ ? tableModel_->rowOf(*selectedEntryID_) : std::nullopt;
    if (row) {
        const QModelIndex index = tableModel_->index(*row, Column::name);
        table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
    } else {
        // This reports a change to an invalid row. Say id 7 is selected and a refresh drops it:
        // without applyingSelection_ the handler would set selectedEntryID_ to nothing, and 7
        // would not be selected again when a later refresh brings it back.
        table_->selectionModel()->clear();
    }
    applyingSelection_ = false;
}

void BiggestFilesView::toggleCleanup(int row, ClickModifiers modifiers) {
    const auto* entry = tableModel_->entryAt(row);
    if (!entry)
        return;
    // The returned id is the anchor handed to the next click.
    lastClickedEntryID_ = applyBiggestFilesClick(entry->node, entryNodes_, lastClickedEntryID_, modifiers,
                                                 *cleanupListStore_, *settingsStore_);
}

void BiggestFilesView::activate(int row) {
    const auto* entry = tableModel_->entryAt(row);
    if (entry && callbacks_.onActivate)
        callbacks_.onActivate(*entry);
}

void BiggestFilesView::showInfo(const FileNodePtr& node) {
    // infoSheet_ is a QPointer, so it reads as null once the sheet has been destroyed.
    infoSheet_ = openItemInfo(node, this, infoSheet_);
}

void BiggestFilesView::showRowMenu(const QPoint& position) {
    const QModelIndex index = table_->indexAt(position);
    const auto* found = tableModel_->entryAt(index.row());
    if (!index.isValid() || !found)
        return;
    // Copied because exec() below runs its own event loop: a refresh while the menu is open
    // replaces the list and leaves `found` dangling. The actions therefore capture copies and the
    // id, never the pointer or the row.
    const BiggestFilesViewModel::Entry entry = *found;
    const FileNodePtr node = entry.node;
    FileRowContextMenu menu = FileRowContextMenu::forRow(
        node,
        [this, id = entry.id] {
            // The host's preview pane shows the selected row.
            setSelectedEntryID(id);
            // setSelectedEntryID() is silent, and the selection handler is held off while it runs,
            // so the host has to be told here.
            Q_EMIT selectedEntryIDEdited(id);
        },
        [this, node] { showInfo(node); },
        [this, entry](const FileNodePtr&) {
            if (callbacks_.onActivate)
                callbacks_.onActivate(entry);
        },
        callbacks_.rowActions, cleanupListStore_, settingsStore_);
    QMenu qmenu(this);
    menu.fill(qmenu);
    qmenu.exec(table_->viewport()->mapToGlobal(position));
}

// Watches the viewport rather than the table, since the viewport also changes width when the
// vertical scroll bar comes or goes. The event is passed on, so the table still handles it.
bool BiggestFilesView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::Resize)
        fitColumnsToWidth();
    return QWidget::eventFilter(watched, event);
}

// Overwrites widths the user has dragged, so those last until the viewport is next resized.
void BiggestFilesView::fitColumnsToWidth() {
    const std::vector<int> widths = fitColumns(kColumnRules, table_->viewport()->width(), Column::name);
    QHeaderView* header = table_->horizontalHeader();
    for (size_t column = 0; column < widths.size(); ++column)
        header->resizeSection(int(column), widths[column]);
}

// Shown anew after another panel took its place, Shift ranges start without an anchor.
void BiggestFilesView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, such as minimizing the window, and keeps
    // the anchor.
    if (!event->spontaneous())
        lastClickedEntryID_.reset();
}

} // namespace qv

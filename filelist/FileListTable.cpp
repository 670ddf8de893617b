#include "filelist/FileListTable.h"

#include "filelist/FileListTableModel.h"
#include "platform/qt/DesktopKeys.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace qv {

FileListTable::FileListTable(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setAlternatingRowColors(true);
    // Without tracking, move events would arrive only while a button is held, and hovering a name
    // would go unnoticed.
    setMouseTracking(true);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // Every row is as tall as the others, so the table never asks a row for its size.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Header sections are held to this minimum, so it must not exceed the narrowest column, the
    // 22-pixel checkbox column set up by FileListView.
    horizontalHeader()->setMinimumSectionSize(22);
}

FileListTable::~FileListTable() = default;

// QTableView asks this how a press should change the selection. Presses on a valid cell get the
// same answer whatever the modifiers; keyboard moves, calls without an event and presses on empty
// space keep the standard behaviour.
QItemSelectionModel::SelectionFlags FileListTable::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const {
    if (event &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
        index.isValid())
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return QTableView::selectionCommand(index, event);
}

void FileListTable::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Going from one column to another within row 3 is no move. An invalid previous index has row
    // -1, so the first move onto row 0 does count.
    if (keyModifiers_ && current.isValid() && current.row() != previous.row())
        Q_EMIT keyboardMovedTo(current.row(), *keyModifiers_);
}

void FileListTable::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton) {
        // The menu acts on the row under the pointer; the selection stays where it is.
        event->accept();
        return;
    }
    if (index.isValid() && index.column() == FileListTableModel::checkboxColumn) {
        // The press only arms the checkbox. Skipping the base class here is what keeps the
        // selection and the current row unchanged.
        pressedCheckboxRow_ = index.row();
        event->accept();
        return;
    }
    pressedCheckboxRow_.reset();
    // The base call comes before the signal, so receivers of rowPressed find the row already
    // selected.
    QTableView::mousePressEvent(event);
    if (index.isValid())
        Q_EMIT rowPressed(index.row(), clickModifiersOf(event->modifiers()));
}

// Toggles a checkbox if the left button goes up in the cell where it went down: pressed on row 3
// and released on row 4, nothing is emitted. The release is swallowed either way, because
// QTableView did not see the press.
void FileListTable::mouseReleaseEvent(QMouseEvent* event) {
    if (pressedCheckboxRow_) {
        const QModelIndex index = indexAt(event->position().toPoint());
        const int row = *pressedCheckboxRow_;
        pressedCheckboxRow_.reset();
        if (event->button() == Qt::LeftButton && index.isValid() && index.row() == row &&
            index.column() == FileListTableModel::checkboxColumn)
            Q_EMIT checkboxClicked(row);
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

// Qt delivers press, release, double click, release, so rowPressed has already been emitted for
// the row when this runs. The base handler is skipped, and with it QTableView's own doubleClicked
// and activated signals.
void FileListTable::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        event->accept();
        return;
    }
    if (index.column() == FileListTableModel::checkboxColumn) {
        // The second click of a quick double click on a checkbox toggles it again.
        pressedCheckboxRow_ = index.row();
        event->accept();
        return;
    }
    // The first press of the double click was the click; the second only opens the row.
    Q_EMIT rowDoubleClicked(index.row());
    event->accept();
}

void FileListTable::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    setHoveredRow(index.isValid() && index.column() == FileListTableModel::nameColumn
                      ? std::optional<int>(index.row())
                      : std::nullopt);
    // Dragging with the button down must not walk the selection along the rows: each
    // selection change is a click for the cleanup rules.
    if (event->buttons() == Qt::NoButton)
        QTableView::mouseMoveEvent(event);
}

bool FileListTable::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave)
        setHoveredRow(std::nullopt);
    return QTableView::viewportEvent(event);
}

// Mouse moves arrive many times within one cell; comparing with the stored row reduces them to one
// signal per change.
void FileListTable::setHoveredRow(std::optional<int> row) {
    if (row == hoveredRow_)
        return;
    hoveredRow_ = row;
    Q_EMIT nameHoverChanged(row);
}

namespace {

// The keys that walk the current row. Only these carry their modifiers as a click would:
// Shift with an arrow extends the range, while Shift with a letter is a capital for the
// type-ahead search and must tick nothing.
bool isNavigationKey(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

void FileListTable::keyPressEvent(QKeyEvent* event) {
    if (isContextMenuKey(*event)) {
        const QModelIndex current = currentIndex();
        if (current.isValid())
            Q_EMIT contextMenuRequestedForRow(current.row(),
                                              viewport()->mapToGlobal(visualRect(current).center()));
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (const QModelIndex current = currentIndex(); current.isValid())
            Q_EMIT checkboxClicked(current.row());
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        Q_EMIT goBackRequested();
        event->accept();
        return;
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT drillInRequested();
        event->accept();
        return;
    default:
        break;
    }
    keyModifiers_ = isNavigationKey(event->key()) ? clickModifiersOf(event->modifiers()) : ClickModifiers{};
    QTableView::keyPressEvent(event);
    keyModifiers_.reset();
}

void FileListTable::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        Q_EMIT contextMenuRequestedForRow(index.row(), event->globalPos());
    event->accept();
}

} // namespace qv

/*
 * Lets tests read the inner parts of a folder list view and drive its table with mouse input.
 * Reads go straight to the data members of the view and its table model, so renaming one of those
 * breaks this class. Input is aimed at the table's viewport, at points computed from the row and
 * column of a cell.
 */
#pragma once

// Test access to the folder list's inner widgets.

#include "filelist/FileListTable.h"
#include "filelist/FileListTableModel.h"
#include "filelist/FileListView.h"
#include "filelist/SummaryRow.h"
#include "items/ItemInfoView.h"

#include <QMenu>
#include <QMouseEvent>
#include <QTest>

namespace qv {

class FileListInspector {
public:
    // Keeps a reference only, so the view has to outlive the inspector.
    explicit FileListInspector(FileListView& view) : view_(view) {}

    FileListTable* table() const { return view_.table_; }
    FileListTableModel* tableModel() const { return view_.tableModel_; }
    CleanupGroupCheckbox* allRowsCheckbox() const { return view_.allRowsCheckbox_; }
    std::optional<int64_t> anchor() const { return view_.lastClickedNodeID_; }
    ItemInfoView* infoSheet() const { return view_.infoSheet_; }
    uint64_t dataCalls() const { return view_.tableModel_->dataCalls_; }
    void resetDataCalls() { view_.tableModel_->dataCalls_ = 0; }
    void fillRowMenu(QMenu& menu, int row) { view_.fillRowMenu(menu, row); }
    // Asks for explicit hiding instead of visibility, since a widget is not visible either while
    // its window is not shown.
    bool summaryShown() const { return !view_.summaryBlock_->isHidden(); }
    QString summaryText(bool hidden) const { return (hidden ? view_.hiddenRow_ : view_.smallerRow_)->text(); }
    bool summaryRowShown(bool hidden) const {
        return !(hidden ? view_.hiddenRow_ : view_.smallerRow_)->isHidden();
    }

    // Gives the first row with exactly this name, or -1 when no row has it; children folded into a
    // summary are not among the rows.
    int rowOf(const std::string& name) const {
        const auto& rows = tableModel()->rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->name() == name)
                return int(i);
        return -1;
    }
    // The point is in viewport coordinates, as the mouse calls below expect. For a cell scrolled
    // out of sight it lies outside the viewport.
    QPoint cellCenter(int row, int column) const {
        return table()->visualRect(tableModel()->index(row, column)).center();
    }
    void click(int row, Qt::KeyboardModifiers modifiers = {}, int column = FileListTableModel::nameColumn) {
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers, cellCenter(row, column));
    }
    void doubleClick(int row) {
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {},
                           cellCenter(row, FileListTableModel::nameColumn));
    }
    // Delivers the move directly and before returning, without moving the real pointer. No button
    // is set, so it counts as hovering and not as a drag.
    void hover(QPoint position) {
        QMouseEvent move(QEvent::MouseMove, position, table()->viewport()->mapToGlobal(position),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table()->viewport(), &move);
    }
    void leave() {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(table()->viewport(), &leave);
    }

private:
    FileListView& view_;
};

} // namespace qv

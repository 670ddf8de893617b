#pragma once

// What the folder list's benchmark reads inside the list: the table, its model's data()
// count and the header box, and a click on a row as the user makes it. The tests have their
// own inspector; the benchmark builds without them.

#include "filelist/FileListTable.h"
#include "filelist/FileListTableModel.h"
#include "filelist/FileListView.h"
#include "items/CleanupCheckbox.h"

#include <QTest>

#include <cstdint>

namespace qv {

class FileListBenchInspector {
public:
    explicit FileListBenchInspector(FileListView& view) : view_(view) {}

    FileListTable* table() const { return view_.table_; }
    FileListTableModel* tableModel() const { return view_.tableModel_; }
    CleanupGroupCheckbox* allRowsCheckbox() const { return view_.allRowsCheckbox_; }
    uint64_t dataCalls() const { return view_.tableModel_->dataCalls_; }
    void resetDataCalls() { view_.tableModel_->dataCalls_ = 0; }

    void click(int row, Qt::KeyboardModifiers modifiers = {}) {
        const QPoint center =
            table()->visualRect(tableModel()->index(row, FileListTableModel::nameColumn)).center();
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers, center);
    }

private:
    FileListView& view_;
};

} // namespace qv

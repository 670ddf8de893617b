#include "panels/BiggestFilesView.h"

#include "PanelTestTree.h"
#include "items/CleanupCheckbox.h"
#include "items/ItemFixtures.h"
#include "panels/BiggestFilesTableModel.h"
#include "support/EventLoopWait.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {

// What the tests read of the view's insides.
class BiggestFilesViewInspector {
public:
    explicit BiggestFilesViewInspector(BiggestFilesView& view) : view_(view) {}
    QTableView* table() const { return view_.table_; }
    BiggestFilesTableModel* model() const { return view_.tableModel_; }
    CleanupGroupCheckbox* selectAll() const { return view_.selectAll_; }
    std::optional<int64_t> anchor() const { return view_.lastClickedEntryID_; }
    bool showsUpdatingCaption() const { return view_.updating_->isVisible(); }
    // The centre of a cell, in the table viewport's coordinates.
    QPoint cellCentre(int row, int column) const {
        return table()->visualRect(model()->index(row, column)).center();
    }

private:
    BiggestFilesView& view_;
};

namespace {

using test::file;
using test::folder;
using test::scanRoot;
using Column = BiggestFilesTableModel::Column;

struct BiggestFixture {
    BiggestFixture() {
        // Five files, largest first as listed: f0 (50) … f4 (10); f3 is hidden.
        std::vector<FileNodePtr> files;
        // The sizes run 50, 40, 30, 20, 10, so the loop index is also the row. top.bin with its 1
        // byte comes after them, as row 5.
        for (int i = 0; i < 5; ++i)
            files.push_back(file("f" + std::to_string(i), {.size = 50 - 10 * i, .hidden = i == 3}));
        root = scanRoot("/home/tester", {folder("Documents", files), file("top.bin", 1)});
        model.refresh(root, 10);
        view = std::make_unique<BiggestFilesView>(
            &model, &stores.cleanup, stores.settings.get(),
            BiggestFilesView::Callbacks{
                .onActivate = [this](const BiggestFilesViewModel::Entry& e) { activated.push_back(e.id); }});
        view->resize(800, 400);
        view->show();
    }
    int64_t idAt(int row) const { return model.entries()[size_t(row)].id; }
    // Asks the cleanup list and not the view, so a test sees what a click did to the shared state.
    bool isListed(int row) const { return stores.isListed(model.entries()[size_t(row)].node); }
    void click(int row, int column, Qt::KeyboardModifiers keys = {}) {
        BiggestFilesViewInspector inspect(*view);
        // An item view takes its mouse events through the viewport, and cellCentre gives the
        // viewport's coordinates. Sent to the table itself, the point would be off by the header.
        QTest::mouseClick(inspect.table()->viewport(), Qt::LeftButton, keys, inspect.cellCentre(row, column));
    }

    FileNodePtr root;
    BiggestFilesViewModel model;
    test::Stores stores;
    // Declared after the model and the stores it points to, so it is destroyed before them.
    std::unique_ptr<BiggestFilesView> view;
    std::vector<int64_t> activated;
};

TEST(BiggestFilesView, SpaceTogglesTheCurrentRowsBox) {
    BiggestFixture f;
    BiggestFilesViewInspector inspect(*f.view);
    inspect.table()->setFocus();
    inspect.table()->setCurrentIndex(inspect.model()->index(2, Column::name));
    QTest::keyClick(inspect.table(), Qt::Key_Space);
    EXPECT_TRUE(f.isListed(2));
    QTest::keyClick(inspect.table(), Qt::Key_Space);
    EXPECT_FALSE(f.isListed(2));
}

TEST(BiggestFilesView, WhileAWorkerWalksItSaysUpdatingOverTheOldEntriesOfTheSameTree) {
    BiggestFixture f;
    BiggestFilesViewInspector inspect(*f.view);
    EXPECT_FALSE(inspect.showsUpdatingCaption());
    f.model.setForegroundBudget(0);
    f.model.refresh(f.root, 10);
    EXPECT_TRUE(inspect.showsUpdatingCaption());
    EXPECT_EQ(inspect.model()->rowCount(), 6) << "the same tree: its entries stay while the walk runs";
    ASSERT_TRUE(test::waitFor([&] { return !f.model.isUpdating(); }));
    EXPECT_FALSE(inspect.showsUpdatingCaption());
    EXPECT_EQ(inspect.model()->rowCount(), 6);
}

TEST(BiggestFilesView, NameClicksPutFilesOnTheListWithShiftRangesAndCtrlToggles) {
    BiggestFixture f;
    f.click(1, Column::name);
    EXPECT_TRUE(f.isListed(1));
    // The range runs from the anchor in row 1 to row 4, so it covers rows 2, 3 and 4.
    f.click(4, Column::name, Qt::ShiftModifier);
    EXPECT_TRUE(f.isListed(2));
    EXPECT_FALSE(f.isListed(3)) << "a hidden file is skipped by the range";
    EXPECT_TRUE(f.isListed(4));
    // Ctrl takes row 2 off the list again but does not make it the anchor, which below still names
    // row 1.
    f.click(2, Column::name, Qt::ControlModifier);
    EXPECT_FALSE(f.isListed(2));
    EXPECT_EQ(BiggestFilesViewInspector(*f.view).anchor(), f.idAt(1));
    EXPECT_EQ(BiggestFilesViewInspector(*f.view).table()->currentIndex().row(), 2)
        << "the row is selected as by a plain click";
    f.view->hide();
    f.view->show();
    EXPECT_EQ(BiggestFilesViewInspector(*f.view).anchor(), std::nullopt) << "shown anew, no anchor";
}

TEST(BiggestFilesView, OneClickOnARowBoxTogglesOnceAndLeavesTheAnchor) {
    BiggestFixture f;
    // A click handled twice, by the box and by the row, would cancel itself out, so the list is
    // checked after the first click as well as the second.
    f.click(0, Column::checkbox);
    EXPECT_TRUE(f.isListed(0));
    f.click(0, Column::checkbox);
    EXPECT_FALSE(f.isListed(0));
    EXPECT_EQ(BiggestFilesViewInspector(*f.view).anchor(), std::nullopt);
    f.click(3, Column::checkbox);
    EXPECT_FALSE(f.isListed(3)) << "a hidden file's lock cannot be clicked on";
}

TEST(BiggestFilesView, ADoubleClickActivatesTheEntry) {
    BiggestFixture f;
    BiggestFilesViewInspector inspect(*f.view);
    // As the window system delivers one: a click, then the second press as a double click.
    const QPoint at = inspect.cellCentre(2, Column::path);
    QTest::mouseClick(inspect.table()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(inspect.table()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(inspect.table()->viewport(), Qt::LeftButton, {}, at);
    // One ID exactly: if the first click activated the entry too, there would be a second.
    EXPECT_EQ(f.activated, (std::vector<int64_t>{f.idAt(2)}));
}

TEST(BiggestFilesView, SelectAllFillsAMixedBoxAndEmptiesAFullOneLeavingHiddenFilesAlone) {
    BiggestFixture f;
    CleanupGroupCheckbox* box = BiggestFilesViewInspector(*f.view).selectAll();
    // The state is false when no file is listed, true when those that can be listed are, and empty
    // for a mix.
    EXPECT_EQ(box->state(), false);
    // Added past the view, so the box has to follow the cleanup list and not just its own clicks.
    f.stores.cleanup.add(f.model.entries()[0].node);
    EXPECT_EQ(box->state(), std::nullopt) << "mixed";
    box->toggle();
    // Full although f3 is not listed: a hidden file does not hold the box in the mixed state.
    EXPECT_EQ(box->state(), true);
    EXPECT_FALSE(f.isListed(3));
    box->toggle();
    EXPECT_TRUE(f.stores.cleanup.items().empty());
}

TEST(BiggestFilesView, TheSelectionIsReportedAndKeptAcrossARefreshWhileItsEntryIsListed) {
    BiggestFixture f;
    BiggestFilesViewInspector inspect(*f.view);
    QSignalSpy edited(f.view.get(), &BiggestFilesView::selectedEntryIDEdited);
    f.click(2, Column::path);
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).value<std::optional<int64_t>>(), f.idAt(2));

    // The same entries come back in the same order, so the selection stays in row 2. The later
    // refresh with a limit of 2 keeps f0 and f1, which drops the selected f4.
    f.model.refresh(f.root, 10);
    EXPECT_EQ(inspect.table()->currentIndex().row(), 2) << "a reset would have cleared it";
    f.view->setSelectedEntryID(f.idAt(4));
    EXPECT_EQ(inspect.table()->currentIndex().row(), 4);
    f.model.refresh(f.root, 2);
    EXPECT_FALSE(inspect.table()->selectionModel()->hasSelection()) << "its entry is no longer listed";
    EXPECT_EQ(edited.count(), 1) << "the host's own changes are not reported back";
}

TEST(BiggestFilesView, CellsShowThePathBelowTheRootAndExplainSharedStorage) {
    auto shared = file("copy.bin", {.size = 0});
    // The ranking goes by the allocated 0 and not by these 4096 bytes, so the file comes in row 1,
    // below top.bin with 10.
    shared->setLogicalSize(4096);
    shared->setSharesStorage(true);
    auto root = scanRoot("/home/tester", {file("top.bin", 10), shared});
    BiggestFilesViewModel model;
    model.refresh(root, 10);
    BiggestFilesTableModel table(&model);
    EXPECT_EQ(table.data(table.index(0, Column::path), Qt::DisplayRole).toString(), QStringLiteral("\u2014"));
    EXPECT_EQ(table.data(table.index(1, Column::allocatedSize), Qt::DisplayRole).toString(),
              QStringLiteral("no extra space"));
    EXPECT_TRUE(table.data(table.index(1, Column::allocatedSize), Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("stored on disk only once")));
    EXPECT_FALSE(table.data(table.index(0, Column::allocatedSize), Qt::ToolTipRole).isValid());
    EXPECT_EQ(table.data(table.index(0, Column::name), Qt::ToolTipRole).toString(),
              QStringLiteral("/home/tester/top.bin"));
}

TEST(BiggestFilesView, InANarrowPaneTheNameAndPathKeepTheirMinimumWidths) {
    BiggestFixture f;
    QTableView* table = BiggestFilesViewInspector(*f.view).table();
    // About what the lower pane leaves beside the preview in a window of 1400 pixels.
    f.view->resize(620, 300);
    // The widths are read after the pending events have run, as the new size may reach the columns
    // through the queue.
    QCoreApplication::processEvents();
    EXPECT_GE(table->columnWidth(Column::name), 160);
    EXPECT_GE(table->columnWidth(Column::path), 140);
    // Extra room goes to the name: the path stops at 220 while the name grows beyond that.
    f.view->resize(1200, 300);
    QCoreApplication::processEvents();
    EXPECT_GT(table->columnWidth(Column::name), 220) << "a wide pane gives the name the room";
    EXPECT_EQ(table->columnWidth(Column::path), 220);
}

} // namespace
} // namespace qv

/*
 * Drives a FileListView with synthetic clicks, keys, hovers and menu actions, then checks what
 * changed in the cleanup store, in the view's selected id and in the anchor from which Shift
 * ranges start. The fixture joins a small folder, the stores, a list model and the view, and an
 * inspector reaches into the view's table and widgets. Expected nodes are often given as
 * folder->children()[i], where 0 is a, 1 is b, 3 is d and 4 is sub, whatever the current sort
 * order. A plain click moves selection and anchor and ticks nothing, so many tests begin with one
 * to set a known starting point.
 */
#include "FileListTestAccess.h"
#include "items/ItemFixtures.h"

#include "filelist/FileListViewModel.h"
#include "items/CleanupCheckbox.h"
#include "map/QuorvaView.h"
#include "map/QuorvaViewModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace qv {
namespace {

using Names = std::vector<std::string>;

// A folder list over a folder of eight rows (sizes 80..10, so the initial order is a..h),
// "c" hidden, "sub" and "sub2" folders, plus one small hidden child that is folded.
class FileListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = test::makeFolder({
            {.name = "a", .allocatedSize = 8000},
            {.name = "b", .allocatedSize = 7000},
            {.name = ".c", .allocatedSize = 6000, .isHidden = true},
            {.name = "d", .allocatedSize = 5000, .modificationDate = 1700000000},
            {.name = "sub", .allocatedSize = 4000, .isDirectory = true},
            {.name = "f", .allocatedSize = 3000, .isRestricted = true},
            {.name = "g", .allocatedSize = 2000, .sharesStorage = true},
            {.name = "h", .allocatedSize = 1000},
            {.name = ".tiny", .allocatedSize = 1, .isHidden = true},
        });
        // With folders sorted to the top, sub would lead the list. Turning this off keeps it
        // between d and f by size, and the range tests count on that place.
        stores.settings->setSortFoldersToTop(false);
        // Both callbacks only record. Drilling or going back therefore leaves the same folder on
        // show, and a test can go on using its rows afterwards.
        view = std::make_unique<FileListView>(
            &model, &stores.cleanup, stores.settings.get(),
            FileListView::Callbacks{
                .onDrillInto = [this](const FileNodePtr& n) { drilled.emplace_back(n->name()); },
                .onGoBack = [this] { ++wentBack; }});
        view->resize(1100, 500);
        view->show();
        view->setFocusedNode(folder);
        inspector = std::make_unique<FileListInspector>(*view);
    }
    // The row is looked up at the moment of the call, so after a sort or a rebuild it has to be
    // asked for again rather than kept.
    int row(const std::string& name) const { return inspector->rowOf(name); }
    // Returns the ticked names in alphabetical order, so that expectations don't depend on the
    // order in which the store holds them. A leading dot sorts before letters, and sub comes after
    // h.
    Names listed() const {
        Names names;
        for (const FileNodePtr& n : stores.cleanup.items())
            names.emplace_back(n->name());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Members are destroyed in reverse order: the inspector goes before the view it refers to, and
    // the view before the model and the stores whose pointers it was given. Keep this order when
    // adding members.
    test::Stores stores;
    FileNodePtr folder;
    FileListViewModel model;
    std::unique_ptr<FileListView> view;
    std::unique_ptr<FileListInspector> inspector;
    Names drilled;
    int wentBack = 0;
};

TEST_F(FileListViewTest, ShowsRowsSortedBySizeWithTheHiddenSummary) {
    // Of the nine children eight become rows. The hidden .c is large enough to keep its own row,
    // while .tiny is folded, so the hidden summary below counts 1 item and not 2.
    EXPECT_EQ(test::namesOf(inspector->tableModel()->rows()),
              (Names{"a", "b", ".c", "d", "sub", "f", "g", "h"}));
    EXPECT_TRUE(inspector->summaryShown());
    EXPECT_FALSE(inspector->summaryRowShown(false));
    EXPECT_TRUE(inspector->summaryRowShown(true));
    EXPECT_EQ(inspector->summaryText(true), "Hidden items (1 item)");
    QHeaderView* header = inspector->table()->horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), FileListTableModel::sizeColumn);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(header->sectionSize(FileListTableModel::checkboxColumn), 22);
    EXPECT_EQ(header->sectionSize(FileListTableModel::sizeColumn), 120);
    EXPECT_EQ(header->sectionResizeMode(FileListTableModel::nameColumn), QHeaderView::Stretch);

    auto* table = inspector->tableModel();
    // The restricted row f shows the reason in its tooltip in place of the path that an ordinary
    // row such as a shows.
    EXPECT_EQ(table->data(table->index(row("f"), FileListTableModel::nameColumn), Qt::ToolTipRole).toString(),
              "Permission denied during scan");
    EXPECT_EQ(table->data(table->index(row("a"), FileListTableModel::nameColumn), Qt::ToolTipRole).toString(),
              "/fixture/folder/a");
    // The fixture gives h no modification date, and the cell then shows a dash instead of a date.
    EXPECT_EQ(table->data(table->index(row("h"), FileListTableModel::modifiedColumn)).toString(),
              QStringLiteral("\u2014"));
}

TEST_F(FileListViewTest, NoFolderShowsNothingAndAnUncheckedBox) {
    view->setFocusedNode(nullptr);
    EXPECT_EQ(inspector->tableModel()->rowCount(), 0);
    EXPECT_FALSE(inspector->summaryShown());
    // The state has three values: true, false, and nullopt for a partly ticked list. Comparing
    // with false also rules out nullopt.
    EXPECT_EQ(inspector->allRowsCheckbox()->state(), false);
}

TEST_F(FileListViewTest, ClicksFollowTheRulesWithTheModifiersOfEachClick) {
    QSignalSpy selected(view.get(), &FileListView::selectedNodeIDEdited);
    inspector->click(row("b"));
    EXPECT_EQ(view->selectedNodeID(), folder->children()[1]->id());
    EXPECT_EQ(selected.count(), 1);
    // The range follows the rows as displayed: b, .c, d, sub, f. Both ends are included, and .c
    // drops out because hidden items are not eligible by default.
    inspector->click(row("f"), Qt::ShiftModifier);
    EXPECT_EQ(listed(), (Names{"b", "d", "f", "sub"})) << "the hidden row is passed over";
    inspector->click(row("a"), Qt::ShiftModifier);
    EXPECT_EQ(listed(), (Names{"a", "b", "d", "f", "sub"})) << "the anchor stayed on b";
    // Ctrl toggles the one row it hits and keeps the rest of the list, so h joins while g stays
    // off.
    inspector->click(row("h"), Qt::ControlModifier);
    EXPECT_EQ(listed(), (Names{"a", "b", "d", "f", "h", "sub"}));
    inspector->click(row(".c"), Qt::ControlModifier);
    EXPECT_EQ(listed(), (Names{"a", "b", "d", "f", "h", "sub"}));
    // A range from f up to a would have listed the same names, so the anchor is compared by id.
    // This also shows that the Ctrl clicks on h and .c did not move it.
    EXPECT_EQ(inspector->anchor(), folder->children()[1]->id());
}

// In a single-selection table a click on the selected row changes no selection, and Ctrl
// would deselect it: the rules run on the click itself, and the row stays selected.
TEST_F(FileListViewTest, CtrlAndShiftClicksOnTheSelectedRowStillCount) {
    inspector->click(row("d"));
    inspector->click(row("d"), Qt::ControlModifier);
    EXPECT_EQ(listed(), (Names{"d"}));
    EXPECT_EQ(view->selectedNodeID(), folder->children()[3]->id());
    // The Ctrl click would by itself have left the table with no selected row, so the count
    // confirms that the selection is still there.
    EXPECT_EQ(inspector->table()->selectionModel()->selectedRows().size(), 1);
    inspector->click(row("d"), Qt::ControlModifier);
    EXPECT_TRUE(listed().empty());
    // The anchor is still d from the first click, so the range runs from d to d and ticks that
    // single row.
    inspector->click(row("d"), Qt::ShiftModifier);
    EXPECT_EQ(listed(), (Names{"d"}));
}

TEST_F(FileListViewTest, ShiftArrowKeysAddTheRangeAndPlainArrowsMoveTheAnchor) {
    inspector->click(row("a"));
    inspector->table()->setFocus();
    QTest::keyClick(inspector->table(), Qt::Key_Down);
    EXPECT_EQ(view->selectedNodeID(), folder->children()[1]->id());
    EXPECT_EQ(inspector->anchor(), folder->children()[1]->id());
    // The first step lands on .c, and the range b to .c ticks just b. The second lands on d and
    // adds it. The current row may thus rest on a hidden row that can't be ticked.
    QTest::keyClick(inspector->table(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(inspector->table(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(listed(), (Names{"b", "d"}));
}

// Type-ahead moves the current row like any key, but a capital letter is typed with Shift:
// it must not count as a Shift move, which would tick the range to the found row.
TEST_F(FileListViewTest, TypeAheadWithACapitalLetterMovesWithoutTicking) {
    inspector->click(row("a"));
    inspector->table()->setFocus();
    // The capital D finds the lowercase name d. Were this taken as a Shift move, the range from a
    // to d would tick a, b and d.
    QTest::keyClick(inspector->table(), Qt::Key_D, Qt::ShiftModifier);
    EXPECT_EQ(view->selectedNodeID(), folder->children()[3]->id()) << "the search found d";
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(inspector->anchor(), folder->children()[3]->id()) << "a plain move takes the anchor along";
}

TEST_F(FileListViewTest, SpaceTicksAndUnticksTheCurrentRow) {
    inspector->click(row("b"));
    inspector->table()->setFocus();
    QTest::keyClick(inspector->table(), Qt::Key_Space);
    EXPECT_EQ(listed(), (Names{"b"}));
    // Down goes from b to the hidden .c, where Space must change nothing. Up then returns to b,
    // and the second Space there unticks it.
    QTest::keyClick(inspector->table(), Qt::Key_Down);
    QTest::keyClick(inspector->table(), Qt::Key_Space);
    EXPECT_EQ(listed(), (Names{"b"})) << "hidden rows are not eligible";
    QTest::keyClick(inspector->table(), Qt::Key_Up);
    QTest::keyClick(inspector->table(), Qt::Key_Space);
    EXPECT_TRUE(listed().empty());
}

TEST_F(FileListViewTest, TheMenuKeyAndShiftF10OpenTheCurrentRowsMenu) {
    inspector->click(row("sub"));
    inspector->table()->setFocus();
    for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Menu), Qt::SHIFT | Qt::Key_F10}) {
        QStringList titles;
        // The titles are checked as soon as keyClick returns, so this callback has to run while
        // the open menu is holding the event loop. It is queued before the key press for that
        // reason, and closing the popup lets the call return. If no menu opens, the titles stay
        // empty and the check fails.
        QTimer::singleShot(0, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                for (QAction* action : popup->actions())
                    titles << action->text();
                popup->close();
            }
        });
        QTest::keyClick(inspector->table(), keys.key(), keys.keyboardModifiers());
        EXPECT_TRUE(titles.contains(QStringLiteral("Drill Into Folder"))) << titles.join(u',').toStdString();
    }
}

TEST_F(FileListViewTest, ChangingTheSortOrderScrollsToTheTop) {
    std::vector<test::NodeShape> many;
    // Names run from file1000 to file1199, all with four digits, so alphabetical and numeric order
    // agree. Sizes grow with the number, so sorting by name reverses the initial order with the
    // largest first.
    for (int i = 0; i < 200; ++i)
        many.push_back({.name = "file" + std::to_string(1000 + i), .allocatedSize = 1000 + i});
    const FileNodePtr big = test::makeFolder(many);
    view->setFocusedNode(big);
    view->resize(1100, 300);
    // Lets pending layout work finish, so that the scroll bar's maximum reflects the new folder
    // and the smaller height.
    QCoreApplication::processEvents();
    QScrollBar* bar = inspector->table()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // Without a list that is really scrolled down, the final check for 0 would pass without
    // proving anything.
    ASSERT_GT(bar->value(), 0);
    inspector->table()->horizontalHeader()->setSortIndicator(FileListTableModel::nameColumn,
                                                             Qt::AscendingOrder);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(FileListViewTest, RebuildsKeepTheSelectionOnItsNodeWithoutRunningTheRules) {
    inspector->click(row("d"));
    const auto anchor = inspector->anchor();
    // The spy starts after the click, so it counts just the signals that the sort and the rebuild
    // cause, and there must be none.
    QSignalSpy selected(view.get(), &FileListView::selectedNodeIDEdited);
    // A sort moves the rows.
    inspector->table()->horizontalHeader()->setSortIndicator(FileListTableModel::nameColumn,
                                                             Qt::AscendingOrder);
    EXPECT_EQ(test::namesOf(inspector->tableModel()->rows()).front(), ".c");
    auto current = inspector->table()->selectionModel()->selectedRows();
    ASSERT_EQ(current.size(), 1);
    EXPECT_EQ(inspector->tableModel()->nodeAt(current.front().row())->name(), "d");
    // A rebuild after the tree changed resets the rows.
    folder->removeChild(folder->children()[0].get());
    // Removing a takes away a row above d, so the selection has to be found again by its node; a
    // remembered row number would point elsewhere.
    model.rebuild();
    current = inspector->table()->selectionModel()->selectedRows();
    ASSERT_EQ(current.size(), 1);
    EXPECT_EQ(inspector->tableModel()->nodeAt(current.front().row())->name(), "d");
    EXPECT_EQ(selected.count(), 0);
    // Restoring the selection must not pass for a user's click: the anchor stays, nothing is
    // ticked and no edit is signalled.
    EXPECT_EQ(inspector->anchor(), anchor);
    EXPECT_TRUE(listed().empty());
}

// Thousands of rows are found through the table's index of ids, which a rebuild renews: a
// selection from elsewhere lands on its row, a Shift range spans the rows between, and after
// the rows moved both still hold.
TEST(FileListViewLargeTest, SelectionsAndRangesFindTheirRowsAmongThousands) {
    std::vector<test::NodeShape> shapes;
    // Sizes fall as the number grows, so with the largest first file4000 stands in row 4000.
    for (int i = 0; i < 6000; ++i)
        shapes.push_back({.name = "file" + std::to_string(i), .allocatedSize = 100000 - i});
    FileNodePtr folder = test::makeFolder(shapes);
    test::Stores stores;
    FileListViewModel model;
    FileListView view(&model, &stores.cleanup, stores.settings.get(), {});
    view.resize(1100, 500);
    view.show();
    view.setFocusedNode(folder);
    FileListInspector inspector(view);
    // Gives an empty name unless exactly one row is selected, so a lost or doubled selection fails
    // the comparison too.
    const auto selectedName = [&] {
        const auto rows = inspector.table()->selectionModel()->selectedRows();
        return rows.size() == 1 ? std::string(inspector.tableModel()->nodeAt(rows.front().row())->name())
                                : "";
    };

    // A selection set from outside moves the anchor as well as the row, which lets the Shift click
    // below start its range at file4000.
    view.setSelectedNodeID(folder->children()[4000]->id());
    EXPECT_EQ(selectedName(), "file4000");
    EXPECT_EQ(inspector.anchor(), folder->children()[4000]->id());
    inspector.click(inspector.rowOf("file5000"), Qt::ShiftModifier);
    // Both ends count: file4000 to file5000 is 5000 - 4000 + 1 = 1001 items.
    EXPECT_EQ(stores.cleanup.items().size(), 1001u);

    // Smallest first: every row moves, and the index with them.
    inspector.table()->horizontalHeader()->setSortIndicator(FileListTableModel::sizeColumn,
                                                            Qt::AscendingOrder);
    EXPECT_EQ(test::namesOf(inspector.tableModel()->rows()).front(), "file5999");
    EXPECT_EQ(selectedName(), "file5000");
    // This moves the anchor to file10. The next range, file10 to file3000, holds 2991 items and
    // doesn't overlap the first one, so the two counts simply add up to 3992.
    view.setSelectedNodeID(folder->children()[10]->id());
    EXPECT_EQ(selectedName(), "file10");
    inspector.click(inspector.rowOf("file3000"), Qt::ShiftModifier);
    EXPECT_EQ(stores.cleanup.items().size(), 1001u + 2991u)
        << "file10 … file3000 join what was listed before";
}

TEST_F(FileListViewTest, ANewFolderForgetsTheAnchor) {
    inspector->click(row("a"));
    FileNodePtr other =
        test::makeFolder({{.name = "x", .allocatedSize = 2}, {.name = "y", .allocatedSize = 1}});
    // The old anchor a has no row in this folder, so it can't serve as the start of a range.
    view->setFocusedNode(other);
    EXPECT_FALSE(inspector->anchor());
    inspector->click(inspector->rowOf("y"), Qt::ShiftModifier);
    EXPECT_TRUE(listed().empty()) << "without an anchor Shift is a plain click";
    EXPECT_EQ(inspector->anchor(), other->children()[1]->id());
}

TEST_F(FileListViewTest, HeaderBoxAddsEligibleRowsThenRemovesThemAndLeavesTheSummaries) {
    stores.cleanup.add(folder->children()[0]);
    // One eligible row of seven is ticked, which is the partial state.
    EXPECT_EQ(inspector->allRowsCheckbox()->state(), std::nullopt);
    QSignalSpy ids(&stores.cleanup, &CleanupListStore::includedIDsChanged);
    // From the partial state a click completes the list rather than clearing it. Clearing happens
    // when the box is fully ticked, as the second click shows.
    QTest::mouseClick(inspector->allRowsCheckbox(), Qt::LeftButton);
    EXPECT_EQ(listed(), (Names{"a", "b", "d", "f", "g", "h", "sub"}));
    // Six rows are added in one step with a single signal, so listeners don't react once per row.
    EXPECT_EQ(ids.count(), 1);
    // The box counts eligible rows only: it reads as fully ticked although .c is not in the list.
    EXPECT_EQ(inspector->allRowsCheckbox()->state(), true);
    QTest::mouseClick(inspector->allRowsCheckbox(), Qt::LeftButton);
    EXPECT_TRUE(listed().empty());
    // The setting takes effect at once: .c becomes eligible without a new folder or an explicit
    // rebuild.
    stores.settings->setAllowDeletingHiddenFiles(true);
    QTest::mouseClick(inspector->allRowsCheckbox(), Qt::LeftButton);
    EXPECT_EQ(listed(), (Names{".c", "a", "b", "d", "f", "g", "h", "sub"})) << "the folded .tiny stays off";
}

TEST_F(FileListViewTest, CheckboxCellTogglesWithoutSelectingAndTheLockIgnoresClicks) {
    inspector->click(row("b"), {}, FileListTableModel::checkboxColumn);
    EXPECT_EQ(listed(), (Names{"b"}));
    // A click in the checkbox column ticks the row but leaves the selection empty, unlike a click
    // elsewhere in the row.
    EXPECT_FALSE(view->selectedNodeID());
    // The cell of a hidden row is locked, so the click neither ticks .c nor disturbs b.
    inspector->click(row(".c"), {}, FileListTableModel::checkboxColumn);
    EXPECT_EQ(listed(), (Names{"b"}));
    inspector->click(row("b"), {}, FileListTableModel::checkboxColumn);
    EXPECT_TRUE(listed().empty());
}

TEST_F(FileListViewTest, DoubleClickAndKeysDrillIntoFoldersOnlyAndLeftGoesBack) {
    inspector->doubleClick(row("a"));
    inspector->doubleClick(row("sub"));
    EXPECT_EQ(drilled, (Names{"sub"}));
    inspector->click(row("a"));
    QTest::keyClick(inspector->table(), Qt::Key_Return);
    QTest::keyClick(inspector->table(), Qt::Key_Right);
    EXPECT_EQ(drilled, (Names{"sub"})) << "a file does not open, and the key is consumed";
    inspector->click(row("sub"));
    QTest::keyClick(inspector->table(), Qt::Key_Right);
    QTest::keyClick(inspector->table(), Qt::Key_Return);
    // One entry comes from the double click on sub, and one each from Right and Return. The file a
    // added none.
    EXPECT_EQ(drilled, (Names{"sub", "sub", "sub"}));
    QTest::keyClick(inspector->table(), Qt::Key_Left);
    EXPECT_EQ(wentBack, 1);
    EXPECT_EQ(view->selectedNodeID(), folder->children()[4]->id()) << "Left does not move the selection";
}

TEST_F(FileListViewTest, RowMenuQuickLookSelectsAndGetInfoOpensTheSheet) {
    QSignalSpy selected(view.get(), &FileListView::selectedNodeIDEdited);
    QMenu menu;
    // Filling the menu selects nothing by itself. The selection changes when Preview is triggered,
    // and the signal count of 1 below covers both steps.
    inspector->fillRowMenu(menu, row("sub"));
    QAction* quickLook = nullptr;
    QAction* info = nullptr;
    QAction* drill = nullptr;
    for (QAction* action : menu.actions()) {
        if (action->text() == "Preview")
            quickLook = action;
        if (action->text() == "Properties")
            info = action;
        if (action->text() == "Drill Into Folder")
            drill = action;
    }
    ASSERT_TRUE(quickLook && info && drill);
    quickLook->trigger();
    EXPECT_EQ(view->selectedNodeID(), folder->children()[4]->id());
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(inspector->anchor(), folder->children()[4]->id());
    drill->trigger();
    EXPECT_EQ(drilled, (Names{"sub"}));
    info->trigger();
    ASSERT_TRUE(inspector->infoSheet());
    EXPECT_EQ(inspector->infoSheet()->node(), folder->children()[4]);
    QTest::keyClick(inspector->infoSheet(), Qt::Key_Escape);
    EXPECT_FALSE(inspector->infoSheet()->isVisible());
    // Escape only hides the sheet at first, as its deletion is deferred. Qt handles deferred
    // deletes when control returns to the event loop, which doesn't happen inside a test, so they
    // are delivered by hand here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(inspector->infoSheet(), nullptr);
}

// Hovering a name highlights its map segment and hovering a segment tints the name: both go
// through the map model's highlighted id, wired as the main window wires them.
TEST_F(FileListViewTest, HoverHighlightIsSharedWithTheMap) {
    QuorvaViewModel mapModel;
    // The id travels from the list to the map model and, through the second connection, back to
    // the view. The map model thus holds the one highlight that both sides follow.
    QObject::connect(view.get(), &FileListView::highlightedNodeIDEdited, &mapModel,
                     &QuorvaViewModel::setHighlightedNodeID);
    QObject::connect(&mapModel, &QuorvaViewModel::highlightedNodeIDChanged, view.get(),
                     [&] { view->setHighlightedNodeID(mapModel.highlightedNodeID()); });
    mapModel.setRoot(folder, std::nullopt, false);
    mapModel.setVisualizationMode(QuorvaViewModel::VisualizationMode::treemap);
    QuorvaView map(&mapModel, &stores.cleanup, stores.settings.get());
    map.resize(600, 400);
    map.show();

    const int64_t a = folder->children()[0]->id();
    const int64_t b = folder->children()[1]->id();
    inspector->hover(inspector->cellCenter(row("a"), FileListTableModel::nameColumn));
    EXPECT_EQ(mapModel.highlightedNodeID(), a);
    inspector->hover(inspector->cellCenter(row("a"), FileListTableModel::sizeColumn));
    EXPECT_EQ(mapModel.highlightedNodeID(), std::nullopt) << "only the name cell highlights";
    inspector->hover(inspector->cellCenter(row("a"), FileListTableModel::nameColumn));
    // The map moves the highlight on; leaving the row afterwards leaves the map's alone.
    mapModel.setHighlightedNodeID(b);
    // The list had highlighted a, but the shared highlight is now b. Leaving may clear only the
    // list's own highlight, otherwise it would wipe out what the map has just set.
    inspector->leave();
    EXPECT_EQ(mapModel.highlightedNodeID(), b);
    EXPECT_EQ(view->highlightedNodeID(), b);

    // Hovering b's segment in the map.
    const MapSegment* segment = nullptr;
    for (const MapSegment& s : map.segments())
        if (s.isNodeSegment() && s.node->id() == b)
            segment = &s;
    ASSERT_TRUE(segment && segment->rect);
    // The highlight is already b from the step above. Clearing it makes sure that the final check
    // can succeed only through the mouse move.
    mapModel.setHighlightedNodeID(std::nullopt);
    const QPoint center = segment->rect->center().toPoint();
    // The event carries no pressed button, which makes it a hover and not a drag. It is sent
    // straight to the map, so the real pointer position plays no part.
    QMouseEvent move(QEvent::MouseMove, center, map.mapToGlobal(center), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&map, &move);
    EXPECT_EQ(view->highlightedNodeID(), b);
}

TEST_F(FileListViewTest, PaintingAScreenOfRowsAsksTheModelForLittle) {
    // Showing the view may already have asked for data, so the counter is reset to measure this
    // one repaint. The limit is 80 calls in total, an average of ten for each of the eight rows.
    inspector->resetDataCalls();
    view->grab();
    EXPECT_LE(inspector->dataCalls(), 10u * 8u);
}

TEST_F(FileListViewTest, UnsortableColumnsKeepTheSortIndicator) {
    QHeaderView* header = inspector->table()->horizontalHeader();
    // The header accepts any section as its sort indicator, so the view has to put it back on the
    // size column and leave the model's order alone.
    header->setSortIndicator(FileListTableModel::cloudColumn, Qt::AscendingOrder);
    EXPECT_EQ(header->sortIndicatorSection(), FileListTableModel::sizeColumn);
    EXPECT_EQ(model.sortOrder(), FileListViewModel::initialSortOrder());
    header->setSortIndicator(FileListTableModel::sizeColumn, Qt::AscendingOrder);
    // A sortable column still works after the refused one: with the smallest first, h leads, as
    // the smaller .tiny is folded and has no row.
    EXPECT_EQ(test::namesOf(inspector->tableModel()->rows()).front(), "h");
}

} // namespace
} // namespace qv

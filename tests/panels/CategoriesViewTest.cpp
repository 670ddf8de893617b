#include "panels/CategoriesView.h"

#include "PanelTestTree.h"
#include "items/ItemFixtures.h"
#include "items/SizeText.h"
#include "panels/CategoriesTreeModel.h"
#include "support/EventLoopWait.h"
#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {

// What the tests read of the view's insides.
class CategoriesViewInspector {
public:
    explicit CategoriesViewInspector(CategoriesView& view) : view_(view) {}
    QTreeView* tree() const { return view_.tree_; }
    CategoriesTreeModel* model() const { return view_.treeModel_; }
    bool showsEmptyState() const { return view_.pages_->currentWidget() == view_.emptyState_; }
    bool showsUpdatingState() const { return view_.pages_->currentWidget() == view_.updatingState_; }
    bool showsUpdatingCaption() const { return view_.updating_->isVisible(); }
    QString totalText() const { return view_.total_->text(); }
    const std::set<FileCategory>& expanded() const { return view_.expandedCategories_; }

private:
    CategoriesView& view_;
};

namespace {

using test::file;
using test::folder;
using test::scanRoot;
using RowKind = CategoriesTreeModel::RowKind;

// 30 documents, 20 pictures and one archive.
FileNodePtr mixedTree() {
    // The counts lie on both sides of the 25-row limit tested below: 30 documents exceed it by 5,
    // 20 pictures fit. Within a category no two sizes are equal, so the largest-first order has no
    // ties.
    std::vector<FileNodePtr> docs, pics;
    for (int i = 0; i < 30; ++i)
        docs.push_back(file("d" + std::to_string(i) + ".pdf", 100 + i));
    for (int i = 0; i < 20; ++i)
        pics.push_back(file("p" + std::to_string(i) + ".jpg", 50 + i));
    return scanRoot("/home/tester",
                    {folder("Documents", docs), folder("Pictures", pics), file("only.zip", 3)});
}

struct CategoriesFixture {
    CategoriesFixture() {
        view = std::make_unique<CategoriesView>(&model, &stores.cleanup, stores.settings.get(),
                                                CategoriesView::Callbacks{});
        // click() needs rows with real geometry, which the tree has once the view has a size and
        // is shown.
        view->resize(700, 500);
        view->show();
    }
    QModelIndex categoryRow(FileCategory category) const {
        return CategoriesViewInspector(*view).model()->indexOf(category);
    }
    // visualRect() is in viewport coordinates, so the event goes to the viewport and not to the
    // tree itself. The offset counts from the left edge of the item's rectangle and picks the part
    // that is hit: 11 lands on a file row's box, 120 beside it.
    void click(const QModelIndex& index, int xOffset) {
        CategoriesViewInspector inspect(*view);
        const QRect rect = inspect.tree()->visualRect(index);
        QTest::mouseClick(inspect.tree()->viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() + xOffset, rect.center().y()));
    }

    // Builds new node objects on each call, so whatever survives a second refresh cannot depend on
    // the old nodes.
    void refresh() {
        root = mixedTree();
        model.refresh(root);
    }

    // The tree stays alive as the scan cache keeps it; a node of a freed tree may not go on
    // the cleanup list.
    FileNodePtr root;
    // The model and the stores are declared before the view because members are destroyed in
    // reverse order: the view goes first, while the objects it was given pointers to still exist.
    CategoriesViewModel model;
    test::Stores stores;
    std::unique_ptr<CategoriesView> view;
};

TEST(CategoriesView, AnEmptyModelShowsTheEmptyStateAndARefreshTheList) {
    CategoriesFixture f;
    EXPECT_TRUE(CategoriesViewInspector(*f.view).showsEmptyState());
    f.refresh();
    CategoriesViewInspector inspect(*f.view);
    EXPECT_FALSE(inspect.showsEmptyState());
    EXPECT_EQ(inspect.totalText(), byteCountText(f.model.totalBytes()) + QStringLiteral(" categorized"));
    // A null root is a valid refresh: it brings back the empty page and a total of zero.
    f.model.refresh(nullptr);
    EXPECT_TRUE(inspect.showsEmptyState());
    EXPECT_EQ(inspect.totalText(), byteCountText(0) + QStringLiteral(" categorized"));
}

TEST(CategoriesView, WhileAWorkerWalksItSaysUpdatingOverTheOldFiguresOrInTheirPlace) {
    CategoriesFixture f;
    f.model.setForegroundBudget(0);
    CategoriesViewInspector inspect(*f.view);
    f.refresh();
    EXPECT_TRUE(inspect.showsUpdatingState()) << "a new tree: no figures yet, and not the empty state";
    ASSERT_TRUE(test::waitFor([&] { return !f.model.isUpdating(); }));
    EXPECT_FALSE(inspect.showsUpdatingState());
    EXPECT_FALSE(inspect.showsUpdatingCaption());
    const QString total = inspect.totalText();
    f.model.refresh(f.root);
    EXPECT_TRUE(inspect.showsUpdatingCaption()) << "the same tree again: its figures stay, with the caption";
    EXPECT_EQ(inspect.totalText(), total);
    ASSERT_TRUE(test::waitFor([&] { return !f.model.isUpdating(); }));
    EXPECT_FALSE(inspect.showsUpdatingCaption());
}

TEST(CategoriesView, ACategoryListsItsLargestFilesAndAFooterForTheRest) {
    CategoriesFixture f;
    f.refresh();
    CategoriesTreeModel* model = CategoriesViewInspector(*f.view).model();
    const QModelIndex docs = f.categoryRow(FileCategory::documents);
    ASSERT_EQ(model->rowCount(docs), 26);
    EXPECT_EQ(model->kindOf(model->index(25, 0, docs)), RowKind::footer);
    EXPECT_EQ(model->data(model->index(25, 0, docs), Qt::DisplayRole).toString(),
              QStringLiteral("\u2026and 5 more \u2014 largest 25 shown"));
    const QModelIndex pictures = f.categoryRow(FileCategory::photos);
    EXPECT_EQ(model->rowCount(pictures), 20) << "all listed: no footer";
    EXPECT_EQ(CategoriesTreeModel::fileCountText(1), QStringLiteral("1 file"));
    EXPECT_EQ(CategoriesTreeModel::fileCountText(2), QStringLiteral("2 files"));
    EXPECT_EQ(CategoriesTreeModel::fileCountText(1234), QLocale().toString(1234) + QStringLiteral(" files"));
}

TEST(CategoriesView, ExpandedCategoriesStayExpandedAcrossARefreshUntilThePanelIsShownAnew) {
    CategoriesFixture f;
    f.refresh();
    CategoriesViewInspector inspect(*f.view);
    f.click(f.categoryRow(FileCategory::photos), 40);
    EXPECT_TRUE(inspect.tree()->isExpanded(f.categoryRow(FileCategory::photos)));
    f.refresh();
    EXPECT_TRUE(inspect.tree()->isExpanded(f.categoryRow(FileCategory::photos))) << "a reset collapses it";
    EXPECT_FALSE(inspect.tree()->isExpanded(f.categoryRow(FileCategory::documents)));

    // Hiding and showing must clear both the tree's expansion and the remembered set; a category
    // left in the set could be expanded again later.
    f.view->hide();
    f.view->show();
    EXPECT_FALSE(inspect.tree()->isExpanded(f.categoryRow(FileCategory::photos)));
    EXPECT_TRUE(inspect.expanded().empty());
}

TEST(CategoriesView, AClickOnAFileSelectsItAndOnlyItsBoxChangesTheList) {
    CategoriesFixture f;
    f.refresh();
    CategoriesViewInspector inspect(*f.view);
    const QModelIndex docs = f.categoryRow(FileCategory::documents);
    // A file row under a collapsed category has no rectangle to click, so the category is opened
    // first.
    inspect.tree()->expand(docs);
    const QModelIndex first = inspect.model()->index(0, 0, docs);
    // Row 0 is the largest document, d29.pdf with 129 bytes.
    const FileNodePtr node = inspect.model()->fileAt(first);
    QSignalSpy edited(f.view.get(), &CategoriesView::selectedNodeIDEdited);

    f.click(first, 120);
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).value<std::optional<int64_t>>(), node->id());
    EXPECT_TRUE(f.stores.cleanup.items().empty());

    // The box changes the list without a selection signal, so the count stays at 1 from the click
    // before. A second click on the box takes the file off again.
    f.click(first, 11);
    EXPECT_TRUE(f.stores.isListed(node));
    EXPECT_EQ(edited.count(), 1);
    f.click(first, 11);
    EXPECT_FALSE(f.stores.isListed(node));
}

// The tree opens a row on the press of its arrow; the click that follows must not close it
// again. A click on the name and one on the arrow both toggle exactly once.
TEST(CategoriesView, OneClickOnTheArrowOrTheNameTogglesTheCategoryOnce) {
    CategoriesFixture f;
    f.refresh();
    CategoriesViewInspector inspect(*f.view);
    const QModelIndex photos = f.categoryRow(FileCategory::photos);
    const int arrow = -inspect.tree()->indentation() / 2;
    for (const int x : {arrow, 40, arrow, 40}) {
        const bool wasExpanded = inspect.tree()->isExpanded(photos);
        f.click(photos, x);
        EXPECT_NE(inspect.tree()->isExpanded(photos), wasExpanded) << "click at " << x;
    }
}

TEST(CategoriesView, SpaceTicksTheCurrentFileAndTheMenuKeyOpensItsMenu) {
    CategoriesFixture f;
    f.refresh();
    CategoriesViewInspector inspect(*f.view);
    const QModelIndex docs = f.categoryRow(FileCategory::documents);
    inspect.tree()->expand(docs);
    const QModelIndex first = inspect.model()->index(0, 0, docs);
    const FileNodePtr node = inspect.model()->fileAt(first);
    inspect.tree()->setFocus();
    inspect.tree()->setCurrentIndex(first);
    QTest::keyClick(inspect.tree(), Qt::Key_Space);
    EXPECT_TRUE(f.stores.isListed(node));
    QTest::keyClick(inspect.tree(), Qt::Key_Space);
    EXPECT_FALSE(f.stores.isListed(node));

    QSignalSpy menu(inspect.tree(), &QWidget::customContextMenuRequested);
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    QTest::keyClick(inspect.tree(), Qt::Key_Menu);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(inspect.tree()->indexAt(menu.at(0).at(0).toPoint()), first);
}

} // namespace
} // namespace qv

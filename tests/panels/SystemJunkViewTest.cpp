/*
 * Drives a shown SystemJunkView with synthetic clicks and key presses and checks the page, rows,
 * texts and cleanup-list entries that result. The fixture joins the view to a model with a fixed
 * clock and a stubbed look-up, and classify() feeds it a small home tree; the list page appears
 * only once the view has also been told that its source holds the home folder. The inspector reads
 * the view's private widgets, while the cleanup store shared by model and view shows what a click
 * did. The preview panel test at the end needs the tree alone.
 */
#include "panels/SystemJunkView.h"

#include "PanelTestTree.h"
#include "items/CleanupCheckbox.h"
#include "items/ItemFixtures.h"
#include "items/SizeText.h"
#include "model/core/TreeMutator.h"
#include "panels/JunkTreeModel.h"
#include "panels/SharedPreviewPanel.h"
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>

#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace qv {

// What the tests read of the view's insides.
class SystemJunkViewInspector {
public:
    // Keeps only a reference and reads the widgets afresh on each call, so one inspector can be
    // made early and asked again after every step; the view must outlive it.
    explicit SystemJunkViewInspector(SystemJunkView& view) : view_(view) {}
    enum class Page { placeholder, empty, classifying, list };
    // The list page is what is left when the other three do not match, so a page added to the
    // stack would be reported as the list until it gets its own branch.
    Page page() const {
        QWidget* current = view_.pages_->currentWidget();
        return current == view_.placeholder_        ? Page::placeholder
               : current == view_.emptyState_       ? Page::empty
               : current == view_.classifyingState_ ? Page::classifying
                                                    : Page::list;
    }
    QTreeView* tree() const { return view_.tree_; }
    JunkTreeModel* model() const { return view_.treeModel_; }
    CleanupGroupCheckbox* selectAll() const { return view_.selectAll_; }
    QString summaryText() const { return view_.summary_->text(); }
    std::optional<int64_t> anchor() const { return view_.lastClickedJunkNodeID_; }
    void clickSortColumn(JunkSortKey key) { view_.chooseSortColumn(key); }
    // Asks isHidden(), not isVisible(): a button on a page that is not the current one is
    // invisible through its parent, yet not hidden itself. A button the view has hidden counts as
    // none.
    QPushButton* placeholderButton() const {
        QPushButton* button = view_.placeholder_->findChild<QPushButton*>();
        return button && !button->isHidden() ? button : nullptr;
    }
    bool placeholderHasButton() const { return placeholderButton() != nullptr; }
    // Looks through the labels of the current page alone, at any depth, for a case-sensitive piece
    // of text; a message waiting on another page does not count.
    bool currentPageSays(const QString& text) const {
        for (const QLabel* label : view_.pages_->currentWidget()->findChildren<QLabel*>())
            if (label->text().contains(text))
                return true;
        return false;
    }

private:
    SystemJunkView& view_;
};

namespace {

using test::dated;
using test::file;
using test::folder;
using test::kDay;
using test::kNow;
using test::scanRoot;
using Page = SystemJunkViewInspector::Page;

// Logs with one high item and one medium one, and a single stale cache entry.
FileNodePtr homeTree() {
    // The sizes 100, 7 and 30 differ so that each sum tells which files went into it: 107 is all
    // of Logs, 137 is everything.
    return scanRoot("/home/tester",
                    {folder("Library", {folder("Logs", {file("a.log.1", 100), file("c.log", 7)}),
                                        folder("Caches", {file("old", dated(kNow - 20 * kDay, 30))})})});
}

// The callbacks given to model and view capture `this`, so a fixture has to stay where it was
// built.
struct JunkViewFixture {
    // `answerLater` keeps the look-up of installed applications waiting until answer().
    explicit JunkViewFixture(bool withScanAction = true, bool answerLater = false) {
        // The clock always says kNow, the moment from which the cache entry is dated 20 days back,
        // so ages do not depend on the day the tests run.
        SystemJunkViewModel::Environment environment{
            .library = [] { return JunkLibrary::inLibraryFolder("/home/tester/Library"); },
            .orphanLookup =
                [this, answerLater](std::vector<std::string>, std::function<void(NameSet)> done) {
                    // Only one answer can wait: a further look-up replaces the callback stored
                    // here. Without `answerLater` the callback runs inside the look-up itself, so
                    // the model has its result before update() returns.
                    if (answerLater)
                        pendingAnswer = std::move(done);
                    else
                        done({});
                },
            .now = [] { return kNow; }};
        model = std::make_unique<SystemJunkViewModel>(std::move(environment));
        SystemJunkView::Callbacks callbacks;
        if (withScanAction)
            callbacks.onScanHomeSource = [this] { ++scanRequests; };
        view =
            std::make_unique<SystemJunkView>(model.get(), &stores.cleanup, stores.settings.get(), callbacks);
        // Clicks are aimed at row rectangles, which the tree can only give once it has a size and
        // is laid out.
        view->resize(800, 400);
        view->show();
    }
    // The root is kept in the fixture so that the tree lives as long as the test, whatever the
    // model holds on to.
    void classify() {
        root = homeTree();
        model->update(root, &stores.cleanup, 30, 14);
    }
    // Searches the sections in order and gives the first row of that name, or an invalid index.
    // Tests call it anew for each step instead of keeping the index, since a model index may not
    // survive a change of the model.
    QModelIndex rowOf(const std::string& name) const {
        SystemJunkViewInspector inspect(*view);
        for (int s = 0; s < inspect.model()->rowCount(); ++s) {
            const QModelIndex section = inspect.model()->index(s, 0);
            for (int r = 0; r < inspect.model()->rowCount(section); ++r) {
                const QModelIndex row = inspect.model()->index(r, 0, section);
                if (inspect.model()->itemAt(row)->node->name() == name)
                    return row;
            }
        }
        return {};
    }
    // The name must belong to a listed row, because the item found is dereferenced at once.
    FileNodePtr nodeOf(const std::string& name) const {
        return SystemJunkViewInspector(*view).model()->itemAt(rowOf(name))->node;
    }
    // Measures `xOffset` from the left edge of the row and aims at its middle height. The event
    // goes to the viewport, where an item view receives its mouse input; sent to the tree itself
    // it would miss the rows.
    void click(const QModelIndex& index, int xOffset, Qt::KeyboardModifiers keys = {}) {
        SystemJunkViewInspector inspect(*view);
        const QRect rect = inspect.tree()->visualRect(index);
        QTest::mouseClick(inspect.tree()->viewport(), Qt::LeftButton, keys,
                          QPoint(rect.left() + xOffset, rect.center().y()));
    }

    // Declared before the model and the view, which hold raw pointers into it: members die in
    // reverse order, so the view goes first, then the model, then the stores.
    test::Stores stores;
    std::unique_ptr<SystemJunkViewModel> model;
    std::unique_ptr<SystemJunkView> view;
    // Empties the slot before calling, so that a look-up started by the answer itself can store
    // its callback without being wiped. Something must be waiting: calling an empty std::function
    // throws.
    void answer() { std::exchange(pendingAnswer, nullptr)({}); }
    // Takes the row's node off the list and out of the tree, as a move to the Trash does.
    FileNodePtr trash(const std::string& name) {
        // The node is fetched while it can still be found by its row, and returned so that a test
        // can ask about it afterwards.
        const FileNodePtr node = nodeOf(name);
        stores.cleanup.remove(node);
        TreeMutator::remove(*node);
        return node;
    }

    FileNodePtr root;
    int scanRequests = 0;
    std::function<void(NameSet)> pendingAnswer;
};

// The box covers 10 to 32 from the row's left edge, so 20 falls well inside. The same offset is
// used for section rows.
constexpr int kOnTheBox = 20;   // inside the row's checkbox (10 inset, 22 wide)
constexpr int kOnTheName = 120; // on the name

// The tree is classified before the view learns about the home folder, so the first check shows
// the placeholder winning over a full model. Taking the tree away afterwards leads to the empty
// page, not back to the placeholder.
TEST(SystemJunkView, OtherSourcesShowThePlaceholderWhateverTheModelHolds) {
    JunkViewFixture f;
    f.classify();
    SystemJunkViewInspector inspect(*f.view);
    EXPECT_EQ(inspect.page(), Page::placeholder);
    EXPECT_TRUE(inspect.placeholderHasButton());
    f.view->setHoldsHomeFolder(true);
    EXPECT_EQ(inspect.page(), Page::list);
    f.model->update(nullptr, &f.stores.cleanup, 30, 14);
    EXPECT_EQ(inspect.page(), Page::empty);

    // No scan callback was given, so there is nothing a button could start.
    JunkViewFixture bare(false);
    EXPECT_FALSE(SystemJunkViewInspector(*bare.view).placeholderHasButton());
}

// The placeholder says where the junk lies, and its button is named after the source that
// holds the home folder; without such a source it has none.
TEST(SystemJunkView, ThePlaceholderSendsTheUserToTheSourceThatHoldsTheHomeFolder) {
    JunkViewFixture f;
    SystemJunkViewInspector inspect(*f.view);
    EXPECT_TRUE(inspect.currentPageSays(
        "System Junk looks in your home folder. Scan your home folder or the disk that holds it."));
    f.view->setScanButtonTitle(QStringLiteral("Scan Home Disk for Junk"));
    // Has to stop the test on failure, as the next lines use the pointer.
    ASSERT_TRUE(inspect.placeholderButton());
    EXPECT_EQ(inspect.placeholderButton()->text(), QStringLiteral("Scan Home Disk for Junk"));
    QTest::mouseClick(inspect.placeholderButton(), Qt::LeftButton);
    EXPECT_EQ(f.scanRequests, 1);
    f.view->setScanButtonTitle(QString());
    EXPECT_FALSE(inspect.placeholderHasButton());
}

TEST(SystemJunkView, SectionsCountTheirItemsAndTheSummaryNamesTheSafeTotal) {
    JunkViewFixture f;
    f.view->setHoldsHomeFolder(true);
    f.classify();
    SystemJunkViewInspector inspect(*f.view);
    EXPECT_EQ(JunkTreeModel::itemCountText(1), QStringLiteral("1 item"));
    EXPECT_EQ(JunkTreeModel::itemCountText(2), QStringLiteral("2 items"));
    EXPECT_EQ(JunkTreeModel::itemCountText(0), QStringLiteral("0 items"));
    // Only the high item is counted: 100, not 107 with c.log or 137 with the cache entry as well.
    EXPECT_TRUE(
        inspect.summaryText().contains(QStringLiteral("<b>") + byteCountText(100) + QStringLiteral("</b>")));
    EXPECT_EQ(inspect.model()->rowCount(), 2);
    EXPECT_TRUE(inspect.tree()->isExpanded(inspect.model()->index(0, 0)));
    EXPECT_TRUE(f.stores.isListed(f.nodeOf("a.log.1"))) << "pre-selected";
}

// c.log is the medium item and starts off the list. If press and release both toggled the box, the
// two would cancel out and the first check would fail. The anchor separates the two kinds of
// click: the box leaves it unset, the name sets it to the node's id.
TEST(SystemJunkView, OneClickOnARowBoxTogglesOnceAndIsNotARowClick) {
    JunkViewFixture f;
    f.view->setHoldsHomeFolder(true);
    f.classify();
    const FileNodePtr medium = f.nodeOf("c.log");
    f.click(f.rowOf("c.log"), kOnTheBox);
    EXPECT_TRUE(f.stores.isListed(medium));
    EXPECT_EQ(SystemJunkViewInspector(*f.view).anchor(), std::nullopt);
    f.click(f.rowOf("c.log"), kOnTheBox);
    EXPECT_FALSE(f.stores.isListed(medium));

    f.click(f.rowOf("c.log"), kOnTheName);
    EXPECT_TRUE(f.stores.isListed(medium));
    EXPECT_EQ(SystemJunkViewInspector(*f.view).anchor(), medium->id());
}

TEST(SystemJunkView, SpaceTogglesTheCurrentRowsBoxAndASectionsBox) {
    JunkViewFixture f;
    f.view->setHoldsHomeFolder(true);
    f.classify();
    SystemJunkViewInspector inspect(*f.view);
    const FileNodePtr medium = f.nodeOf("c.log");
    inspect.tree()->setFocus();
    inspect.tree()->setCurrentIndex(f.rowOf("c.log"));
    QTest::keyClick(inspect.tree(), Qt::Key_Space);
    EXPECT_TRUE(f.stores.isListed(medium));
    EXPECT_EQ(inspect.anchor(), std::nullopt) << "Space is the box, not a row click";
    QTest::keyClick(inspect.tree(), Qt::Key_Space);
    EXPECT_FALSE(f.stores.isListed(medium));

    // At this point a.log.1 is listed and c.log is not, so the section is partly filled; toggling
    // such a box fills it instead of emptying it.
    inspect.tree()->setCurrentIndex(f.rowOf("c.log").parent());
    QTest::keyClick(inspect.tree(), Qt::Key_Space);
    EXPECT_TRUE(f.stores.isListed(medium));
    EXPECT_TRUE(f.stores.isListed(f.nodeOf("a.log.1")));
}

TEST(SystemJunkView, SectionAndSelectAllBoxesFillAndEmpty) {
    JunkViewFixture f;
    f.view->setHoldsHomeFolder(true);
    f.classify();
    SystemJunkViewInspector inspect(*f.view);
    // Logs starts partly filled, with a.log.1 pre-selected, so the first click adds c.log and the
    // second takes both off.
    const QModelIndex logs = inspect.model()->index(0, 0);
    f.click(logs, kOnTheBox);
    EXPECT_TRUE(f.stores.isListed(f.nodeOf("c.log")));
    f.click(logs, kOnTheBox);
    EXPECT_FALSE(f.stores.isListed(f.nodeOf("a.log.1")));
    EXPECT_FALSE(f.stores.isListed(f.nodeOf("c.log")));

    inspect.selectAll()->toggle();
    // a.log.1, c.log and the cache entry: select-all reaches across both sections.
    EXPECT_EQ(f.stores.cleanup.items().size(), 3u);
    EXPECT_EQ(inspect.selectAll()->state(), true);
    inspect.selectAll()->toggle();
    EXPECT_TRUE(f.stores.cleanup.items().empty());
}

// A row whose node was moved to the Trash stays in its section, but neither a click, its
// box, its section's box nor select-all may put its old path back on the list.
TEST(SystemJunkView, RowsWhoseNodeLeftTheTreeNoLongerAct) {
    JunkViewFixture f;
    f.view->setHoldsHomeFolder(true);
    f.classify();
    SystemJunkViewInspector inspect(*f.view);
    const FileNodePtr trashed = f.trash("a.log.1");
    ASSERT_TRUE(f.rowOf("a.log.1").isValid());

    f.click(f.rowOf("a.log.1"), kOnTheBox);
    f.click(f.rowOf("a.log.1"), kOnTheName);
    f.click(f.rowOf("a.log.1"), kOnTheName, Qt::ControlModifier);
    // With the trashed row left out, c.log is the one row this box can act on, and it gets listed.
    // The cache entry is still off the list, so select-all then fills rather than empties, and
    // ends up fully checked with two of the three rows listed.
    f.click(inspect.model()->index(0, 0), kOnTheBox);
    inspect.selectAll()->toggle();
    EXPECT_FALSE(f.stores.isListed(trashed));
    EXPECT_TRUE(f.stores.isListed(f.nodeOf("c.log")));
    EXPECT_EQ(inspect.selectAll()->state(), true) << "the stale row does not count";
}

TEST(SystemJunkView, TheSortColumnTurnsRoundAndStartsOverWhenThePanelIsShownAnew) {
    JunkViewFixture f;
    f.view->setHoldsHomeFolder(true);
    f.classify();
    SystemJunkViewInspector inspect(*f.view);
    const QModelIndex logs = inspect.model()->index(0, 0);
    EXPECT_EQ(inspect.model()->itemAt(inspect.model()->index(0, 0, logs))->node->name(), "a.log.1");
    // Choosing the column that already sorts the list reverses it: 100 before 7 becomes 7 before
    // 100, so `true` stands for ascending.
    inspect.clickSortColumn(JunkSortKey::size);
    EXPECT_EQ(inspect.model()->sortOrder(), (JunkSortOrder{JunkSortKey::size, true}));
    // The section index is fetched again because sorting may have invalidated `logs`.
    EXPECT_EQ(
        inspect.model()->itemAt(inspect.model()->index(0, 0, inspect.model()->index(0, 0)))->node->name(),
        "c.log");
    inspect.clickSortColumn(JunkSortKey::name);
    EXPECT_EQ(inspect.model()->sortOrder(), (JunkSortOrder{JunkSortKey::name, true}));

    f.view->hide();
    f.view->show();
    EXPECT_EQ(inspect.model()->sortOrder(), JunkSortOrder{});
}

TEST(SystemJunkView, TheSummaryAndSectionTotalsDropWhatWasTrashed) {
    JunkViewFixture f;
    f.view->setHoldsHomeFolder(true);
    f.classify();
    SystemJunkViewInspector inspect(*f.view);
    f.trash("a.log.1");
    // Has the totals taken again without a new classification. The summary falls from 100 to 0, as
    // the only high item is gone, and the Logs total from 107 to 7, although the group still has
    // both rows.
    f.model->treeChanged();
    EXPECT_TRUE(
        inspect.summaryText().contains(QStringLiteral("<b>") + byteCountText(0) + QStringLiteral("</b>")))
        << inspect.summaryText().toStdString();
    EXPECT_EQ(f.model->liveTotal(f.model->groups()[0]), 7);
}

// Until the look-up of installed applications has answered nothing is known: the panel
// says it is looking, not that there is no junk.
TEST(SystemJunkView, WhileTheLookupRunsThePanelSaysItIsLooking) {
    JunkViewFixture f(true, true);
    f.view->setHoldsHomeFolder(true);
    SystemJunkViewInspector inspect(*f.view);
    // Without a tree there is nothing to look up, so the panel does not claim to be busy.
    EXPECT_EQ(inspect.page(), Page::empty);
    f.classify();
    ASSERT_TRUE(f.pendingAnswer);
    EXPECT_EQ(inspect.page(), Page::classifying);
    EXPECT_TRUE(inspect.currentPageSays("Looking for system junk"));
    f.answer();
    EXPECT_EQ(inspect.page(), Page::list);

    // A new tree starts a new look-up, and the list of the former tree gives way to the waiting
    // page even though this one turns out to hold nothing.
    f.model->update(scanRoot("/home/tester", {}), &f.stores.cleanup, 30, 14);
    EXPECT_TRUE(inspect.currentPageSays("Looking for system junk"));
    f.answer();
    EXPECT_EQ(inspect.page(), Page::empty) << "a tree without junk, once the answer is in";
    EXPECT_TRUE(inspect.currentPageSays("No system junk found"));
}

TEST(SharedPreviewPanel, OpensOnceAndShowsEachNewItemInPlace) {
    auto root = homeTree();
    // Library, then Logs, then its first and second file: a.log.1 and c.log.
    const FileNodePtr first = root->children()[0]->children()[0]->children()[0];
    const FileNodePtr second = root->children()[0]->children()[0]->children()[1];
    SharedPreviewPanel& panel = SharedPreviewPanel::shared();
    panel.preview(first);
    QWidget* window = panel.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    panel.preview(second);
    EXPECT_EQ(panel.window(), window);
    EXPECT_EQ(panel.item(), second);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("c.log"));
    // The pointer is used again below, so closing may only hide the window, not delete it. The
    // panel is shared by the whole process, hence the second close at the end.
    window->close();
    panel.preview(first);
    EXPECT_TRUE(window->isVisible()) << "closed, it opens again";
    window->close();
}

} // namespace
} // namespace qv

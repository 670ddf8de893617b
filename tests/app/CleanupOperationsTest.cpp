// The cleanup operations over a file layer that only records: what reaches the disk, and
// what the tree, the map, the cleanup list, the panels and the alert look like afterwards.

#include "AppTestSupport.h"

#include "app/CleanupOperations.h"
#include "app/CleanupTexts.h"
#include "filelist/FileListViewModel.h"
#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"
#include "model/core/TreeMutator.h"
#include "panels/BiggestFilesViewModel.h"
#include "panels/CategoriesViewModel.h"
#include "support/EventLoopWait.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <thread>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeFileOperations;
using test::ItemShape;
using test::TestTree;

constexpr int64_t kMiB = 1024 * 1024;
constexpr int64_t kGiB = 1024 * kMiB;

// The tests' expected figures rest on these sizes. The root allocates 1211 MiB and 1024 bytes: 3
// MiB and 1024 bytes in "a", 3 MiB in "b", 600 MiB each in "c" and "e", 5 MiB in "cloud/dl", and
// nothing for "s" and "cloud/ph". "c" and "e" are each below 1 GiB but pass it together, which the
// banner cases use.
std::vector<ItemShape> fixtureItems() {
    return {
        {.path = "a/a1", .size = 1 * kMiB},
        {.path = "a/a2", .size = 2 * kMiB},
        {.path = "a/deep/d1", .size = 1024},
        {.path = "b", .size = 3 * kMiB},
        {.path = "c", .size = 600 * kMiB},
        {.path = "e", .size = 600 * kMiB},
        {.path = "s", .size = 4 * kMiB, .allocated = 0, .sharesStorage = true},
        {.path = "cloud/dl", .size = 5 * kMiB, .cloud = CloudStatus::cloudDownloaded},
        {.path = "cloud/ph", .size = 4 * kMiB, .allocated = 0, .cloud = CloudStatus::cloudPlaceholder},
    };
}

// The chooser's answer when the user picks a folder, with no message.
ChosenFolder chosen(std::string path) {
    return {ChosenFolder::Outcome::chosen, std::move(path), {}};
}

// Wires CleanupOperations to real models and panels, but to a fake file layer and a chooser that
// answers from a field. A test sets the fields, starts an operation, waits with finish() and then
// compares the tree, the list and the recorded calls. The callbacks read heldRoot,
// trashKeepsSpace, chooserAnswer and duringChooser when they are called, so a test may change
// these at any point after construction.
class CleanupOperationsTest : public ::testing::Test {
protected:
    CleanupOperationsTest()
        : settings(temp.filePath(QStringLiteral("settings.ini"))),
          operations(
              {.map = &map,
               .cleanupList = &list,
               .settings = &settings,
               .fileList = &fileList,
               .biggestFiles = &biggest,
               .categories = &categories,
               .heldTrees = [this] { return heldRoot ? std::vector{heldRoot} : std::vector<FileNodePtr>{}; },
               .treeChanged = [this](const FileNode& root,
                                     std::optional<VolumeCapacity>) { changedTrees.push_back(&root); },
               .trashKeepsSpace = [this](const FileNode&) { return trashKeepsSpace; }},
              &files, [this](const FolderRequest& request) {
                  lastRequest = request;
                  ++chooserCalls;
                  if (duringChooser)
                      duringChooser();
                  return chooserAnswer;
              }) {
        // The accounting starts out equal to the root's allocated size. Tests compare the two
        // again after an operation to see that the cached figure has followed the tree.
        map.setRoot(tree.root(), SpaceAccounting{.enumeratedAllocatedSize = tree.root()->allocatedSize()},
                    false);
    }

    void listItems(const std::vector<std::string>& paths) {
        for (const std::string& path : paths)
            list.add(tree[path]);
    }

    // Cuts the root's path and one slash off each location: "/fake/r/a/a1" becomes "a/a1". The
    // listed nodes must still hang in a tree at that root, since a node taken out answers a
    // shorter location that this cut does not fit.
    std::vector<std::string> listedPaths() const {
        std::vector<std::string> result;
        for (const FileNodePtr& node : list.items())
            result.push_back(node->url().substr(tree.rootPath().size() + 1));
        return result;
    }

    // Works for calls on any tree whose root path is the same as the fixture's, in the order the
    // calls were made. Tests use it once the batch has ended.
    std::vector<std::string> calledPaths() const {
        std::vector<std::string> result;
        for (const auto& call : files.calls)
            result.push_back(call.path.substr(tree.rootPath().size() + 1));
        return result;
    }

    // Asks about the very node the tree was built with, not about whatever has that path now. The
    // lookup still succeeds after a removal, because TestTree holds its nodes apart from the tree.
    bool inTree(const std::string& path) const { return isInTree(*tree[path], *tree.root()); }

    // The file work runs on a worker; the operation is over once its batch has ended.
    static bool finish(const CleanupOperations& running) {
        return test::waitFor([&] { return !running.isBatchRunning(); });
    }
    bool finish() const { return finish(operations); }

    QTemporaryDir temp;
    TestTree tree{"/fake/r", fixtureItems()};
    QuorvaViewModel map;
    CleanupListStore list;
    SettingsStore settings;
    FileListViewModel fileList;
    BiggestFilesViewModel biggest;
    CategoriesViewModel categories;
    FakeFileOperations files;
    // What the chooser answers next. The path is never opened by the tests, as the file layer
    // merely records it.
    ChosenFolder chooserAnswer = chosen("/dest");
    // Runs inside the chooser, after the request is recorded and before the answer is given, so a
    // test can change the window's state while the operation waits for a folder.
    std::function<void()> duringChooser;
    FolderRequest lastRequest;
    int chooserCalls = 0;
    // A tree the window holds besides the one on screen (a cached scan).
    FileNodePtr heldRoot;
    // Roots in the order they were reported changed, one entry per report. The pointers do not own
    // the trees and are kept for comparing.
    std::vector<const FileNode*> changedTrees;
    // Most tests look at the banner, which only a Trash that frees the space sets off.
    bool trashKeepsSpace = false;
    // Declared last because it is given pointers to the members above: it is built after them and
    // destroyed before them.
    CleanupOperations operations;
};

// One operation on the cleanup list from start to end.
enum class Operation { trash, move, copy, evict };

// Paths are relative to the fixture's root. Fields a case leaves out are empty, which means no
// failures, focus on the root before and after, no alert and no banner. expectedGone names what
// leaves the tree, so it stays empty for an eviction, where the item loses its local bytes but
// keeps its node.
struct OperationCase {
    const char* name;
    Operation operation;
    std::vector<std::string> listed;
    std::set<std::string> failing;
    std::string focusBefore; // "" for the root
    std::vector<std::string> expectedCalls;
    std::vector<std::string> expectedGone;
    std::vector<std::string> expectedListed;
    std::string expectedFocus;
    std::vector<std::string> expectedAlertNames;
    std::optional<int64_t> expectedBanner;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OperationCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const OperationCase& c, std::ostream* os) {
    *os << c.name;
}

class CleanupOperationTable : public CleanupOperationsTest,
                              public ::testing::WithParamInterface<OperationCase> {};

// Runs one case from the request to the end of its batch, then checks everything that has to agree
// afterwards: the recorded calls, the tree and its totals, the list, the focus and history, the
// number of refreshes, and the alert and banner.
TEST_P(CleanupOperationTable, ActsOnceOnEachOutermostItemAndKeepsEverythingInStep) {
    const OperationCase& c = GetParam();
    files.failing.clear();
    for (const std::string& path : c.failing)
        files.failing.insert(tree.pathOf(path));
    listItems(c.listed);
    if (!c.focusBefore.empty())
        map.focus(tree[c.focusBefore]);
    const int64_t rootAllocatedBefore = tree.root()->allocatedSize();

    // The spies are set up after the list is filled and the focus moved, so they count the
    // operation's own signals and none from the preparation.
    QSignalSpy rebuilds(&fileList, &FileListViewModel::rowsChanged);
    QSignalSpy biggestRefreshes(&biggest, &BiggestFilesViewModel::entriesChanged);
    QSignalSpy categoryRefreshes(&categories, &CategoriesViewModel::summariesChanged);
    QSignalSpy revisions(&map, &QuorvaViewModel::treeRevisionChanged);

    switch (c.operation) {
    case Operation::trash:
        operations.requestTrashOfCleanupList();
        ASSERT_TRUE(operations.activeSheet());
        EXPECT_EQ(operations.activeSheet()->id(), QStringLiteral("trash"));
        operations.confirmTrash();
        ASSERT_TRUE(finish());
        break;
    case Operation::move:
        operations.requestMoveOfCleanupList();
        ASSERT_TRUE(operations.activeSheet());
        operations.confirmMove();
        EXPECT_FALSE(operations.activeSheet()) << "the sheet closes before the chooser opens";
        // finish() just looks for a batch that is not running, which is also true before one has
        // begun. Waiting for the chooser first keeps the test from going on too early.
        ASSERT_TRUE(test::waitFor([&] { return chooserCalls == 1; }));
        ASSERT_TRUE(finish());
        break;
    case Operation::copy:
        operations.copyCleanupList();
        ASSERT_TRUE(test::waitFor([&] { return chooserCalls == 1; }));
        ASSERT_TRUE(finish());
        break;
    case Operation::evict:
        operations.removeDownloadsOfCleanupList();
        ASSERT_TRUE(finish());
        break;
    }
    EXPECT_FALSE(operations.activeSheet());

    EXPECT_EQ(calledPaths(), c.expectedCalls);
    for (const std::string& path : c.expectedGone)
        EXPECT_FALSE(inTree(path)) << path;
    // Adds up by call and not by listed item, so nothing is counted twice. With "a/a1", "a" and
    // "a/deep/d1" listed there is a single call for "a", worth 3 MiB and 1024 bytes. A node that
    // was taken out still tells its size, which is what makes this sum possible after the fact.
    int64_t goneBytes = 0;
    for (const auto& call : files.calls) {
        const std::string relative = call.path.substr(tree.rootPath().size() + 1);
        const bool gone =
            std::find(c.expectedGone.begin(), c.expectedGone.end(), relative) != c.expectedGone.end();
        if (gone && !tree[relative]->sharesStorage())
            goneBytes += tree[relative]->allocatedSize();
        if (!gone && c.operation != Operation::evict) {
            EXPECT_TRUE(inTree(relative)) << relative << " stays where it was";
        }
    }
    if (c.operation == Operation::trash || c.operation == Operation::move) {
        EXPECT_EQ(tree.root()->allocatedSize(), rootAllocatedBefore - goneBytes);
    }
    // Holds for all four operations. An eviction also lowers the allocated total, though no node
    // leaves the tree.
    EXPECT_EQ(map.spaceAccounting()->enumeratedAllocatedSize, tree.root()->allocatedSize());
    EXPECT_EQ(listedPaths(), c.expectedListed);

    EXPECT_EQ(map.focusedNode(), c.expectedFocus.empty() ? tree.root() : tree[c.expectedFocus]);
    for (const FileNodePtr& entry : map.history())
        EXPECT_TRUE(isInTree(*entry, *tree.root())) << "the history keeps no removed folder";

    // The panels are recomputed once after a change of the tree; the folder list follows
    // each group of finished items, and the map lays itself out again at most once for
    // each. A copy into a folder outside the tree changes nothing.
    const int refreshes = c.operation == Operation::copy ? 0 : 1;
    if (refreshes == 0) {
        EXPECT_EQ(rebuilds.count(), 0);
    } else {
        EXPECT_GE(rebuilds.count(), 1);
    }
    EXPECT_EQ(biggestRefreshes.count(), refreshes);
    EXPECT_EQ(categoryRefreshes.count(), refreshes);
    // Two trashed items allow two new layouts, and a copy allows none. An eviction removes no
    // node, so its one change is allowed for separately.
    EXPECT_LE(revisions.count(), int(c.expectedGone.size()) + (c.operation == Operation::evict ? 1 : 0));

    std::vector<std::string> alertNames;
    // The names come in the order the items were worked through, and each message is the file
    // layer's own, passed on unchanged.
    for (const OperationError& error : operations.operationErrors()) {
        alertNames.push_back(error.nodeName);
        EXPECT_EQ(error.message, files.failureMessage);
    }
    EXPECT_EQ(alertNames, c.expectedAlertNames);
    EXPECT_EQ(operations.showingErrorAlert(), !c.expectedAlertNames.empty());
    EXPECT_EQ(operations.coffeeMomentBytes(), c.expectedBanner);
}

// The name is the test's suffix, so it must be unique and made of letters and digits. The expected
// lists show how the operations choose their items: something inside a listed folder gets no call
// of its own, and a placeholder on the list is passed over by the Trash. "c" and "e" give 1200
// MiB, above the 1024 MiB the banner needs, even when "b" fails between them. An evicted item
// leaves the list although it stays in the tree, while a copy leaves the list whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanupOperationTable,
    ::testing::Values(OperationCase{.name = "AFailureMidListKeepsGoingAndKeepsTheFailedItem",
                                    .operation = Operation::trash,
                                    .listed = {"a/a1", "b", "a/a2"},
                                    .failing = {"b"},
                                    .expectedCalls = {"a/a1", "b", "a/a2"},
                                    .expectedGone = {"a/a1", "a/a2"},
                                    .expectedListed = {"b"},
                                    .expectedAlertNames = {"b"}},
                      OperationCase{.name = "ItemsInsideAListedFolderGoWithIt",
                                    .operation = Operation::trash,
                                    .listed = {"a/a1", "a", "a/deep/d1"},
                                    .expectedCalls = {"a"},
                                    .expectedGone = {"a"},
                                    .expectedListed = {}},
                      OperationCase{.name = "TrashingAFolderAboveTheFocusMovesTheFocusToItsParent",
                                    .operation = Operation::trash,
                                    .listed = {"a"},
                                    .focusBefore = "a/deep",
                                    .expectedCalls = {"a"},
                                    .expectedGone = {"a"},
                                    .expectedListed = {}},
                      OperationCase{.name = "TrashingAnUnrelatedItemLeavesTheFocus",
                                    .operation = Operation::trash,
                                    .listed = {"b"},
                                    .focusBefore = "a/deep",
                                    .expectedCalls = {"b"},
                                    .expectedGone = {"b"},
                                    .expectedListed = {},
                                    .expectedFocus = "a/deep"},
                      OperationCase{.name = "ReclaimingAtLeastOneGibShowsTheBanner",
                                    .operation = Operation::trash,
                                    .listed = {"c", "e"},
                                    .expectedCalls = {"c", "e"},
                                    .expectedGone = {"c", "e"},
                                    .expectedListed = {},
                                    .expectedBanner = 1200 * kMiB},
                      OperationCase{.name = "AFailureAndALargeReclaimShowBothAlertAndBanner",
                                    .operation = Operation::trash,
                                    .listed = {"c", "b", "e"},
                                    .failing = {"b"},
                                    .expectedCalls = {"c", "b", "e"},
                                    .expectedGone = {"c", "e"},
                                    .expectedListed = {"b"},
                                    .expectedAlertNames = {"b"},
                                    .expectedBanner = 1200 * kMiB},
                      OperationCase{.name = "PlaceholdersAreNotOfferedForTheTrash",
                                    .operation = Operation::trash,
                                    .listed = {"cloud/ph", "b"},
                                    .expectedCalls = {"b"},
                                    .expectedGone = {"b"},
                                    .expectedListed = {"cloud/ph"}},
                      OperationCase{.name = "AMoveTakesEachItemOutOfTheTree",
                                    .operation = Operation::move,
                                    .listed = {"b", "a/a1", "a"},
                                    .failing = {"b"},
                                    .expectedCalls = {"b", "a"},
                                    .expectedGone = {"a"},
                                    .expectedListed = {"b"},
                                    .expectedAlertNames = {"b"}},
                      OperationCase{.name = "ACopyLeavesTreeAndListAsTheyWere",
                                    .operation = Operation::copy,
                                    .listed = {"b", "a", "a/a1"},
                                    .expectedCalls = {"b", "a"},
                                    .expectedGone = {},
                                    .expectedListed = {"b", "a", "a/a1"}},
                      OperationCase{.name = "AnEvictionActsOnDownloadedItemsOnly",
                                    .operation = Operation::evict,
                                    .listed = {"cloud/dl", "b", "cloud/ph"},
                                    .expectedCalls = {"cloud/dl"},
                                    .expectedGone = {},
                                    .expectedListed = {"b", "cloud/ph"}}),
    [](const ::testing::TestParamInfo<OperationCase>& info) { return std::string(info.param.name); });

TEST_F(CleanupOperationsTest, PanelsWalkedOnAWorkerCatchUpWithTheTrashAfterTheConfirmationReturns) {
    // As for a tree too large to walk within an event: the panels work it out afterwards.
    biggest.setForegroundBudget(0);
    categories.setForegroundBudget(0);
    // The first walk has to be finished before anything is trashed, or there would be no earlier
    // figures for the panels to keep showing.
    biggest.refresh(tree.root(), 10);
    categories.refresh(tree.root());
    ASSERT_TRUE(test::waitFor([&] { return !biggest.isUpdating() && !categories.isUpdating(); }));
    const int64_t totalBefore = categories.totalBytes();
    listItems({"c", "e"});
    // As the batch ends, the panels have just been asked again and are still walking.
    bool updatingAtTheEnd = false;
    int64_t totalAtTheEnd = 0;
    // Sampled inside the signal, because by the time finish() returns the event loop may already
    // have delivered the results of the new walk.
    QObject::connect(&operations, &CleanupOperations::batchFinished, [&] {
        updatingAtTheEnd = biggest.isUpdating() && categories.isUpdating();
        totalAtTheEnd = categories.totalBytes();
    });
    operations.requestTrashOfCleanupList();
    operations.confirmTrash();
    ASSERT_TRUE(finish());
    EXPECT_TRUE(updatingAtTheEnd);
    EXPECT_EQ(totalAtTheEnd, totalBefore) << "the figures of before stay up meanwhile";
    ASSERT_TRUE(test::waitFor([&] { return !biggest.isUpdating() && !categories.isUpdating(); }));
    // "c" and "e" took 600 MiB each.
    EXPECT_EQ(categories.totalBytes(), totalBefore - 1200 * kMiB);
    for (const BiggestFilesViewModel::Entry& entry : biggest.entries())
        EXPECT_TRUE(isInTree(*entry.node, *tree.root())) << entry.node->name();
    // With the two large files gone, "cloud/dl" comes first with its 5 MiB, before "s" and
    // "cloud/ph" at 4 MiB and "b" at 3 MiB.
    EXPECT_EQ(biggest.entries().front().node, tree["cloud/dl"]);
}

// Checks how a destination is made: the chosen folder, a slash and the item's name. "b" and "a"
// are listed in that order, so the even calls go to "/dest/b" and the odd ones to "/dest/a".
TEST_F(CleanupOperationsTest, MovesAndCopiesGoToTheChosenFolderUnderTheItemsName) {
    listItems({"b", "a"});
    // The copy comes first since it leaves both tree and list as they were. A move first would
    // take the items away and leave nothing to copy.
    operations.copyItems(list.items());
    ASSERT_TRUE(finish());
    EXPECT_EQ(lastRequest.prompt, QStringLiteral("Choose Destination"));
    operations.moveItems(list.items());
    ASSERT_TRUE(finish());
    // Two items copied and then moved make four calls: 0 and 1 are copies, 2 and 3 are moves.
    ASSERT_EQ(files.calls.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(files.calls[i].destination, i % 2 == 0 ? "/dest/b" : "/dest/a");
    EXPECT_EQ(files.calls[0].operation, "copy");
    EXPECT_EQ(files.calls[2].operation, "move");
}

// Separates the two ways a chooser can fail to give a folder: a cancel is silent, while an
// unusable answer raises the alert. In both cases the file layer is not called, and the item keeps
// its place in the tree.
TEST_F(CleanupOperationsTest, ACancelledOrRefusedChooserChangesNothing) {
    listItems({"b"});
    chooserAnswer = ChosenFolder::cancelled();
    operations.moveItems(list.items());
    operations.copyItems(list.items());
    EXPECT_TRUE(files.calls.empty());
    EXPECT_FALSE(operations.showingErrorAlert());
    EXPECT_TRUE(inTree("b"));
    EXPECT_EQ(list.items().size(), 1u);

    // A folder the chooser answered that is not a folder by its bytes is refused, and said so.
    chooserAnswer = {ChosenFolder::Outcome::unusable, "/gone\xef\xbf\xbd", QStringLiteral("Not a folder.")};
    operations.moveItems(list.items());
    EXPECT_TRUE(files.calls.empty());
    ASSERT_TRUE(operations.showingErrorAlert());
    // The line is made of the path the chooser answered and the chooser's own reason, not of the
    // name of an item.
    EXPECT_EQ(operations.errorAlertMessage(), QStringLiteral("/gone\uFFFD: Not a folder."));
    EXPECT_TRUE(inTree("b"));
}

// A name with a line break or bytes that are not UTF-8 must not split its failure over two
// lines of the alert or garble the lines around it.
TEST_F(CleanupOperationsTest, EachFailureOfTheAlertIsOneLineWhateverTheItemsName) {
    TestTree awkward("/fake/w", {{.path = "two\nlines", .size = 10}, {.path = "bad\xff\xfe", .size = 10}});
    map.setRoot(awkward.root(), std::nullopt, false);
    // Both items have to fail, since only failures are given a line in the alert.
    files.failing = {awkward.pathOf("two\nlines"), awkward.pathOf("bad\xff\xfe")};
    operations.moveItems({awkward["two\nlines"], awkward["bad\xff\xfe"]});
    ASSERT_TRUE(finish());

    ASSERT_TRUE(operations.showingErrorAlert());
    const QString failure = QString::fromStdString(files.failureMessage);
    // Splitting at line breaks must give exactly two parts. A raw line break in the first name
    // would make three. The expected text has a backslash and an "n" in its place, and the two
    // bytes that are not UTF-8 are written out as hexadecimal escapes.
    EXPECT_EQ(operations.errorAlertMessage().split(u'\n'),
              (QStringList{QStringLiteral("two\\nlines: ") + failure,
                           QStringLiteral("bad\\xff\\xfe: ") + failure}));
}

// Follows one rule through its stages: a node is acted on only while it hangs in a tree the window
// holds. It is checked for a single row, between request and confirmation, for the cleanup list,
// and last for a second tree that the window does hold.
TEST_F(CleanupOperationsTest, NodesNoLongerInATreeTheWindowHoldsAreRefusedAtRequestAndAtConfirmation) {
    // A node of another tree (a rescan replaced the one it came from).
    TestTree other("/fake/r", {{.path = "b", .size = 10}});
    // This node has the same path as the fixture's own "b", so a comparison of paths would let it
    // through. What counts is the tree it belongs to.
    operations.requestTrash(other["b"]);
    EXPECT_FALSE(operations.activeSheet());
    ASSERT_TRUE(operations.showingErrorAlert());
    EXPECT_EQ(operations.operationErrors().size(), 1u);
    EXPECT_EQ(operations.operationErrors()[0].message, CleanupOperations::detachedMessage().toStdString());
    // Clears the first failure, so that the count after the next attempt covers that attempt
    // alone.
    operations.acknowledgeErrorAlert();

    // Taken out of the tree between the request and the confirmation: it answers "/" + its
    // name as its location now, which must never reach the disk.
    operations.requestTrash(tree["b"]);
    ASSERT_TRUE(operations.activeSheet());
    // Taken out behind the operation's back while its sheet is open. The sheet still holds the
    // node, so the check at the request is not enough and has to be repeated at the confirmation.
    TreeMutator::remove(*tree["b"]);
    operations.confirmTrash();
    ASSERT_TRUE(finish());
    EXPECT_TRUE(files.calls.empty());
    ASSERT_EQ(operations.operationErrors().size(), 1u);
    EXPECT_EQ(operations.operationErrors()[0].nodeName, "b");

    // The cleanup bar offers only what the window's trees still hold.
    list.add(other["b"]);
    list.add(tree["a/a1"]);
    operations.requestTrashOfCleanupList();
    ASSERT_TRUE(operations.activeSheet());
    // Of the two listed nodes the one from the other tree is left out without keeping the sheet
    // from opening. It stays on the list and becomes actionable below.
    ASSERT_EQ(operations.activeSheet()->nodes.size(), 1u);
    EXPECT_EQ(operations.activeSheet()->nodes[0], tree["a/a1"]);
    operations.dismissSheet();

    // A cached scan of another source is a tree the window holds: its items stay actionable
    // while another tree is on screen, and its sizes follow.
    heldRoot = other.root();
    operations.requestTrashOfCleanupList();
    ASSERT_EQ(operations.activeSheet()->nodes.size(), 2u);
    operations.confirmTrash();
    ASSERT_TRUE(finish());
    // Both trees have the root "/fake/r", so the calls for either can be shown as relative paths,
    // in the order of the list.
    EXPECT_EQ(calledPaths(), (std::vector<std::string>{"b", "a/a1"}));
    // "b" was the only item of that tree.
    EXPECT_EQ(other.root()->allocatedSize(), 0);
    EXPECT_TRUE(list.items().empty());
}

// Covers the time between the confirmation and the chooser's answer, when a rescan can put a new
// tree on screen. The nodes were valid when the sheet opened, so they have to be checked once more
// after the folder is chosen.
TEST_F(CleanupOperationsTest, ATreeReplacedWhileTheChooserIsOpenRefusesTheOldNodes) {
    listItems({"b", "a"});
    TestTree rescanned("/fake/r", fixtureItems());
    // The new tree has the same paths and sizes as the old one. Nothing but the identity of the
    // nodes tells them apart.
    duringChooser = [&] { map.setRoot(rescanned.root(), std::nullopt, false); };
    operations.requestMoveOfCleanupList();
    operations.confirmMove();
    ASSERT_TRUE(test::waitFor([&] { return chooserCalls == 1; }));
    EXPECT_TRUE(files.calls.empty()) << "no node of the replaced tree is moved";
    // One failure for each of the two listed items.
    EXPECT_EQ(operations.operationErrors().size(), 2u);

    operations.acknowledgeErrorAlert();
    // Now the node is out of date from the start and not just when the chooser answers. It is
    // refused all the same, and the alert counts this attempt alone because the last one was
    // acknowledged.
    operations.copyItems({tree["b"]});
    ASSERT_TRUE(finish());
    EXPECT_TRUE(files.calls.empty());
    EXPECT_EQ(operations.operationErrors().size(), 1u);
}

// Puts "a" and "a/deep" into the history, moves on to "cloud" and then trashes "a". Both folders
// are gone with it, the second without having been listed itself, so both must leave the history.
TEST_F(CleanupOperationsTest, GoingBackAfterATrashNeverFocusesATrashedFolder) {
    map.focus(tree["a"]);
    map.focus(tree["a/deep"]);
    map.focus(tree["cloud"]);
    listItems({"a"});
    operations.requestTrashOfCleanupList();
    operations.confirmTrash();
    ASSERT_TRUE(finish());
    EXPECT_EQ(map.focusedNode(), tree["cloud"]);
    // At most three folders were visited before "cloud", so four steps go past the beginning.
    // Going back there has to leave the focus on the root.
    for (int i = 0; i < 4; ++i) {
        map.goBack();
        EXPECT_TRUE(isInTree(*map.focusedNode(), *tree.root()));
    }
    EXPECT_EQ(map.focusedNode(), tree.root());
}

// Tests both sides of the limit: one byte less than 1 GiB shows nothing, exactly 1 GiB shows the
// banner.
TEST_F(CleanupOperationsTest, TheBannerNeedsOneGibAndComesOncePerWindow) {
    struct Case {
        int64_t bytes;
        bool shows;
    };
    for (const Case& c : {Case{kGiB - 1, false}, Case{kGiB, true}}) {
        TestTree big("/fake/big", {{.path = "x", .size = c.bytes}});
        map.setRoot(big.root(), std::nullopt, false);
        // A new object for each case, since it is the object that remembers whether the banner was
        // shown. It has no chooser and no callback for held trees: the Trash asks for no folder,
        // and the tree on screen is enough.
        CleanupOperations fresh({.map = &map,
                                 .cleanupList = &list,
                                 .settings = &settings,
                                 .fileList = &fileList,
                                 .biggestFiles = &biggest,
                                 .categories = &categories,
                                 .trashKeepsSpace = [](const FileNode&) { return false; }},
                                &files, {});
        fresh.requestTrash(big["x"]);
        fresh.confirmTrash();
        ASSERT_TRUE(finish(fresh));
        EXPECT_EQ(fresh.coffeeMomentBytes().has_value(), c.shows) << c.bytes;
        if (!c.shows)
            continue;
        fresh.dismissCoffeeMoment();
        EXPECT_FALSE(fresh.coffeeMomentBytes());
        // A second large reclaim in the same window shows nothing, dismissed or not.
        TestTree again("/fake/again", {{.path = "y", .size = 2 * kGiB}});
        map.setRoot(again.root(), std::nullopt, false);
        fresh.requestTrash(again["y"]);
        fresh.confirmTrash();
        ASSERT_TRUE(finish(fresh));
        EXPECT_FALSE(fresh.coffeeMomentBytes());
        // Dismissing the banner hides it but does not reset this, which is what holds back the
        // second one.
        EXPECT_TRUE(fresh.coffeeMomentShownThisSession());
    }
}

// Evicts a folder along with a file listed from inside it. Both files below have to give up their
// allocated size and change status with the folder, or the totals would no longer be the sums of
// what lies beneath them.
TEST_F(CleanupOperationsTest, EvictingAFolderTakesItsWholeSubtreeSoNoSizeGoesNegativeLater) {
    TestTree cloudTree("/fake/c",
                       {{.path = "docs/one", .size = 3 * kMiB, .cloud = CloudStatus::cloudDownloaded},
                        {.path = "docs/two", .size = 2 * kMiB, .cloud = CloudStatus::cloudDownloaded},
                        {.path = "other", .size = 1 * kMiB}});
    map.setRoot(cloudTree.root(), std::nullopt, false);
    const FileNodePtr docs = cloudTree["docs"];
    // "docs" exists because of the paths below it and has no item of its own, so it starts as
    // notApplicable. The cleanup list evicts downloaded items only and would pass it over.
    docs->setCloudStatus(CloudStatus::cloudDownloaded);
    list.add(docs);
    list.add(cloudTree["docs/one"]);
    operations.removeDownloadsOfCleanupList();
    ASSERT_TRUE(finish());

    ASSERT_EQ(files.calls.size(), 1u) << "the file inside goes with its folder";
    EXPECT_EQ(docs->allocatedSize(), 0);
    EXPECT_EQ(docs->cloudStatus(), CloudStatus::cloudPlaceholder);
    EXPECT_EQ(cloudTree["docs/one"]->allocatedSize(), 0);
    EXPECT_EQ(cloudTree["docs/one"]->cloudStatus(), CloudStatus::cloudPlaceholder);
    // Of 6 MiB, the 3 and 2 MiB inside "docs" are given up and the 1 MiB of "other" remains.
    EXPECT_EQ(cloudTree.root()->allocatedSize(), 1 * kMiB);
    EXPECT_EQ(cloudTree.root()->logicalSize(), 6 * kMiB) << "logical sizes stay";
    EXPECT_TRUE(list.items().empty());

    // Trashing a file of the evicted folder later takes nothing more off its folders.
    operations.requestTrash(cloudTree["docs/two"]);
    operations.confirmTrash();
    ASSERT_TRUE(finish());
    // Had the eviction set just the folder to 0 and left 2 MiB on "docs/two", this removal would
    // have taken the folder to -2 MiB and the root to -1 MiB.
    EXPECT_EQ(docs->allocatedSize(), 0);
    EXPECT_EQ(cloudTree.root()->allocatedSize(), 1 * kMiB);
}

// The command on a single row skips the check of the status that the cleanup list makes. "b" is no
// cloud item, yet it reaches the file layer, as the failure set up for it shows.
TEST_F(CleanupOperationsTest, RemoveDownloadOfOneRowEvictsItWhateverItsStatus) {
    const int64_t before = tree["cloud"]->allocatedSize();
    operations.removeDownload(tree["cloud/dl"]);
    ASSERT_TRUE(finish());
    EXPECT_EQ(tree["cloud/dl"]->cloudStatus(), CloudStatus::cloudPlaceholder);
    EXPECT_EQ(tree["cloud/dl"]->allocatedSize(), 0);
    EXPECT_EQ(tree["cloud/dl"]->logicalSize(), 5 * kMiB);
    // The folder goes from 5 MiB to 0, since the placeholder beside the evicted file took no room
    // to begin with.
    EXPECT_EQ(tree["cloud"]->allocatedSize(), before - 5 * kMiB);
    EXPECT_TRUE(inTree("cloud/dl"));

    files.failing.insert(tree.pathOf("b"));
    operations.removeDownload(tree["b"]);
    ASSERT_TRUE(finish());
    ASSERT_TRUE(operations.showingErrorAlert());
    EXPECT_EQ(operations.errorAlertMessage(),
              QStringLiteral("b: ") + QString::fromStdString(files.failureMessage));
    // A failed eviction leaves the sizes alone.
    EXPECT_EQ(tree["b"]->allocatedSize(), 3 * kMiB);
}

// "b" is not a cloud item and "cloud/ph" has no local copy left to remove, so no batch starts.
// That is why the checks follow directly, without finish().
TEST_F(CleanupOperationsTest, RemoveDownloadWithoutDownloadedItemsDoesNothingAtAll) {
    listItems({"b", "cloud/ph"});
    QSignalSpy rebuilds(&fileList, &FileListViewModel::rowsChanged);
    operations.removeDownloadsOfCleanupList();
    EXPECT_TRUE(files.calls.empty());
    EXPECT_EQ(rebuilds.count(), 0);
}

// A later success must not wipe out a failure the user has not yet seen. The failures stay until
// they are acknowledged, which clears the list and closes the alert together.
TEST_F(CleanupOperationsTest, AnOperationWithoutFailuresLeavesTheLastFailuresAlone) {
    files.failing.insert(tree.pathOf("b"));
    operations.requestTrash(tree["b"]);
    operations.confirmTrash();
    ASSERT_TRUE(finish());
    ASSERT_EQ(operations.operationErrors().size(), 1u);
    operations.requestTrash(tree["c"]);
    operations.confirmTrash();
    ASSERT_TRUE(finish());
    EXPECT_EQ(operations.operationErrors().size(), 1u);
    EXPECT_TRUE(operations.showingErrorAlert());
    operations.acknowledgeErrorAlert();
    EXPECT_TRUE(operations.operationErrors().empty());
    EXPECT_FALSE(operations.showingErrorAlert());
}

// Walks through the sheets one after another without confirming any that would act, so the file
// layer must still be unused near the end.
TEST_F(CleanupOperationsTest, SheetsCarryTheirItemsAndOnlyTheirOwnButtonActs) {
    // Empty lists open nothing; a single placeholder row can still be offered for the Trash.
    operations.requestTrashOfCleanupList();
    operations.requestMoveOfCleanupList();
    EXPECT_FALSE(operations.activeSheet());
    listItems({"cloud/ph"});
    // The same placeholder is refused here and accepted below: the cleanup list filters such items
    // out and then has nothing to offer, while a request for the single row names it outright.
    operations.requestTrashOfCleanupList();
    EXPECT_FALSE(operations.activeSheet());
    operations.requestTrash(tree["cloud/ph"]);
    ASSERT_TRUE(operations.activeSheet());
    EXPECT_EQ(operations.activeSheet()->nodes, std::vector<FileNodePtr>{tree["cloud/ph"]});

    // The move sheet's confirmation does nothing for a trash sheet, and the other way round.
    operations.confirmMove();
    EXPECT_TRUE(operations.activeSheet());
    operations.dismissSheet();
    operations.requestMove(tree["b"]);
    // The sheet has to stay open as well as do nothing, hence the check of its id afterwards.
    operations.confirmTrash();
    EXPECT_EQ(operations.activeSheet()->id(), QStringLiteral("move"));
    EXPECT_TRUE(files.calls.empty());
    // Opening another sheet replaces the one on screen, with no dismissal in between.
    operations.showItemInfo(tree["b"]);
    EXPECT_EQ(operations.activeSheet()->id(), QStringLiteral("itemInfo"));
    operations.dismissSheet();
    EXPECT_FALSE(operations.activeSheet());
}

// The file work runs on the operation's own thread, one item after another, while the
// window's event loop goes on turning; each item is applied as soon as it is done.
TEST_F(CleanupOperationsTest, TheFileLayerWorksOffTheGuiThreadAndEachItemIsAppliedAsItIsDone) {
    // The fake stops inside its call for "c" until it is released, which gives the test a fixed
    // moment with "b" done, "c" begun and "e" not started.
    files.holdAt(tree.pathOf("c"));
    listItems({"b", "c", "e"});
    operations.requestTrashOfCleanupList();
    operations.confirmTrash();
    // waitFor turns the event loop of this thread. If the file work ran here too, the held call
    // would block the thread and the condition could not be looked at.
    ASSERT_TRUE(test::waitFor([&] { return files.holding() == tree.pathOf("c"); }))
        << "the window waited for the file layer instead of turning its event loop";
    EXPECT_TRUE(operations.isBatchRunning());
    ASSERT_TRUE(test::waitFor([&] { return !inTree("b"); }))
        << "b is done and applied while c is in the works";
    EXPECT_TRUE(inTree("c"));
    EXPECT_TRUE(inTree("e"));
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"c", "e"}));
    EXPECT_TRUE(list.isLocked()) << "nobody changes the list while its items are being worked through";
    // Neither change may take effect. Adding an item or removing "c" now would leave the list out
    // of step with the batch that is working through it.
    list.add(tree["a/a1"]);
    list.remove(tree["c"]);
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"c", "e"}));

    // Without this the worker would stay inside the call for "c" and the batch could not end.
    files.release();
    ASSERT_TRUE(finish());
    EXPECT_FALSE(inTree("c"));
    EXPECT_FALSE(inTree("e"));
    EXPECT_FALSE(list.isLocked());
    const std::vector<FakeFileOperations::Call> calls = files.callsSoFar();
    ASSERT_EQ(calls.size(), 3u);
    for (const FakeFileOperations::Call& call : calls) {
        // Different from the test's thread, and the same for all three calls.
        EXPECT_NE(call.thread, std::this_thread::get_id()) << call.path;
        EXPECT_EQ(call.thread, calls[0].thread) << "one worker, items one after another";
        EXPECT_EQ(call.scanRoot, tree.rootPath()) << "the layer learns the root of the scan";
    }
}

// Finished items are applied a few at a time, one event each, so the window paints in
// between: every item still leaves exactly once, every held tree of the place changes in
// the same slice, and the panels are worked out once at the end.
TEST_F(CleanupOperationsTest, ItemsAppliedOneAnEventLeaveOnceAndThePanelsFollowOnce) {
    TestTree held{"/fake/r", fixtureItems()};
    heldRoot = held.root();
    // A budget of zero is used up by the first item, so each event applies one finished item and
    // then returns to the event loop.
    operations.setSliceBudget(std::chrono::nanoseconds(0));
    // What is left of the list below once "a/a1" is dropped, because it goes with "a".
    const std::vector<std::string> outermost = {"a", "b", "c", "e", "s"};
    int64_t logical = 0, reclaimed = 0;
    for (const std::string& path : outermost) {
        logical += tree[path]->logicalSize();
        // An item that shares its storage frees nothing when it is trashed, so "s" counts towards
        // the logical size but not towards the banner's figure.
        reclaimed += tree[path]->sharesStorage() ? 0 : tree[path]->allocatedSize();
    }
    const int64_t logicalBefore = tree.root()->logicalSize(), heldBefore = held.root()->logicalSize();
    listItems({"a", "a/a1", "b", "c", "e", "s"});
    int panelRefreshes = 0;
    // Signals sent while a walk is still going on are left out, so this counts finished refreshes.
    QObject::connect(&categories, &CategoriesViewModel::summariesChanged, [&] {
        if (!categories.isUpdating())
            ++panelRefreshes;
    });
    operations.requestTrashOfCleanupList();
    operations.confirmTrash();
    ASSERT_TRUE(finish());
    // The end of the batch does not wait for the panels, so the last walk may still be under way.
    ASSERT_TRUE(test::waitFor([&] { return !categories.isUpdating(); }));

    EXPECT_EQ(calledPaths(), outermost);
    for (const std::string& path : outermost) {
        EXPECT_FALSE(inTree(path)) << path;
        EXPECT_FALSE(isInTree(*held[path], *held.root())) << path;
    }
    EXPECT_EQ(tree.root()->logicalSize(), logicalBefore - logical);
    EXPECT_EQ(held.root()->logicalSize(), heldBefore - logical);
    EXPECT_TRUE(list.items().empty());
    // The bytes are those of a single tree, 1206 MiB and 1024 bytes. Adding up both held trees
    // would show twice as much.
    EXPECT_EQ(operations.coffeeMomentBytes(), reclaimed) << "each item frees its space once, in one tree";
    // One slice an item: each slice changed both trees together.
    ASSERT_EQ(changedTrees.size(), 2 * outermost.size());
    for (size_t i = 0; i < changedTrees.size(); i += 2)
        EXPECT_NE(changedTrees[i], changedTrees[i + 1]) << "slice " << i / 2;
    EXPECT_EQ(panelRefreshes, 1);
}

// Tries the ways to start something else while "b" is held in the file layer. Requests open no
// sheet, and the direct commands are dropped, not queued: after the release "b" is still the only
// call.
TEST_F(CleanupOperationsTest, NoOtherOperationStartsWhileOneRuns) {
    files.holdAt(tree.pathOf("b"));
    listItems({"b"});
    operations.requestTrashOfCleanupList();
    operations.confirmTrash();
    ASSERT_TRUE(test::waitFor([&] { return !files.holding().empty(); }));
    operations.requestTrash(tree["c"]);
    operations.requestMove(tree["c"]);
    EXPECT_FALSE(operations.activeSheet());
    operations.copyItems({tree["c"]});
    operations.moveItems({tree["c"]});
    operations.removeDownload(tree["cloud/dl"]);
    // The copy and the move are turned away before a folder is asked for, so the user does not
    // choose one for nothing.
    EXPECT_EQ(chooserCalls, 0);
    files.release();
    ASSERT_TRUE(finish());
    EXPECT_EQ(calledPaths(), std::vector<std::string>{"b"});
}

// After a moment the progress shows, with the item in the works counted and the bytes a
// move carries.
TEST_F(CleanupOperationsTest, ALongBatchShowsItsProgressAfterAMoment) {
    files.holdAt(tree.pathOf("e"));
    // The figures the fake reports for "e" while it is being held. The first is the number of
    // bytes carried so far.
    files.progress[tree.pathOf("e")] = {250 * kMiB, 3};
    QSignalSpy progressChanges(&operations, &CleanupOperations::batchProgressChanged);
    // "c" goes through at once and "e" is held, so the progress can be looked at with one item
    // done and one in the works.
    operations.moveItems({tree["c"], tree["e"]});
    ASSERT_TRUE(test::waitFor([&] { return !files.holding().empty(); }));
    EXPECT_FALSE(operations.batchProgress()) << "a short operation shows no progress at all";
    ASSERT_TRUE(test::waitFor([&] { return operations.batchProgress().has_value(); }));
    // 600 MiB of the finished "c" plus 250 MiB of the "e" in the works.
    ASSERT_TRUE(test::waitFor([&] { return operations.batchProgress()->bytesDone == 850 * kMiB; }));
    const BatchProgress progress = *operations.batchProgress();
    EXPECT_EQ(progress.kind, FileBatch::Kind::move);
    EXPECT_EQ(progress.itemsDone, 1u);
    EXPECT_EQ(progress.itemCount, 2u);
    EXPECT_EQ(progress.bytesTotal, 1200 * kMiB);
    EXPECT_FALSE(progress.stopping);
    files.release();
    ASSERT_TRUE(finish());
    EXPECT_FALSE(operations.batchProgress());
    // The progress appears and goes away again, which makes two changes at the least.
    EXPECT_GE(progressChanges.count(), 2);
}

// Cancel stops before the next item; the one in the works is put back by the layer; the
// alert says how far it got and names what was left.
TEST_F(CleanupOperationsTest, CancelStopsBetweenItemsAndInsideOneAndSaysWhatWasDone) {
    // With "c" held, the four items are in three states: "b" is moved, "c" is begun, and "e" and
    // "a" are not started.
    files.holdAt(tree.pathOf("c"));
    listItems({"b", "c", "e", "a"});
    operations.requestMoveOfCleanupList();
    operations.confirmMove();
    ASSERT_TRUE(test::waitFor([&] { return !files.holding().empty(); }));
    // There is no release() in this test. The held call has to notice the cancel itself, or the
    // batch would not end and finish() would fail.
    operations.cancelBatch();
    ASSERT_TRUE(operations.batchProgress()) << "the progress shows at once that it is stopping";
    EXPECT_TRUE(operations.batchProgress()->stopping);
    ASSERT_TRUE(finish());

    // "c" is among the calls because it had been started, though it ends up back in its place.
    EXPECT_EQ(calledPaths(), (std::vector<std::string>{"b", "c"})) << "nothing starts after a Cancel";
    EXPECT_FALSE(inTree("b"));
    for (const char* left : {"c", "e", "a"})
        EXPECT_TRUE(inTree(left)) << left;
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"c", "e", "a"}));
    ASSERT_TRUE(operations.showingErrorAlert());
    const QStringList lines = operations.errorAlertMessage().split(u'\n');
    ASSERT_EQ(lines.size(), 4);
    // An item that was put back does not count as moved. After this line come the items left
    // behind, in the order of the list. "c" has a different reason from the two that were never
    // started.
    EXPECT_EQ(lines[0], QStringLiteral("Stopped after moving 1 of 4 items. The others are where they were:"));
    EXPECT_EQ(lines[1], QStringLiteral("c: It was put back where it was."));
    EXPECT_EQ(lines[2], QStringLiteral("e: Left as it was: the operation was stopped."));
    EXPECT_EQ(lines[3], QStringLiteral("a: Left as it was: the operation was stopped."));
}

// A move that copied the item but could not remove all of the original keeps the node,
// which now shows what is left of it, read again from disk, and says so; an item the layer
// stopped and put back is reported as left alone.
TEST_F(CleanupOperationsTest, APartlyDoneMoveKeepsTheNodeWithWhatIsLeftAndTellsWhy) {
    const std::string real = QFile::encodeName(temp.filePath(QStringLiteral("real"))).toStdString();
    ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("real/a"))));
    QFile left(temp.filePath(QStringLiteral("real/a/left.bin")));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(QByteArray(5000, 'x'));
    left.close();
    // The root is the real folder, so that the node "a" leads to the files written above.
    TestTree scanned(real, {{.path = "a/moved.bin", .size = 1 * kMiB},
                            {.path = "a/left.bin", .size = 5000, .allocated = 8192},
                            {.path = "b", .size = 10},
                            {.path = "c", .size = 20}});
    map.setRoot(scanned.root(), std::nullopt, false);
    const FileNodePtr a = scanned["a"];
    list.add(a);
    map.focus(a);
    // Answers set by path replace the fake's usual result. "c" has none and is moved as normal.
    // The cancelled answer for "b" comes from the layer and not from cancelBatch(), so the batch
    // goes on to "c".
    files.answers[scanned.pathOf("a")] =
        FileOperationResult::partlyDone("It was copied, but some of the original could not be removed.");
    files.answers[scanned.pathOf("b")] = FileOperationResult::cancelled({});
    operations.moveItems({a, scanned["b"], scanned["c"]});
    ASSERT_TRUE(finish());

    EXPECT_TRUE(isInTree(*a, *scanned.root())) << "the node stays";
    EXPECT_EQ(map.focusedNode(), a);
    ASSERT_EQ(a->childCount(), 1u);
    // Compared by name, which holds whether the reading kept the old node or made a new one.
    EXPECT_EQ(a->children()[0]->name(), "left.bin");
    EXPECT_FALSE(isInTree(*scanned["a/moved.bin"], *scanned.root()));
    // Logical sizes are compared here because they follow from the 5000 bytes written. The
    // allocated size depends on the file system the test runs on.
    EXPECT_EQ(a->logicalSize(), 5000);
    // "b" keeps its 10 bytes. The 1 MiB of moved.bin and the 20 bytes of "c" are gone.
    EXPECT_EQ(scanned.root()->logicalSize(), 5000 + 10) << "what went away is taken off the totals";
    EXPECT_EQ(list.items(), std::vector<FileNodePtr>{a}) << "still listed: it is not gone";
    EXPECT_TRUE(isInTree(*scanned["b"], *scanned.root()));
    EXPECT_FALSE(isInTree(*scanned["c"], *scanned.root()));
    ASSERT_TRUE(operations.showingErrorAlert());
    // The count of 2 takes in "a", though it was only partly moved, and "c". "a" is named below it
    // all the same, because something of it was left behind.
    EXPECT_EQ(operations.errorAlertMessage(),
              QStringLiteral("Stopped after moving 2 of 3 items. The others are where they were:\n"
                             "a: It was copied, but some of the original could not be removed.\n"
                             "b: Left as it was: the operation was stopped."));
}

// An item trashed from one tree leaves every other tree the window holds of that place, with
// the totals and the cached figures following.
TEST_F(CleanupOperationsTest, ARemovalReachesEveryHeldTreeOfThePlaceByPath) {
    // A scan of the folder "a" alone, cached beside the tree on screen.
    TestTree folder(tree.pathOf("a"), {{.path = "a1", .size = 1 * kMiB},
                                       {.path = "a2", .size = 2 * kMiB},
                                       {.path = "deep/d1", .size = 1024}});
    heldRoot = folder.root();
    list.add(folder["a2"]);
    list.add(tree["a/a2"]);
    // The focus lies in one tree while the request below comes from the other, so it can only move
    // if the removal is carried over.
    map.focus(tree["a/deep"]);
    operations.requestTrash(folder["deep"]);
    operations.confirmTrash();
    ASSERT_TRUE(finish());
    EXPECT_FALSE(inTree("a/deep")) << "the tree on screen lost it too";
    EXPECT_EQ(map.focusedNode(), tree["a"]) << "the focus left what was removed there";
    // The root had 1211 MiB and 1024 bytes, and the 1024 bytes of "deep/d1" are gone.
    EXPECT_EQ(tree.root()->allocatedSize(), 1211 * kMiB);
    EXPECT_EQ(map.spaceAccounting()->enumeratedAllocatedSize, tree.root()->allocatedSize());
    // The 1 and 2 MiB of its two files remain.
    EXPECT_EQ(folder.root()->allocatedSize(), 3 * kMiB);
    EXPECT_NE(std::find(changedTrees.begin(), changedTrees.end(), folder.root().get()), changedTrees.end());
    EXPECT_NE(std::find(changedTrees.begin(), changedTrees.end(), tree.root().get()), changedTrees.end());

    // And the other way round: trashed from the tree on screen, gone from the cached one,
    // with the same item listed from either tree taken off the list.
    operations.requestTrash(tree["a/a2"]);
    operations.confirmTrash();
    ASSERT_TRUE(finish());
    EXPECT_FALSE(isInTree(*folder["a2"], *folder.root()));
    EXPECT_EQ(folder.root()->allocatedSize(), 1 * kMiB);
    // Both nodes for "a2" were listed, one from each tree. A single removal has to take both off,
    // or an entry for a file that is gone would stay behind.
    EXPECT_TRUE(list.items().empty());
}

// This system's Trash keeps every item on its own volume, so trashing gives nothing back
// until the Trash is emptied: the sheet says so and the banner does not count it.
TEST_F(CleanupOperationsTest, ATrashThatKeepsTheSpaceSaysSoAndFreesNothingForTheBanner) {
    trashKeepsSpace = true;
    // 1200 MiB are 1,258,291,200 bytes. The message counts in decimal units, hence 1.26 GB and not
    // 1.17.
    const std::vector<FileNodePtr> big{tree["c"], tree["e"]};
    EXPECT_EQ(
        operations.trashSheetMessage(big),
        QStringLiteral("This will reclaim 1.26 GB of disk space. The space comes back when the Trash is "
                       "emptied."));
    operations.requestTrash(tree["c"]);
    operations.confirmTrash();
    ASSERT_TRUE(finish());
    operations.requestTrash(tree["e"]);
    operations.confirmTrash();
    ASSERT_TRUE(finish());
    EXPECT_FALSE(inTree("c"));
    EXPECT_FALSE(operations.coffeeMomentBytes());
    // Since nothing was freed, the one showing the window allows has not been used up either.
    EXPECT_FALSE(operations.coffeeMomentShownThisSession());

    // The callback is asked again for each message, so the same object now gives the plain text
    // without the sentence about emptying the Trash.
    trashKeepsSpace = false;
    EXPECT_EQ(operations.trashSheetMessage({tree["b"]}), reclaimMessage(std::vector{tree["b"]}))
        << "a Trash that takes the bytes off the volume leaves the message as it was";
}

} // namespace
} // namespace qv

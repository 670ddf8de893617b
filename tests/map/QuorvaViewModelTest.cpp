/*
 * Pins down the state and the signals of the view model behind the map: the shown tree, the
 * focused node, the focus history with its index, and the plain display values. A typical test
 * brings a model into a state, then attaches a Spies object so that the setup is not counted, runs
 * one operation and compares both the getters and the exact set of signals fired. Plain values
 * announce changes only, while nodes and history announce every assignment. The last tests remove
 * nodes from the tree and check that the history is pruned to match.
 */
#include "map/QuorvaViewModel.h"
#include "model/core/TreeMutator.h"
#include "support/LayoutTestTree.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {
namespace {

using test::file;
using test::folder;
using Mode = QuorvaViewModel::VisualizationMode;

// One spy per signal of the model, read back as a name -> count map so a test states
// exactly which signals an operation fired.
class Spies {
public:
    // Connects to the model at once, so signals count from construction onwards. Tests create it
    // after their setup for that reason.
    explicit Spies(QuorvaViewModel& m) {
        add("root", &m, &QuorvaViewModel::rootNodeChanged);
        add("focus", &m, &QuorvaViewModel::focusedNodeChanged);
        add("accounting", &m, &QuorvaViewModel::spaceAccountingChanged);
        add("volume", &m, &QuorvaViewModel::isVolumeRootedSourceChanged);
        add("freeSpace", &m, &QuorvaViewModel::showFreeSpaceChanged);
        add("mode", &m, &QuorvaViewModel::visualizationModeChanged);
        add("revision", &m, &QuorvaViewModel::treeRevisionChanged);
        add("highlight", &m, &QuorvaViewModel::highlightedNodeIDChanged);
        add("selection", &m, &QuorvaViewModel::mapSelectionIDChanged);
        add("history", &m, &QuorvaViewModel::historyChanged);
        add("index", &m, &QuorvaViewModel::historyIndexChanged);
    }

    // Counts of the signals that fired since the last call; silent ones left out.
    std::map<std::string, int> take() {
        std::map<std::string, int> fired;
        for (auto& [name, spy] : spies_) {
            if (spy->count())
                fired[name] = int(spy->count());
            spy->clear();
        }
        return fired;
    }

private:
    // A template because the signals are passed as member pointers, whose types differ when their
    // signatures do.
    template <class Signal> void add(const std::string& name, QuorvaViewModel* m, Signal s) {
        spies_[name] = std::make_unique<QSignalSpy>(m, s);
    }
    // A QSignalSpy is a QObject and can be neither copied nor moved, so the map holds it by
    // pointer.
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies_;
};

using Fired = std::map<std::string, int>;

// root
//   a
//     b
//       c
//   d
struct Tree {
    // Members are initialised in the order they are declared, so children must stand before the
    // folders that take them. The files add up to 10 + 5 = 15 bytes under root.
    FileNodePtr c = file("c", 10);
    FileNodePtr b = folder("b", {c});
    FileNodePtr a = folder("a", {b});
    FileNodePtr d = file("d", 5);
    FileNodePtr root = folder("root", {a, d});
};

// Reduces nodes to their addresses, so lists are compared by identity and two nodes with equal
// names stay different. The result owns nothing and is valid only while the nodes live.
std::vector<const FileNode*> ptrs(const std::vector<FileNodePtr>& nodes) {
    std::vector<const FileNode*> out;
    for (const auto& n : nodes)
        out.push_back(n.get());
    return out;
}

// The enumerated size of 15 equals the size of the root in Tree, which lets a refresh on an
// unchanged tree find nothing new.
const SpaceAccounting kAccounting{.volumeTotalCapacity = 1000,
                                  .volumeAvailableCapacity = 400,
                                  .enumeratedAllocatedSize = 15,
                                  .restrictedPathCount = 2};

TEST(QuorvaViewModel, StartsEmpty) {
    QuorvaViewModel m;
    EXPECT_FALSE(m.rootNode());
    EXPECT_FALSE(m.focusedNode());
    EXPECT_FALSE(m.spaceAccounting());
    EXPECT_FALSE(m.isVolumeRootedSource());
    EXPECT_FALSE(m.showFreeSpace());
    EXPECT_EQ(m.visualizationMode(), Mode::sunburst);
    EXPECT_EQ(m.treeRevision(), 0);
    EXPECT_FALSE(m.highlightedNodeID());
    EXPECT_FALSE(m.mapSelectionID());
    EXPECT_TRUE(m.history().empty());
    // -1 goes with an empty history; the first entry has index 0.
    EXPECT_EQ(m.historyIndex(), -1);
    EXPECT_TRUE(m.breadcrumbPath().empty());
}

TEST(QuorvaViewModel, SetRootShowsTheTreeWithAFreshHistoryAndKeepsModeRevisionAndHighlight) {
    Tree t;
    QuorvaViewModel m;
    m.setVisualizationMode(Mode::treemap);
    m.setTreeRevision(7);
    m.setHighlightedNodeID(99);
    m.setShowFreeSpace(true);
    m.setMapSelectionID(3);
    // Leaves an old history of a and b with index 1, so that the reset to a single entry at index
    // 0 is visible in both the list and the index signal.
    m.focus(t.a);
    m.focus(t.b);
    Spies spies(m);

    m.setRoot(t.root, kAccounting, true);

    EXPECT_EQ(m.rootNode(), t.root);
    EXPECT_EQ(m.focusedNode(), t.root);
    EXPECT_EQ(m.spaceAccounting(), kAccounting);
    EXPECT_TRUE(m.isVolumeRootedSource());
    EXPECT_FALSE(m.showFreeSpace());
    EXPECT_FALSE(m.mapSelectionID());
    EXPECT_EQ(ptrs(m.history()), ptrs({t.root}));
    EXPECT_EQ(m.historyIndex(), 0);
    EXPECT_EQ(m.visualizationMode(), Mode::treemap);
    EXPECT_EQ(m.treeRevision(), 7);
    EXPECT_EQ(m.highlightedNodeID(), 99);
    // Mode, revision and highlight are missing from the list, which shows that they were not even
    // assigned anew with a signal.
    EXPECT_EQ(spies.take(), (Fired{{"root", 1},
                                   {"focus", 1},
                                   {"accounting", 1},
                                   {"volume", 1},
                                   {"freeSpace", 1},
                                   {"selection", 1},
                                   {"history", 1},
                                   {"index", 1}}));
}

TEST(QuorvaViewModel, SetRootWithTheShownTreeStillResetsAndAnnouncesTheNodesAndHistory) {
    Tree t;
    QuorvaViewModel m;
    m.setRoot(t.root, kAccounting, false);
    m.focus(t.a);
    m.setShowFreeSpace(true);
    m.setMapSelectionID(t.a->id());
    Spies spies(m);

    m.setRoot(t.root, kAccounting, false);

    EXPECT_EQ(ptrs(m.history()), ptrs({t.root}));
    EXPECT_EQ(m.focusedNode(), t.root);
    EXPECT_FALSE(m.showFreeSpace());
    EXPECT_FALSE(m.mapSelectionID());
    // Equal accounting and volume flag stay silent; nodes and history always announce.
    EXPECT_EQ(
        spies.take(),
        (Fired{{"root", 1}, {"focus", 1}, {"freeSpace", 1}, {"selection", 1}, {"history", 1}, {"index", 1}}));

    // Now the index is already 0, free space is off and nothing is selected, so those three
    // signals drop out as well. Root, focus and history still fire although they hold the same
    // nodes.
    m.setRoot(t.root, kAccounting, false);
    EXPECT_EQ(spies.take(), (Fired{{"root", 1}, {"focus", 1}, {"history", 1}}));
}

// Every observer of a compound update sees the finished state, whichever signal it hears.
TEST(QuorvaViewModel, ObserversOfSetRootNeverSeeAHalfUpdatedModel) {
    Tree t;
    FileNodePtr other = folder("other", {file("x", 1)});
    QuorvaViewModel m;
    m.setRoot(other, std::nullopt, false);
    m.setShowFreeSpace(true);
    m.setMapSelectionID(1);

    int checks = 0;
    // Runs inside setRoot, because a connection within one thread calls the slot during the emit.
    // A signal sent before the last field was stored would fail here.
    auto check = [&] {
        ++checks;
        EXPECT_EQ(m.rootNode(), t.root);
        EXPECT_EQ(m.focusedNode(), t.root);
        EXPECT_EQ(m.spaceAccounting(), kAccounting);
        EXPECT_TRUE(m.isVolumeRootedSource());
        EXPECT_FALSE(m.showFreeSpace());
        EXPECT_FALSE(m.mapSelectionID());
        // A failed ASSERT leaves just this lambda, and it keeps the next line from reading an
        // empty history.
        ASSERT_EQ(m.history().size(), 1u);
        EXPECT_EQ(m.history()[0], t.root);
        EXPECT_EQ(m.historyIndex(), 0);
        EXPECT_EQ(m.breadcrumbPath().size(), 1u);
    };
    // The index signal is not in the list: the index is 0 before and after the call, so it has
    // nothing to announce.
    for (auto sig : {&QuorvaViewModel::rootNodeChanged, &QuorvaViewModel::focusedNodeChanged,
                     &QuorvaViewModel::spaceAccountingChanged, &QuorvaViewModel::isVolumeRootedSourceChanged,
                     &QuorvaViewModel::showFreeSpaceChanged, &QuorvaViewModel::mapSelectionIDChanged,
                     &QuorvaViewModel::historyChanged})
        QObject::connect(&m, sig, &m, check);

    m.setRoot(t.root, kAccounting, true);
    // One call for each of the seven connected signals, which also shows that the checks above
    // really ran.
    EXPECT_EQ(checks, 7);
}

TEST(QuorvaViewModel, PlainValuesAnnounceOnlyAChange) {
    struct Case {
        const char* signal;
        std::function<void(QuorvaViewModel&)> setFirst;  // changes the value
        std::function<void(QuorvaViewModel&)> setSecond; // sets an equal value
    };
    // Differs from kAccounting in the restricted path count alone, 3 instead of 2.
    const SpaceAccounting other{.volumeTotalCapacity = 1000,
                                .volumeAvailableCapacity = 400,
                                .enumeratedAllocatedSize = 15,
                                .restrictedPathCount = 3};
    // The cases share one model and build on each other, so their order matters. Setting no
    // accounting is a change only because the case before it set one, and clearing the highlight
    // needs the -1281 set just before. Selection 0 and index 0 are changes too, since the model
    // starts with no selection and index -1.
    const std::vector<Case> cases = {
        {"accounting", [](auto& m) { m.setSpaceAccounting(kAccounting); },
         [](auto& m) { m.setSpaceAccounting(kAccounting); }},
        // Accounting values that differ in one field are different values.
        {"accounting", [&](auto& m) { m.setSpaceAccounting(other); },
         [&](auto& m) { m.setSpaceAccounting(other); }},
        {"accounting", [](auto& m) { m.setSpaceAccounting(std::nullopt); },
         [](auto& m) { m.setSpaceAccounting(std::nullopt); }},
        {"volume", [](auto& m) { m.setVolumeRootedSource(true); },
         [](auto& m) { m.setVolumeRootedSource(true); }},
        {"freeSpace", [](auto& m) { m.setShowFreeSpace(true); }, [](auto& m) { m.setShowFreeSpace(true); }},
        {"mode", [](auto& m) { m.setVisualizationMode(Mode::treemap); },
         [](auto& m) { m.setVisualizationMode(Mode::treemap); }},
        {"revision", [](auto& m) { m.setTreeRevision(4); }, [](auto& m) { m.setTreeRevision(4); }},
        {"highlight", [](auto& m) { m.setHighlightedNodeID(-1281); },
         [](auto& m) { m.setHighlightedNodeID(-1281); }},
        {"highlight", [](auto& m) { m.setHighlightedNodeID(std::nullopt); },
         [](auto& m) { m.setHighlightedNodeID(std::nullopt); }},
        {"selection", [](auto& m) { m.setMapSelectionID(0); }, [](auto& m) { m.setMapSelectionID(0); }},
        {"index", [](auto& m) { m.setHistoryIndex(0); }, [](auto& m) { m.setHistoryIndex(0); }},
    };
    QuorvaViewModel m;
    Spies spies(m);
    for (const Case& c : cases) {
        c.setFirst(m);
        EXPECT_EQ(spies.take(), (Fired{{c.signal, 1}})) << c.signal;
        c.setSecond(m);
        EXPECT_EQ(spies.take(), Fired{}) << c.signal;
    }
}

TEST(QuorvaViewModel, NodesHistoryAndRevisionBumpsAnnounceEveryAssignment) {
    Tree t;
    QuorvaViewModel m;
    Spies spies(m);
    // Two rounds with the same arguments: the second changes no node and no list, yet counts
    // again.
    for (int i = 0; i < 2; ++i) {
        m.setRootNode(t.root);
        m.setFocusedNode(t.a);
        m.setHistory({t.root});
        m.bumpTreeRevision();
    }
    m.setRootNode(nullptr);
    m.setRootNode(nullptr);
    // Root fires twice in the loop and twice for the null assignments. The index is absent, so
    // setHistory leaves it alone.
    EXPECT_EQ(spies.take(), (Fired{{"root", 4}, {"focus", 2}, {"history", 2}, {"revision", 2}}));
    EXPECT_EQ(m.treeRevision(), 2);
}

TEST(QuorvaViewModel, FocusAppendsToTheHistoryAndAnnounces) {
    Tree t;
    QuorvaViewModel m;
    m.setRoot(t.root, std::nullopt, false);
    Spies spies(m);

    m.focus(t.a);
    EXPECT_EQ(m.focusedNode(), t.a);
    EXPECT_EQ(ptrs(m.history()), ptrs({t.root, t.a}));
    EXPECT_EQ(m.historyIndex(), 1);
    // A single focus call fires three signals, once each, as the list, the index and the node all
    // move.
    EXPECT_EQ(spies.take(), (Fired{{"history", 1}, {"index", 1}, {"focus", 1}}));
}

TEST(QuorvaViewModel, FocusOnTheFocusedNodeChangesNothingAndStaysSilent) {
    Tree t;
    QuorvaViewModel m;
    m.setRoot(t.root, std::nullopt, false);
    m.focus(t.a);
    Spies spies(m);

    // Without this rule a repeated click would add a second a, and one step back would seem to do
    // nothing.
    m.focus(t.a);
    EXPECT_EQ(ptrs(m.history()), ptrs({t.root, t.a}));
    EXPECT_EQ(m.historyIndex(), 1);
    EXPECT_EQ(spies.take(), Fired{});
}

TEST(QuorvaViewModel, FocusAfterGoingBackDropsTheEntriesAhead) {
    Tree t;
    QuorvaViewModel m;
    m.setRoot(t.root, std::nullopt, false);
    m.focus(t.a);
    m.focus(t.b);
    m.focus(t.c);
    // From index 3 of root, a, b, c back to index 1, with b and c still ahead.
    m.goBack();
    m.goBack();
    ASSERT_EQ(m.focusedNode(), t.a);
    Spies spies(m);

    m.focus(t.d);
    // b and c are dropped before d is appended, so the new entry lands at index 1 + 1 = 2.
    EXPECT_EQ(ptrs(m.history()), ptrs({t.root, t.a, t.d}));
    EXPECT_EQ(m.historyIndex(), 2);
    EXPECT_EQ(m.focusedNode(), t.d);
    EXPECT_EQ(spies.take(), (Fired{{"history", 1}, {"index", 1}, {"focus", 1}}));
    m.goForward();
    EXPECT_EQ(m.focusedNode(), t.d) << "nothing is ahead any more";
}

TEST(QuorvaViewModel, FocusingANodeAgainRecordsItAgain) {
    Tree t;
    QuorvaViewModel m;
    m.setRoot(t.root, std::nullopt, false);
    m.focus(t.a);
    m.focus(t.b);
    Spies spies(m);
    m.focus(t.a);
    // Only a repeat of the current focus is ignored. An earlier entry may appear again, so the
    // history records the path walked and is not a set of visited nodes.
    EXPECT_EQ(ptrs(m.history()), ptrs({t.root, t.a, t.b, t.a}));
    EXPECT_EQ(m.historyIndex(), 3);
    // The index went from 2 to 3; the history changed in place.
    EXPECT_EQ(spies.take(), (Fired{{"history", 1}, {"index", 1}, {"focus", 1}}));
}

TEST(QuorvaViewModel, FocusBeforeAnyRootStartsTheHistory) {
    Tree t;
    QuorvaViewModel m;
    // The index moves from -1 to 0, and the missing root is neither needed nor set.
    m.focus(t.b);
    EXPECT_FALSE(m.rootNode());
    EXPECT_EQ(m.focusedNode(), t.b);
    EXPECT_EQ(ptrs(m.history()), ptrs({t.b}));
    EXPECT_EQ(m.historyIndex(), 0);
}

TEST(QuorvaViewModel, BackAndForwardWalkTheHistoryAndStopAtItsEnds) {
    Tree t;
    QuorvaViewModel m;
    m.setRoot(t.root, std::nullopt, false);
    m.focus(t.a);
    m.focus(t.b);
    Spies spies(m);

    m.goForward(); // at the last entry
    EXPECT_EQ(spies.take(), Fired{});

    m.goBack();
    EXPECT_EQ(m.focusedNode(), t.a);
    EXPECT_EQ(m.historyIndex(), 1);
    m.goBack();
    EXPECT_EQ(m.focusedNode(), t.root);
    EXPECT_EQ(m.historyIndex(), 0);
    // Two steps fire index and focus twice each. The history signal stays silent because walking
    // moves a position within an unchanged list.
    EXPECT_EQ(spies.take(), (Fired{{"index", 2}, {"focus", 2}}));

    m.goBack(); // at the first entry
    EXPECT_EQ(spies.take(), Fired{});
    EXPECT_EQ(m.focusedNode(), t.root);

    m.goForward();
    m.goForward();
    EXPECT_EQ(m.focusedNode(), t.b);
    EXPECT_EQ(m.historyIndex(), 2);
    EXPECT_EQ(spies.take(), (Fired{{"index", 2}, {"focus", 2}}));
    EXPECT_EQ(ptrs(m.history()), ptrs({t.root, t.a, t.b})) << "walking never changes the history";
}

TEST(QuorvaViewModel, BackAndForwardDoNothingOnAnEmptyHistory) {
    QuorvaViewModel m;
    Spies spies(m);
    m.goBack();
    m.goForward();
    EXPECT_EQ(spies.take(), Fired{});
    EXPECT_EQ(m.historyIndex(), -1);
}

TEST(QuorvaViewModel, WalkingBackDoesNotTouchTheMapSelection) {
    Tree t;
    QuorvaViewModel m;
    m.setRoot(t.root, std::nullopt, false);
    m.focus(t.a);
    m.setMapSelectionID(t.b->id());
    // Moves the focus from a to root while the selection still names b.
    m.goBack();
    EXPECT_EQ(m.mapSelectionID(), t.b->id());
}

TEST(QuorvaViewModel, FocusParentGoesUpAndRecordsTheParent) {
    Tree t;
    QuorvaViewModel m;
    m.setRoot(t.root, std::nullopt, false);
    // Jumps past a, so the parent of b is not in the history. The next step must find it through
    // the tree.
    m.focus(t.b);
    m.focusParent();
    EXPECT_EQ(m.focusedNode(), t.a);
    // Going up is recorded like any other focus: a is appended after b, and the history is not
    // walked back.
    EXPECT_EQ(ptrs(m.history()), ptrs({t.root, t.b, t.a}));
    m.focusParent();
    EXPECT_EQ(m.focusedNode(), t.root);
}

TEST(QuorvaViewModel, FocusParentDoesNothingAtTheRootWithoutFocusOrWithoutAParent) {
    Tree t;
    FileNodePtr orphan = file("orphan", 1);
    {
        QuorvaViewModel m;
        m.setRoot(t.root, std::nullopt, false);
        Spies spies(m);
        m.focusParent(); // at the root
        EXPECT_EQ(spies.take(), Fired{});
    }
    {
        QuorvaViewModel m;
        m.setRoot(t.root, std::nullopt, false);
        // Takes away the focus but keeps the history, so focusParent must cope with a null focus
        // while entries exist.
        m.clearRoot();
        Spies spies(m);
        m.focusParent(); // no focus
        EXPECT_EQ(spies.take(), Fired{});
    }
    {
        QuorvaViewModel m;
        m.setRoot(t.root, std::nullopt, false);
        m.focus(orphan); // a node whose parent is gone
        Spies spies(m);
        m.focusParent();
        EXPECT_EQ(spies.take(), Fired{});
        EXPECT_EQ(m.focusedNode(), orphan);
    }
    {
        // The parent link reads as none once the parent has been freed.
        FileNodePtr child = file("child", 1);
        FileNodePtr subRoot = folder("gone", {child});
        QuorvaViewModel m;
        m.setRoot(t.root, std::nullopt, false);
        m.focus(child);
        // Frees the folder: the model holds just the child, as focus and as history entry, and a
        // child does not keep its parent alive.
        subRoot.reset();
        m.focusParent();
        EXPECT_EQ(m.focusedNode(), child);
    }
}

TEST(QuorvaViewModel, BreadcrumbPathRunsFromTheRootToTheFocus) {
    Tree t;
    FileNodePtr outside = folder("elsewhere", {file("y", 1)});
    QuorvaViewModel m;
    m.setRoot(t.root, std::nullopt, false);
    EXPECT_EQ(ptrs(m.breadcrumbPath()), ptrs({t.root}));
    m.focus(t.c);
    // The history holds only root and c at this point, so a and b can come from the parent links
    // alone.
    EXPECT_EQ(ptrs(m.breadcrumbPath()), ptrs({t.root, t.a, t.b, t.c}));
    // This node does have a parent, elsewhere, but the climb never meets the shown root. The path
    // then leaves the parent out too.
    m.focus(outside->children()[0]);
    EXPECT_EQ(ptrs(m.breadcrumbPath()), ptrs({outside->children()[0]}))
        << "not under the root: the node alone";
    m.clearRoot();
    EXPECT_TRUE(m.breadcrumbPath().empty());
}

TEST(QuorvaViewModel, ClearRootEmptiesRootAndFocusButKeepsHistoryAndAccounting) {
    Tree t;
    QuorvaViewModel m;
    m.setRoot(t.root, kAccounting, true);
    m.focus(t.a);
    Spies spies(m);
    m.clearRoot();
    EXPECT_FALSE(m.rootNode());
    EXPECT_FALSE(m.focusedNode());
    // The entries still keep their nodes alive after the root is gone, and the index keeps its
    // place among them.
    EXPECT_EQ(ptrs(m.history()), ptrs({t.root, t.a}));
    EXPECT_EQ(m.historyIndex(), 1);
    EXPECT_EQ(m.spaceAccounting(), kAccounting);
    EXPECT_EQ(spies.take(), (Fired{{"root", 1}, {"focus", 1}}));
}

TEST(QuorvaViewModel, HeldNodesListEveryReferenceTheModelKeeps) {
    Tree t;
    QuorvaViewModel m;
    EXPECT_TRUE(m.heldNodes().empty());
    m.setRoot(t.root, std::nullopt, false);
    m.focus(t.a);
    m.focus(t.b);
    m.goBack();
    // Root first, then the focus, then the whole history including b, which lies ahead of the
    // current entry. Nodes held in several places are listed once per place, and on an empty model
    // the null root and focus are left out.
    EXPECT_EQ(ptrs(m.heldNodes()), ptrs({t.root, t.a, t.root, t.a, t.b}));
}

TEST(QuorvaViewModel, RefreshSpaceAccountingFollowsTheRootsCurrentSize) {
    Tree t;
    QuorvaViewModel m;
    m.refreshSpaceAccounting(); // nothing to refresh
    m.setRoot(t.root, kAccounting, true);
    Spies spies(m);

    m.refreshSpaceAccounting(); // the root still holds 15 bytes
    EXPECT_EQ(spies.take(), Fired{});

    // Changes the node behind the model's back. No signal follows until the refresh compares 5
    // with the stored 15.
    t.root->setAllocatedSize(5);
    m.refreshSpaceAccounting();
    SpaceAccounting expected = kAccounting;
    // The refresh replaces this field and keeps the capacities and the restricted count.
    expected.enumeratedAllocatedSize = 5;
    EXPECT_EQ(m.spaceAccounting(), expected);
    EXPECT_EQ(spies.take(), (Fired{{"accounting", 1}}));

    QuorvaViewModel withoutAccounting;
    withoutAccounting.setRoot(t.root, std::nullopt, true);
    // Without an accounting there is nothing to update, and the refresh does not invent one from
    // the root's size.
    withoutAccounting.refreshSpaceAccounting();
    EXPECT_FALSE(withoutAccounting.spaceAccounting());
}

// root
//   a/
//     b/
//   x/
//     y/
//   d/
// Each case sets a history as focus() and goBack() leave it, lets the caller move the focus
// as a cleanup does before it removes the focused subtree, takes nodes out of the tree and
// prunes. Afterwards no step back or forward may land on a removed node.
TEST(QuorvaViewModel, PruningDropsRemovedNodesFromTheHistoryAndKeepsTheFocusedEntry) {
    struct Case {
        const char* what;
        // Node names, oldest entry first; they are looked up in byName below.
        std::vector<std::string> history;
        int index;
        const char* focusMovedTo; // nullptr: the focus stays on the current entry
        // Removing a folder takes its subtree with it: with x gone, y has to leave the history as
        // well although it is not named here.
        std::vector<std::string> removed;
        // Removal can bring two equal entries together, and these are merged. From root, a, x, a,
        // b the loss of x leaves root, a, a, b and then root, a, b. Equal entries that are not
        // neighbours stay, as in root, a, b, a.
        std::vector<std::string> expectedHistory;
        // Follows the focused entry as earlier ones vanish. In root, x, a, b, d, y with index 4,
        // dropping x and b moves d to index 2; y lies ahead and does not affect it.
        int expectedIndex;
        // Where the focus was moved first, the current entry takes on that node: root, a, x, y
        // with focus root becomes root, a, root. A focus still on a removed node falls back to the
        // root.
        const char* expectedFocus;
        // An index signal appears only if the number changes, and a focus signal only in the case
        // where pruning itself had to replace the focus.
        Fired fired;
    } cases[] = {
        // clang-format off
        {"a removed folder behind the focus",
         {"root", "x", "d"}, 2, nullptr, {"x"},
         {"root", "d"}, 1, "d", {{"history", 1}, {"index", 1}}},
        {"the focus was moved from inside the removed folder to its parent",
         {"root", "a", "x", "y"}, 3, "root", {"x"},
         {"root", "a", "root"}, 2, "root", {{"history", 1}, {"index", 1}}},
        {"the parent the focus moved to was the entry before",
         {"root", "a", "b"}, 2, "a", {"b"},
         {"root", "a"}, 1, "a", {{"history", 1}, {"index", 1}}},
        {"removed entries ahead of the focus",
         {"root", "a", "x", "y"}, 1, nullptr, {"x"},
         {"root", "a"}, 1, "a", {{"history", 1}}},
        {"entries that become neighbours are merged",
         {"root", "a", "x", "a", "b"}, 4, nullptr, {"x"},
         {"root", "a", "b"}, 2, "b", {{"history", 1}, {"index", 1}}},
        {"the root on both sides of a removed folder",
         {"root", "x", "root", "d"}, 3, nullptr, {"x"},
         {"root", "d"}, 1, "d", {{"history", 1}, {"index", 1}}},
        {"several removals at once",
         {"root", "x", "a", "b", "d", "y"}, 4, nullptr, {"x", "b"},
         {"root", "a", "d"}, 2, "d", {{"history", 1}, {"index", 1}}},
        {"the focus on the first entry",
         {"root", "x", "a"}, 0, nullptr, {"x"},
         {"root", "a"}, 0, "root", {{"history", 1}}},
        {"a node that is still there changes nothing",
         {"root", "a", "b", "a"}, 2, nullptr, {},
         {"root", "a", "b", "a"}, 2, "b", {}},
        {"a focus left on a removed folder gives way to the root",
         {"root", "a", "x"}, 2, nullptr, {"x"},
         {"root", "a", "root"}, 2, "root", {{"history", 1}, {"focus", 1}}},
        // clang-format on
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, since removal alters the tree.
        FileNodePtr y = folder("y", {file("y.bin", 1)});
        FileNodePtr x = folder("x", {y});
        FileNodePtr b = folder("b", {file("b.bin", 2)});
        FileNodePtr a = folder("a", {b});
        FileNodePtr d = folder("d", {file("d.bin", 4)});
        FileNodePtr root = folder("root", {a, x, d});
        // Holds a reference to every folder, so removed ones stay alive and can still be looked up
        // and compared after the removal.
        const std::map<std::string, FileNodePtr> byName{{"root", root}, {"a", a}, {"b", b},
                                                        {"x", x},       {"y", y}, {"d", d}};
        const auto nodes = [&](const std::vector<std::string>& names) {
            std::vector<FileNodePtr> out;
            for (const std::string& name : names)
                out.push_back(byName.at(name));
            return out;
        };

        QuorvaViewModel m;
        m.setRoot(root, std::nullopt, false);
        m.setHistory(nodes(c.history));
        m.setHistoryIndex(c.index);
        // The focus is set separately from the index because the two may disagree when pruning
        // starts, which is the state a moved focus leaves behind.
        m.setFocusedNode(byName.at(c.focusMovedTo ? c.focusMovedTo : c.history[size_t(c.index)]));
        for (const std::string& name : c.removed)
            TreeMutator::remove(*byName.at(name));
        // Attached after the removal, so what it counts comes from the prune alone.
        Spies spies(m);

        m.pruneHistory();
        EXPECT_EQ(ptrs(m.history()), ptrs(nodes(c.expectedHistory)));
        EXPECT_EQ(m.historyIndex(), c.expectedIndex);
        EXPECT_EQ(m.focusedNode(), byName.at(c.expectedFocus));
        EXPECT_EQ(spies.take(), c.fired);

        m.pruneHistory();
        EXPECT_EQ(spies.take(), Fired{}) << "a second prune finds nothing to do";

        // Walk to the oldest entry and on to the newest: every step focuses another node, and
        // one still in the tree.
        while (m.historyIndex() > 0) {
            // A copy, so it still names the old focus after the step. A step that lands on the
            // same node would mean that equal neighbours were left in the history.
            const FileNodePtr before = m.focusedNode();
            m.goBack();
            EXPECT_NE(m.focusedNode(), before);
            EXPECT_TRUE(isInTree(*m.focusedNode(), *root)) << m.focusedNode()->name();
        }
        // The first loop ended at index 0, so this one covers the full length, including entries
        // that were ahead of the focus when the prune ran.
        while (m.historyIndex() + 1 < int(m.history().size())) {
            const FileNodePtr before = m.focusedNode();
            m.goForward();
            EXPECT_NE(m.focusedNode(), before);
            EXPECT_TRUE(isInTree(*m.focusedNode(), *root)) << m.focusedNode()->name();
        }
    }
}

TEST(QuorvaViewModel, PruningDoesNothingWithoutARootOrAHistory) {
    Tree t;
    {
        QuorvaViewModel m;
        m.setRoot(t.root, std::nullopt, false);
        m.focus(t.b);
        m.clearRoot();
        // Takes b out along with a, so the history does hold a removed node, and the prune leaves
        // it there all the same.
        TreeMutator::remove(*t.a);
        Spies spies(m);
        m.pruneHistory();
        EXPECT_EQ(spies.take(), Fired{});
        EXPECT_EQ(ptrs(m.history()), ptrs({t.root, t.b})) << "no tree shown to prune against";
    }
    {
        QuorvaViewModel m;
        // Sets the root alone, without the history entry and the focus that setRoot would add.
        // Pruning must not fill them in from the root.
        m.setRootNode(t.root);
        Spies spies(m);
        m.pruneHistory();
        EXPECT_EQ(spies.take(), Fired{});
        EXPECT_TRUE(m.history().empty());
        EXPECT_FALSE(m.focusedNode());
    }
}

} // namespace
} // namespace qv

/*
 * Drives a cleanup list over small in-memory trees and checks, after each operation, the order of
 * its items, its set of ids, its derived totals and how often it signalled. The helpers build
 * nodes and turn the list into names or ids that compare easily. A node has to hang under a root
 * with a known path before it is added, because the store refuses one whose location it cannot
 * tell. Spies count from the moment they are attached, so where they stand in a test decides which
 * calls are counted. Later tests let the tree go while items stay listed, push batches of many
 * thousands through the store, and lock it.
 */
#include "model/CleanupListStore.h"

#include "model/core/TreeMutator.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace qv {
namespace {

// Copies the ids into a plain set so that two collections compare regardless of iteration order.
// The second value forEach hands over is ignored. A set cannot show an item listed twice, so the
// tests compare names() or sizes as well.
std::unordered_set<int64_t> idsOf(const CleanupListStore& store) {
    std::unordered_set<int64_t> ids;
    store.includedIDs().forEach([&](int64_t id, uint32_t) { ids.insert(id); });
    return ids;
}

// The node starts without a parent; adoptChildren ties it into a tree later. With the default
// cloud status it counts as an ordinary local file, which the store treats as trashable.
FileNodePtr node(std::string_view name, bool dir = false, int64_t logical = 0, int64_t allocated = 0,
                 CloudStatus cloud = CloudStatus::notApplicable) {
    return FileNode::create({.name = name,
                             .isDirectory = dir,
                             .logicalSize = logical,
                             .allocatedSize = allocated,
                             .cloudStatus = cloud});
}

// The path serves as both the name and the cached location, and the locations of all nodes below
// are built from it: under root("/home/me"), a.txt in Documents is at /home/me/Documents/a.txt.
FileNodePtr root(std::string_view path) {
    return FileNode::create({.name = path, .isDirectory = true, .cachedUrl = path});
}

// Keeps order and repeats, so comparing the result catches a misplaced item as well as one listed
// twice. Each entry is dereferenced, so the list must hold no null pointer.
std::vector<std::string> names(const std::vector<FileNodePtr>& nodes) {
    std::vector<std::string> result;
    for (const FileNodePtr& n : nodes)
        result.emplace_back(n->name());
    return result;
}

// Two spies that count what the store announced.
struct Announcements {
    // Counting begins here. Tests that fill the list first make this object afterwards, so that
    // the additions of the set-up stay out of the counts.
    explicit Announcements(CleanupListStore& store)
        : items(&store, &CleanupListStore::itemsChanged), ids(&store, &CleanupListStore::includedIDsChanged) {
    }
    QSignalSpy items;
    QSignalSpy ids;
};

// Four calls to add leave two items and two announcements: the repeated node and the null pointer
// must neither change the list nor signal.
TEST(CleanupListStore, AddingPutsANodeOnOnceAndAnnouncesOnlyARealAddition) {
    CleanupListStore store;
    auto top = root("/home/me");
    auto a = node("a"), hidden = node(".hidden");
    // The hidden flag must not keep a node off the list; .hidden is expected among the items
    // below.
    hidden->setHidden(true);
    top->adoptChildren({a, hidden});
    Announcements heard(store);

    store.add(a);
    EXPECT_EQ(heard.ids.count(), 1);
    EXPECT_EQ(heard.items.count(), 1);
    store.add(a);
    EXPECT_EQ(heard.ids.count(), 1) << "a node already on the list changes nothing";
    EXPECT_EQ(heard.items.count(), 1);
    store.add(hidden);
    store.add(nullptr);

    EXPECT_EQ(names(store.items()), (std::vector<std::string>{"a", ".hidden"}));
    EXPECT_EQ(idsOf(store), (std::unordered_set<int64_t>{a->id(), hidden->id()}));
    // One for a and one for .hidden; the second add of a and the null pointer add nothing.
    EXPECT_EQ(heard.items.count(), 2);
}

// Covers three outcomes of a removal: a listed node goes and the rest close up in order, an
// unlisted one is ignored, and a removed one can come back at the end.
TEST(CleanupListStore, RemovingKeepsTheOrderOfTheOthersAndAnnouncesOnlyARealRemoval) {
    CleanupListStore store;
    auto top = root("/home/me");
    // The stranger hangs in the same tree but is not added, so its removal tests membership of the
    // list and not of the tree.
    auto a = node("a"), b = node("b"), c = node("c"), stranger = node("stranger");
    top->adoptChildren({a, b, c, stranger});
    for (const auto& n : {a, b, c})
        store.add(n);
    // Attached after the three additions, so the counts below start from zero.
    Announcements heard(store);

    store.remove(b);
    EXPECT_EQ(names(store.items()), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(idsOf(store), (std::unordered_set<int64_t>{a->id(), c->id()}));
    EXPECT_EQ(heard.ids.count(), 1);
    EXPECT_EQ(heard.items.count(), 1);

    // Neither node is on the list now: one never was, the other has just gone. Both counts must
    // therefore stay at the 1 left by the real removal.
    store.remove(stranger);
    store.remove(b);
    EXPECT_EQ(heard.ids.count(), 1) << "a node not on the list changes nothing";
    EXPECT_EQ(heard.items.count(), 1);
    EXPECT_EQ(names(store.items()), (std::vector<std::string>{"a", "c"}));

    store.add(b);
    EXPECT_EQ(names(store.items()), (std::vector<std::string>{"a", "c", "b"}))
        << "a node added again goes last";
}

TEST(CleanupListStore, RemovingAllEmptiesTheListAndAnnouncesOnlyWhenItHeldSomething) {
    CleanupListStore store;
    auto top = root("/home/me");
    auto a = node("a");
    top->adoptChildren({a});
    store.add(a);
    Announcements heard(store);

    store.removeAll();
    EXPECT_TRUE(store.items().empty());
    EXPECT_TRUE(store.includedIDs().empty());
    // The list is already empty, so a second call must stay silent; the counts of 1 below belong
    // to the first call.
    store.removeAll();
    EXPECT_EQ(heard.items.count(), 1);
    EXPECT_EQ(heard.ids.count(), 1);
}

TEST(CleanupListStore, DerivedTotalsFollowTheCloudStatusOfEachItem) {
    CleanupListStore store;
    auto top = root("/home/me");
    // The sizes are chosen so that a sum tells which nodes went into it. Trashable leaves the
    // placeholder out: 20 + 40 = 60 allocated. Downloaded takes just the one: 40. The logical
    // total takes all three: 100 + 200 + 400 = 700.
    auto placeholder = node("placeholder", false, 100, 10, CloudStatus::cloudPlaceholder);
    auto local = node("local", false, 200, 20);
    auto downloaded = node("downloaded", false, 400, 40, CloudStatus::cloudDownloaded);
    top->adoptChildren({placeholder, local, downloaded});
    // An empty list must give plain zeros.
    EXPECT_EQ(store.trashableAllocatedSize(), 0);
    EXPECT_EQ(store.totalLogicalSize(), 0);

    for (const auto& n : {placeholder, local, downloaded})
        store.add(n);
    EXPECT_EQ(names(store.trashableItems()), (std::vector<std::string>{"local", "downloaded"}));
    EXPECT_EQ(store.trashableAllocatedSize(), 60);
    EXPECT_EQ(names(store.downloadedItems()), (std::vector<std::string>{"downloaded"}));
    EXPECT_EQ(store.downloadedAllocatedSize(), 40);
    EXPECT_EQ(store.totalLogicalSize(), 700) << "placeholders count in what a move transfers";

    // Computed on each read, so they follow the list and the nodes.
    store.remove(local);
    // The node is changed directly, without telling the store, as happens when a download is
    // evicted. A total cached at the time of adding would still show the old 40 here.
    downloaded->setCloudStatus(CloudStatus::cloudPlaceholder);
    downloaded->setAllocatedSize(0);
    EXPECT_TRUE(store.trashableItems().empty());
    // The first placeholder still has 10 allocated bytes, so a zero here shows that placeholders
    // are skipped and not merely added up as nothing.
    EXPECT_EQ(store.trashableAllocatedSize(), 0);
    EXPECT_EQ(store.downloadedAllocatedSize(), 0);
    // 100 + 400: the local file has left the list, while eviction leaves the logical size of the
    // downloaded one alone.
    EXPECT_EQ(store.totalLogicalSize(), 500);
}

// /home
//   a/x.txt
//   ab
//   me/Projects/src/b.c
//   me/Projects2
class RemoveItemsAtTest : public ::testing::Test {
protected:
    void SetUp() override {
        top = root("/home");
        auto a = node("a", true), x = node("x.txt"), ab = node("ab"), me = node("me", true);
        auto projects = node("Projects", true), src = node("src", true), b = node("b.c");
        auto projects2 = node("Projects2", true);
        a->adoptChildren({x});
        src->adoptChildren({b});
        projects->adoptChildren({src});
        me->adoptChildren({projects, projects2});
        top->adoptChildren({a, ab, me});
        // The order here is the order in which each case fills its store, and so the order of the
        // names in the kept lists. The folder me is left out, which is why no case expects it to
        // remain.
        all = {a, x, ab, projects, src, b, projects2};
    }

    // Holds the tree together for the whole test. A node held on its own does not keep its
    // ancestors alive, and without them the locations could not be worked out when the nodes are
    // added.
    FileNodePtr top;
    std::vector<FileNodePtr> all;
};

// A path must match whole components, not a mere text prefix: /home/a takes a and x.txt but leaves
// ab, and /home/me/Projects leaves Projects2.
TEST_F(RemoveItemsAtTest, TakesTheItemAtThePathAndEverythingBelowButNoSibling) {
    // Paths are tidied textually before matching: /home/./me/x/../Projects becomes
    // /home/me/Projects although no x exists, and /home/.. becomes /, which covers everything. A
    // path that is not absolute, such as home or the empty one, matches nothing.
    struct Case {
        const char* path;
        std::vector<std::string> kept;
    } cases[] = {
        {"/home/me/Projects", {"a", "x.txt", "ab", "Projects2"}},
        {"/home/me/Projects/", {"a", "x.txt", "ab", "Projects2"}},
        {"/home/./me/x/../Projects", {"a", "x.txt", "ab", "Projects2"}},
        {"/home//me/Projects/src", {"a", "x.txt", "ab", "Projects", "Projects2"}},
        {"/home/a", {"ab", "Projects", "src", "b.c", "Projects2"}},
        {"/home/me/Projects/src/b.c", {"a", "x.txt", "ab", "Projects", "src", "Projects2"}},
        {"/", {}},
        {"//", {}},
        {"/home/..", {}},
        {"/home", {}},
        {"/elsewhere", {"a", "x.txt", "ab", "Projects", "src", "b.c", "Projects2"}},
        {"home", {"a", "x.txt", "ab", "Projects", "src", "b.c", "Projects2"}},
        {"", {"a", "x.txt", "ab", "Projects", "src", "b.c", "Projects2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case gets a fresh store filled with the same seven nodes; a sweep changes the list
        // and not the tree, so the cases do not affect each other.
        CleanupListStore store;
        for (const auto& n : all)
            store.add(n);
        Announcements heard(store);

        store.removeItems(c.path);
        EXPECT_EQ(names(store.items()), c.kept);
        // Equal size together with the membership check below proves both collections hold the
        // same nodes, since no two nodes share an id.
        EXPECT_EQ(store.includedIDs().size(), c.kept.size());
        for (const FileNodePtr& item : store.items())
            EXPECT_TRUE(store.includedIDs().contains(item->id()));
        // The expected count follows from the table: /elsewhere keeps all seven names, so nothing
        // is announced, while /home keeps none and is still announced just once.
        const bool anyRemoved = c.kept.size() < all.size();
        EXPECT_EQ(heard.ids.count(), anyRemoved ? 1 : 0) << "one announcement for the whole sweep";
        EXPECT_EQ(heard.items.count(), anyRemoved ? 1 : 0);
    }
}

// Sequences of list operations, each step followed by the list it must leave and how often
// each collection was announced. After every step the order must match, exactly the listed
// nodes must be members, includedIDs must be the ids of items, and the totals (each node a
// distinct power of two) must count exactly the listed nodes: a position left behind by one
// operation shows up in a later one as the wrong item taken off or an item counted twice.
//
// /home/me
//   Docs/{a, b}
//   Music/{c}
//   d
//   e
// plus "lost", a node whose tree went before its location was known, and "-", no node.
TEST(CleanupListStore, EverySequenceOfOperationsKeepsOrderMembershipAndAnnouncementsInStep) {
    // Each: one call per name; batch: one call with every name.
    enum class Op { addEach, addBatch, removeEach, removeBatch, removeItems, removeAll };
    // One operation with what it must leave behind. Steps of a case share a store, so expected
    // describes the whole list after every step so far, not just the effect of this one.
    struct Step {
        Op op;
        std::vector<std::string> args; // node names, or one path for removeItems
        std::vector<std::string> expected;
        // Single calls announce once per real change, so adding a, c and d one by one gives 3,
        // while a batch gives 1, or 0 when nothing changed.
        int announced; // of each collection
    };
    // In the batch case, adding c, a, c, -, lost, b leaves c, a, b with one announcement: the
    // repeat, the null pointer and the node without a location are passed over without spoiling
    // the rest of the batch.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a swept item ticked and unticked again",
         {{Op::addEach, {"a", "c", "d"}, {"a", "c", "d"}, 3},
          {Op::removeItems, {"/home/me/Docs"}, {"c", "d"}, 1},
          {Op::addEach, {"a"}, {"c", "d", "a"}, 1},
          {Op::removeEach, {"a"}, {"c", "d"}, 1},
          {Op::addEach, {"a"}, {"c", "d", "a"}, 1}}},
        {"several swept items re-added, then the others taken off",
         {{Op::addBatch, {"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e"}, 1},
          {Op::removeItems, {"/home/me/Docs"}, {"c", "d", "e"}, 1},
          {Op::addEach, {"b", "a"}, {"c", "d", "e", "b", "a"}, 2},
          {Op::removeEach, {"c"}, {"d", "e", "b", "a"}, 1},
          {Op::removeEach, {"b"}, {"d", "e", "a"}, 1},
          {Op::removeItems, {"/home/me/Music"}, {"d", "e", "a"}, 0},
          {Op::removeEach, {"a"}, {"d", "e"}, 1},
          {Op::removeItems, {"/home/me"}, {}, 1},
          {Op::addEach, {"e", "a"}, {"e", "a"}, 2},
          {Op::removeEach, {"e"}, {"a"}, 1}}},
        {"sweeps one after another",
         {{Op::addEach, {"d", "a", "c", "b"}, {"d", "a", "c", "b"}, 4},
          {Op::removeItems, {"/home/me/Music"}, {"d", "a", "b"}, 1},
          {Op::addEach, {"c"}, {"d", "a", "b", "c"}, 1},
          {Op::removeItems, {"/home/me/Docs"}, {"d", "c"}, 1},
          {Op::addEach, {"b"}, {"d", "c", "b"}, 1},
          {Op::removeEach, {"d"}, {"c", "b"}, 1},
          {Op::removeEach, {"c"}, {"b"}, 1}}},
        {"a removed item re-added goes last",
         {{Op::addEach, {"a", "b", "c"}, {"a", "b", "c"}, 3},
          {Op::removeEach, {"b"}, {"a", "c"}, 1},
          {Op::addEach, {"b", "b"}, {"a", "c", "b"}, 1},
          {Op::removeEach, {"a"}, {"c", "b"}, 1},
          {Op::removeEach, {"a", "-"}, {"c", "b"}, 0}}},
        {"emptied and filled again",
         {{Op::addEach, {"a", "b"}, {"a", "b"}, 2},
          {Op::removeAll, {}, {}, 1},
          {Op::removeAll, {}, {}, 0},
          {Op::addBatch, {"b", "a"}, {"b", "a"}, 1},
          {Op::removeEach, {"b"}, {"a"}, 1}}},
        {"a sweep that matches nothing",
         {{Op::addEach, {"a", "b"}, {"a", "b"}, 2},
          {Op::removeItems, {"/elsewhere"}, {"a", "b"}, 0},
          {Op::removeEach, {"a"}, {"b"}, 1},
          {Op::addEach, {"a"}, {"b", "a"}, 1}}},
        {"batches skip what is listed, repeated, refused or missing",
         {{Op::addBatch, {"c", "a", "c", "-", "lost", "b"}, {"c", "a", "b"}, 1},
          {Op::addBatch, {"a", "d"}, {"c", "a", "b", "d"}, 1},
          {Op::addBatch, {"a", "b", "lost"}, {"c", "a", "b", "d"}, 0},
          {Op::addBatch, {}, {"c", "a", "b", "d"}, 0},
          {Op::removeBatch, {"a", "e", "-", "d", "a"}, {"c", "b"}, 1},
          {Op::removeBatch, {"e", "lost"}, {"c", "b"}, 0},
          {Op::removeItems, {"/home/me/Docs"}, {"c"}, 1},
          {Op::addBatch, {"b", "a", "e"}, {"c", "b", "a", "e"}, 1},
          {Op::removeBatch, {"c", "b"}, {"a", "e"}, 1},
          {Op::removeBatch, {"a", "e"}, {}, 1},
          {Op::removeBatch, {}, {}, 0}}},
        {"a batch removal, a sweep and a batch re-add",
         {{Op::addBatch, {"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e"}, 1},
          {Op::removeBatch, {"b", "d"}, {"a", "c", "e"}, 1},
          {Op::removeItems, {"/home/me/Music"}, {"a", "e"}, 1},
          {Op::addBatch, {"d", "c", "b"}, {"a", "e", "d", "c", "b"}, 1},
          {Op::removeEach, {"a"}, {"e", "d", "c", "b"}, 1},
          {Op::removeItems, {"/home/me/Docs/"}, {"e", "d", "c"}, 1},
          {Op::removeBatch, {"c"}, {"e", "d"}, 1}}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tree and nodes are built anew for every case, so nothing that listing did to a node in
        // one case carries over to the next.
        auto top = root("/home/me");
        auto docs = node("Docs", true), music = node("Music", true);
        std::map<std::string, FileNodePtr> byName;
        // The weights run a = 1, b = 2, c = 4, d = 8, e = 16 and lost = 32. A list of c, d, a must
        // total 13; with a counted twice it would be 14, and with a missing 12.
        int64_t weight = 1;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            byName[name] = node(name, false, weight, weight);
            weight *= 2;
        }
        docs->adoptChildren({byName["a"], byName["b"]});
        music->adoptChildren({byName["c"]});
        top->adoptChildren({docs, music, byName["d"], byName["e"]});
        {
            // The folder has no cached location and is freed at the end of this block, while
            // byName keeps its child. That leaves a live node whose place can no longer be found.
            auto gone = node("gone", true);
            byName["lost"] = node("lost", false, weight, weight);
            gone->adoptChildren({byName["lost"]});
        }
        // Turns "-" into a null pointer. Any other name has to exist: at() throws for a misspelt
        // one, so a typing error in the table cannot pass unnoticed.
        const auto nodesNamed = [&](const std::vector<std::string>& names) {
            std::vector<FileNodePtr> nodes;
            for (const std::string& name : names)
                nodes.push_back(name == "-" ? FileNodePtr() : byName.at(name));
            return nodes;
        };

        CleanupListStore store;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            // New spies for every step, so announced counts that step alone.
            Announcements heard(store);
            // For removeItems the argument is a path and not a node name, and looking it up in
            // byName would throw.
            const std::vector<FileNodePtr> nodes =
                step.op == Op::removeItems ? std::vector<FileNodePtr>() : nodesNamed(step.args);
            switch (step.op) {
            case Op::addEach:
                for (const FileNodePtr& n : nodes)
                    store.add(n);
                break;
            case Op::addBatch:
                store.add(nodes);
                break;
            case Op::removeEach:
                for (const FileNodePtr& n : nodes)
                    store.remove(n);
                break;
            case Op::removeBatch:
                store.remove(nodes);
                break;
            case Op::removeItems:
                store.removeItems(step.args.at(0));
                break;
            case Op::removeAll:
                store.removeAll();
                break;
            }

            EXPECT_EQ(names(store.items()), step.expected);
            // The ids are gathered from the items themselves and compared with what the store
            // keeps separately, so the two views cannot drift apart unseen.
            std::unordered_set<int64_t> idsOfItems;
            for (const FileNodePtr& item : store.items())
                idsOfItems.insert(item->id());
            EXPECT_EQ(idsOf(store), idsOfItems);
            int64_t expectedTotal = 0;
            // Goes over all six nodes, not just the expected ones, so an id left behind after a
            // removal fails here too, as does lost if it was ever let in.
            for (const auto& [name, n] : byName) {
                const bool listed =
                    std::find(step.expected.begin(), step.expected.end(), name) != step.expected.end();
                EXPECT_EQ(store.includedIDs().contains(n->id()), listed) << name;
                if (listed)
                    expectedTotal += n->logicalSize();
            }
            EXPECT_EQ(store.totalLogicalSize(), expectedTotal);
            // The same total fits both sums because every node here is local and has equal logical
            // and allocated sizes.
            EXPECT_EQ(store.trashableAllocatedSize(), expectedTotal);
            EXPECT_EQ(heard.ids.count(), step.announced);
            EXPECT_EQ(heard.items.count(), step.announced);
        }
    }
}

TEST(CleanupListStore, AnItemKeepsItsRealLocationAfterItsTreeIsFreed) {
    CleanupListStore store;
    // Declared outside the block so that both nodes outlive the tree they hang in.
    FileNodePtr listed, unlisted;
    {
        auto top = root("/home/me");
        auto docs = node("Documents", true);
        listed = node("a.txt");
        unlisted = node("b.txt");
        docs->adoptChildren({listed, unlisted});
        top->adoptChildren({docs});
        // Has to happen while the tree still stands: the store fixes the location now, when the
        // parents can still be asked for it.
        store.add(listed);
    } // the tree goes, as on a rescan

    // Confirms that the folder is really gone and that listing a node does not keep its parents
    // alive; otherwise the checks below would prove nothing.
    ASSERT_FALSE(listed->parent());
    EXPECT_EQ(unlisted->url(), "/b.txt") << "what an unpinned node falls back to";
    // The listed node answers with its full former path, while its unlisted sibling has shrunk to
    // its bare name under the root.
    EXPECT_EQ(store.items().front()->url(), "/home/me/Documents/a.txt");

    // Sweeping by path has to use the location kept with the item, as there are no parents left to
    // walk up.
    store.removeItems("/home/me/Documents");
    EXPECT_TRUE(store.items().empty()) << "the rescan of the folder still finds it";
}

TEST(CleanupListStore, ALargeBatchKeepsItsRealLocationsAfterItsTreeIsFreed) {
    // Thousands of nodes at once have their locations cached on a worker, which holds their
    // folders until it is done: the tree can only go after that.
    constexpr int kCount = 10'000;
    CleanupListStore store;
    std::vector<FileNodePtr> listed;
    {
        auto top = root("/home/me");
        std::vector<FileNodePtr> folders;
        for (int f = 0; f < 4; ++f) {
            auto folder = node("folder" + std::to_string(f), true);
            std::vector<FileNodePtr> files;
            for (int i = 0; i < kCount / 4; ++i)
                files.push_back(node("file" + std::to_string(i)));
            // Passes a copy, because files is needed again on the next line to extend listed.
            folder->adoptChildren(std::vector<FileNodePtr>(files));
            listed.insert(listed.end(), files.begin(), files.end());
            folders.push_back(folder);
        }
        top->adoptChildren(std::move(folders));
        // One call for all 10,000 nodes, made before the block ends and the last outside reference
        // to the tree goes.
        store.add(listed);
    } // the tree goes, as on a rescan, once the worker lets go of the folders
    // Polling with a limit lets the worker take its time but turns a folder that is never released
    // into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (listed.back()->parent() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(listed.back()->parent());
    ASSERT_EQ(store.items().size(), size_t(kCount));
    // Files were listed folder by folder, 2,500 to each, so the index gives the location: 7,501 is
    // file1 in folder3, from 7,501 / 2,500 = 3 with remainder 1.
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(store.items()[size_t(i)]->url(), "/home/me/folder" + std::to_string(i / (kCount / 4)) +
                                                       "/file" + std::to_string(i % (kCount / 4)))
            << i;
    // Takes the 2,500 files of one folder by their kept locations and leaves 7,500.
    store.removeItems("/home/me/folder2");
    EXPECT_EQ(store.items().size(), size_t(kCount - kCount / 4));
}

TEST(CleanupListStore, ANodeWhoseLocationIsAlreadyLostIsRefused) {
    CleanupListStore store;
    Announcements heard(store);
    FileNodePtr orphan;
    {
        auto parent = node("lost", true); // a folder whose own place was never known
        orphan = node("c.txt");
        parent->adoptChildren({orphan});
        // Refused even while the parent is alive, since the chain ends at a folder with no known
        // location. The second attempt, after the folder is gone, must fare no better.
        store.add(orphan);
    }
    store.add(orphan);
    EXPECT_TRUE(store.items().empty());
    EXPECT_EQ(heard.ids.count(), 0);

    // A node taken out of its tree by a file operation pinned its location first.
    auto top = root("/srv");
    auto removed = node("gone.bin");
    top->adoptChildren({removed});
    // The node leaves its tree here but keeps its location, so the store accepts it afterwards
    // although it no longer has a parent to derive one from.
    TreeMutator::remove(*removed);
    store.add(removed);
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.items().front()->url(), "/srv/gone.bin");
}

// The shape a Shift range or a header box produces: a hundred thousand rows in one call.
// Each batch is one pass over its nodes; the test checks the result and the single
// announcement (the cost is measured in bench/cleanup_list_bench).
TEST(CleanupListStore, AHundredThousandItemsAddedAndRemovedInBatchesKeepTheirOrderAndAnnounceOnce) {
    constexpr int kCount = 100'000;
    auto top = root("/data");
    std::vector<FileNodePtr> nodes, evens;
    for (int i = 0; i < kCount; ++i) {
        nodes.push_back(node(std::to_string(i), false, 1, 1));
        if (i % 2 == 0)
            evens.push_back(nodes.back());
    }
    // Hands over a copy; nodes must stay filled because the test uses it for the batches and as
    // the reference for the order.
    top->adoptChildren(std::vector<FileNodePtr>(nodes));

    CleanupListStore store;
    Announcements heard(store);
    store.add(nodes);
    // Repeating the whole batch finds every node already listed, so the size and both counts must
    // stay as they were.
    store.add(nodes);
    ASSERT_EQ(store.items().size(), size_t(kCount));
    EXPECT_EQ(heard.ids.count(), 1);
    EXPECT_EQ(heard.items.count(), 1);

    store.remove(evens);
    ASSERT_EQ(store.items().size(), size_t(kCount / 2));
    // With the even ones gone, position k holds node 2k + 1: position 0 has node 1, position 3 has
    // node 7.
    for (int k = 0; k < kCount / 2; ++k)
        ASSERT_EQ(store.items()[k].get(), nodes[2 * k + 1].get()) << k;
    EXPECT_EQ(store.includedIDs().size(), size_t(kCount / 2));
    EXPECT_EQ(heard.items.count(), 2);

    store.add(evens);
    ASSERT_EQ(store.items().size(), size_t(kCount));
    // The 50,000 odd nodes fill positions 0 to 49,999, so the first re-added even node stands at
    // 50,000.
    EXPECT_EQ(store.items()[kCount / 2].get(), nodes[0].get()) << "re-added ones go last, in order";
    store.remove(nodes);
    EXPECT_TRUE(store.items().empty());
    EXPECT_TRUE(store.includedIDs().empty());
    // Four calls changed something: the first add, the removal of the even ones, their return and
    // the final removal. The repeated add is not among them.
    EXPECT_EQ(heard.ids.count(), 4);
    EXPECT_EQ(heard.items.count(), 4);
}

// Removing from the front one by one is the worst case for a list that erases in place: it
// would move about five billion entries here. The test only checks the result; that the run
// stays short is what the structure of the store guarantees.
TEST(CleanupListStore, AHundredThousandItemsAddedAndRemovedOneByOneKeepTheirOrder) {
    constexpr int kCount = 100'000;
    auto top = root("/data");
    std::vector<FileNodePtr> nodes;
    nodes.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        nodes.push_back(node(std::to_string(i), false, 1, 1));
    top->adoptChildren(std::vector<FileNodePtr>(nodes));

    CleanupListStore store;
    for (const auto& n : nodes)
        store.add(n);
    // A second round over nodes that are all listed already must leave the size at 100,000.
    for (const auto& n : nodes)
        store.add(n);
    ASSERT_EQ(store.items().size(), size_t(kCount));

    // Every even one, front first, with a look at the list now and then.
    for (int i = 0; i < kCount; i += 2) {
        store.remove(nodes[i]);
        if (i % 20'000 == 0) {
            // By now i / 2 + 1 nodes have been taken off: at i = 20,000 that is 10,001, leaving
            // 89,999. Reading the list between removals checks that it is right midway and not
            // just at the end.
            EXPECT_EQ(store.items().size(), size_t(kCount - i / 2 - 1));
        }
    }
    ASSERT_EQ(store.items().size(), size_t(kCount / 2));
    for (int k = 0; k < kCount / 2; ++k)
        ASSERT_EQ(store.items()[k].get(), nodes[2 * k + 1].get()) << k;
    // Every node has a logical size of 1, so the total equals the number of items left.
    EXPECT_EQ(store.totalLogicalSize(), kCount / 2);

    for (int i = 1; i < kCount; i += 2)
        store.remove(nodes[i]);
    EXPECT_TRUE(store.items().empty());
    EXPECT_TRUE(store.includedIDs().empty());
}

// While a file operation works through the list, the user's changes are refused and only
// the operation takes off what it is done with; the sweep of a finished scan still runs.
TEST(CleanupListStore, ALockedListRefusesTheUsersChangesButTakesTheOperationsRemovals) {
    CleanupListStore store;
    // The local variable hides the helper root() within this test, so the nodes are created
    // directly.
    const FileNodePtr root = FileNode::create({.name = "r", .isDirectory = true, .cachedUrl = "/r"});
    const FileNodePtr a = FileNode::create({.name = "a", .parent = root.get()});
    const FileNodePtr b = FileNode::create({.name = "b", .parent = root.get()});
    const FileNodePtr c = FileNode::create({.name = "c", .parent = root.get()});
    root->adoptChildren({a, b, c});
    store.add(std::vector{a, b});
    // Both spies start after a and b were added, so their counts cover just what happens from the
    // lock onwards.
    QSignalSpy locks(&store, &CleanupListStore::lockedChanged);
    QSignalSpy changes(&store, &CleanupListStore::itemsChanged);

    store.lock();
    EXPECT_TRUE(store.isLocked());
    // Adding, removing and emptying are all refused while locked, and silently: the list stays a,
    // b and no change is announced.
    store.add(c);
    store.remove(a);
    store.removeAll();
    EXPECT_EQ(store.items(), (std::vector<FileNodePtr>{a, b}));
    EXPECT_EQ(changes.count(), 0);
    // The way an operation takes off what it has finished; it works under the lock and is
    // announced like any other removal.
    store.removeDone(std::vector{a});
    EXPECT_EQ(store.items(), (std::vector<FileNodePtr>{b}));
    EXPECT_EQ(changes.count(), 1);
    // The sweep by path also passes the lock, taking b while isRunning work would still hold the
    // list.
    store.removeItems("/r/b");
    EXPECT_TRUE(store.items().empty());

    store.unlock();
    // The list is already unlocked, so this call must not signal: the two announcements are one
    // for locking and one for the first unlock.
    store.unlock();
    EXPECT_EQ(locks.count(), 2) << "announced when it changes";
    // The same addition that was refused under the lock now goes through.
    store.add(c);
    EXPECT_EQ(store.items(), (std::vector<FileNodePtr>{c}));
}

} // namespace
} // namespace qv

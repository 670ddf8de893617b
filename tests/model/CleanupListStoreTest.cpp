#include "model/CleanupListStore.h"

#include "model/TreeMutator.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace qv {
namespace {

FileNodePtr node(std::string_view name, bool dir = false, int64_t logical = 0, int64_t allocated = 0,
                 CloudStatus cloud = CloudStatus::notApplicable) {
    return FileNode::create({.name = name,
                             .isDirectory = dir,
                             .logicalSize = logical,
                             .allocatedSize = allocated,
                             .cloudStatus = cloud});
}

FileNodePtr root(std::string_view path) {
    return FileNode::create({.name = path, .isDirectory = true, .cachedUrl = path});
}

std::vector<std::string> names(const std::vector<FileNodePtr>& nodes) {
    std::vector<std::string> result;
    for (const FileNodePtr& n : nodes)
        result.emplace_back(n->name());
    return result;
}

// Two spies that count what the store announced.
struct Announcements {
    explicit Announcements(CleanupListStore& store)
        : items(&store, &CleanupListStore::itemsChanged), ids(&store, &CleanupListStore::includedIDsChanged) {
    }
    QSignalSpy items;
    QSignalSpy ids;
};

TEST(CleanupListStore, AddingPutsANodeOnOnceAndAnnouncesOnlyARealAddition) {
    CleanupListStore store;
    auto top = root("/home/me");
    auto a = node("a"), hidden = node(".hidden");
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
    EXPECT_EQ(store.includedIDs(), (std::unordered_set<int64_t>{a->id(), hidden->id()}));
    EXPECT_EQ(heard.items.count(), 2);
}

TEST(CleanupListStore, RemovingKeepsTheOrderOfTheOthersAndAlwaysAnnouncesTheIds) {
    CleanupListStore store;
    auto top = root("/home/me");
    auto a = node("a"), b = node("b"), c = node("c"), stranger = node("stranger");
    top->adoptChildren({a, b, c, stranger});
    for (const auto& n : {a, b, c})
        store.add(n);
    Announcements heard(store);

    store.remove(b);
    EXPECT_EQ(names(store.items()), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(store.includedIDs(), (std::unordered_set<int64_t>{a->id(), c->id()}));
    EXPECT_EQ(heard.ids.count(), 1);
    EXPECT_EQ(heard.items.count(), 1);

    store.remove(stranger);
    EXPECT_EQ(heard.ids.count(), 2) << "the ids are announced also when nothing was removed";
    EXPECT_EQ(heard.items.count(), 1) << "the items only when one left";
    EXPECT_EQ(names(store.items()), (std::vector<std::string>{"a", "c"}));

    store.add(b);
    EXPECT_EQ(names(store.items()), (std::vector<std::string>{"a", "c", "b"}))
        << "a node added again goes last";
}

TEST(CleanupListStore, RemovingAllEmptiesTheListAndAnnouncesBothEvenWhenEmpty) {
    CleanupListStore store;
    auto top = root("/home/me");
    auto a = node("a");
    top->adoptChildren({a});
    store.add(a);
    Announcements heard(store);

    store.removeAll();
    EXPECT_TRUE(store.items().empty());
    EXPECT_TRUE(store.includedIDs().empty());
    store.removeAll();
    EXPECT_EQ(heard.items.count(), 2);
    EXPECT_EQ(heard.ids.count(), 2);
}

TEST(CleanupListStore, DerivedTotalsFollowTheCloudStatusOfEachItem) {
    CleanupListStore store;
    auto top = root("/home/me");
    auto placeholder = node("placeholder", false, 100, 10, CloudStatus::cloudPlaceholder);
    auto local = node("local", false, 200, 20);
    auto downloaded = node("downloaded", false, 400, 40, CloudStatus::cloudDownloaded);
    top->adoptChildren({placeholder, local, downloaded});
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
    downloaded->setCloudStatus(CloudStatus::cloudPlaceholder);
    downloaded->setAllocatedSize(0);
    EXPECT_TRUE(store.trashableItems().empty());
    EXPECT_EQ(store.trashableAllocatedSize(), 0);
    EXPECT_EQ(store.downloadedAllocatedSize(), 0);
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
        all = {a, x, ab, projects, src, b, projects2};
    }

    FileNodePtr top;
    std::vector<FileNodePtr> all;
};

TEST_F(RemoveItemsAtTest, TakesTheItemAtThePathAndEverythingBelowButNoSibling) {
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
        CleanupListStore store;
        for (const auto& n : all)
            store.add(n);
        Announcements heard(store);

        store.removeItems(c.path);
        EXPECT_EQ(names(store.items()), c.kept);
        EXPECT_EQ(store.includedIDs().size(), c.kept.size());
        for (const FileNodePtr& item : store.items())
            EXPECT_TRUE(store.includedIDs().contains(item->id()));
        const bool anyRemoved = c.kept.size() < all.size();
        EXPECT_EQ(heard.ids.count(), anyRemoved ? 1 : 0);
        EXPECT_EQ(heard.items.count(), 1) << "the items are announced also when nothing matched";
    }
}

// Sequences of list operations, each step followed by the list it must leave. After every
// step the order must match, exactly the listed nodes must be members, includedIDs must be
// the ids of items, and the totals (each node a distinct power of two) must count exactly
// the listed nodes: a position left behind by one operation shows up in a later one as the
// wrong item taken off or an item counted twice.
//
// /home/me
//   Docs/{a, b}
//   Music/{c}
//   d
//   e
TEST(CleanupListStore, EverySequenceOfOperationsKeepsOrderAndMembershipInStep) {
    enum class Op { add, remove, removeItems, removeAll };
    struct Step {
        Op op;
        std::vector<std::string> args; // node names, or one path for removeItems
        std::vector<std::string> expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a swept item ticked and unticked again",
         {{Op::add, {"a", "c", "d"}, {"a", "c", "d"}},
          {Op::removeItems, {"/home/me/Docs"}, {"c", "d"}},
          {Op::add, {"a"}, {"c", "d", "a"}},
          {Op::remove, {"a"}, {"c", "d"}},
          {Op::add, {"a"}, {"c", "d", "a"}}}},
        {"several swept items re-added, then the others taken off",
         {{Op::add, {"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e"}},
          {Op::removeItems, {"/home/me/Docs"}, {"c", "d", "e"}},
          {Op::add, {"b", "a"}, {"c", "d", "e", "b", "a"}},
          {Op::remove, {"c"}, {"d", "e", "b", "a"}},
          {Op::remove, {"b"}, {"d", "e", "a"}},
          {Op::removeItems, {"/home/me/Music"}, {"d", "e", "a"}},
          {Op::remove, {"a"}, {"d", "e"}},
          {Op::removeItems, {"/home/me"}, {}},
          {Op::add, {"e", "a"}, {"e", "a"}},
          {Op::remove, {"e"}, {"a"}}}},
        {"sweeps one after another",
         {{Op::add, {"d", "a", "c", "b"}, {"d", "a", "c", "b"}},
          {Op::removeItems, {"/home/me/Music"}, {"d", "a", "b"}},
          {Op::add, {"c"}, {"d", "a", "b", "c"}},
          {Op::removeItems, {"/home/me/Docs"}, {"d", "c"}},
          {Op::add, {"b"}, {"d", "c", "b"}},
          {Op::remove, {"d"}, {"c", "b"}},
          {Op::remove, {"c"}, {"b"}}}},
        {"a removed item re-added goes last",
         {{Op::add, {"a", "b", "c"}, {"a", "b", "c"}},
          {Op::remove, {"b"}, {"a", "c"}},
          {Op::add, {"b"}, {"a", "c", "b"}},
          {Op::remove, {"a"}, {"c", "b"}},
          {Op::remove, {"a"}, {"c", "b"}}}},
        {"emptied and filled again",
         {{Op::add, {"a", "b"}, {"a", "b"}},
          {Op::removeAll, {}, {}},
          {Op::add, {"b", "a"}, {"b", "a"}},
          {Op::remove, {"b"}, {"a"}}}},
        {"a sweep that matches nothing",
         {{Op::add, {"a", "b"}, {"a", "b"}},
          {Op::removeItems, {"/elsewhere"}, {"a", "b"}},
          {Op::remove, {"a"}, {"b"}},
          {Op::add, {"a"}, {"b", "a"}}}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto top = root("/home/me");
        auto docs = node("Docs", true), music = node("Music", true);
        std::map<std::string, FileNodePtr> byName;
        int64_t weight = 1;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            byName[name] = node(name, false, weight, weight);
            weight *= 2;
        }
        docs->adoptChildren({byName["a"], byName["b"]});
        music->adoptChildren({byName["c"]});
        top->adoptChildren({docs, music, byName["d"], byName["e"]});

        CleanupListStore store;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            switch (step.op) {
            case Op::add:
                for (const std::string& name : step.args)
                    store.add(byName.at(name));
                break;
            case Op::remove:
                for (const std::string& name : step.args)
                    store.remove(byName.at(name));
                break;
            case Op::removeItems:
                store.removeItems(step.args.at(0));
                break;
            case Op::removeAll:
                store.removeAll();
                break;
            }

            EXPECT_EQ(names(store.items()), step.expected);
            std::unordered_set<int64_t> idsOfItems;
            for (const FileNodePtr& item : store.items())
                idsOfItems.insert(item->id());
            EXPECT_EQ(store.includedIDs(), idsOfItems);
            int64_t expectedTotal = 0;
            for (const auto& [name, n] : byName) {
                const bool listed =
                    std::find(step.expected.begin(), step.expected.end(), name) != step.expected.end();
                EXPECT_EQ(store.includedIDs().contains(n->id()), listed) << name;
                if (listed)
                    expectedTotal += n->logicalSize();
            }
            EXPECT_EQ(store.totalLogicalSize(), expectedTotal);
            EXPECT_EQ(store.trashableAllocatedSize(), expectedTotal);
        }
    }
}

TEST(CleanupListStore, AnItemKeepsItsRealLocationAfterItsTreeIsFreed) {
    CleanupListStore store;
    FileNodePtr listed, unlisted;
    {
        auto top = root("/home/me");
        auto docs = node("Documents", true);
        listed = node("a.txt");
        unlisted = node("b.txt");
        docs->adoptChildren({listed, unlisted});
        top->adoptChildren({docs});
        store.add(listed);
    } // the tree goes, as on a rescan

    ASSERT_FALSE(listed->parent());
    EXPECT_EQ(unlisted->url(), "/b.txt") << "what an unpinned node falls back to";
    EXPECT_EQ(store.items().front()->url(), "/home/me/Documents/a.txt");

    store.removeItems("/home/me/Documents");
    EXPECT_TRUE(store.items().empty()) << "the rescan of the folder still finds it";
}

TEST(CleanupListStore, ANodeWhoseLocationIsAlreadyLostIsRefused) {
    CleanupListStore store;
    Announcements heard(store);
    FileNodePtr orphan;
    {
        auto parent = node("lost", true); // a folder whose own place was never known
        orphan = node("c.txt");
        parent->adoptChildren({orphan});
        store.add(orphan);
    }
    store.add(orphan);
    EXPECT_TRUE(store.items().empty());
    EXPECT_EQ(heard.ids.count(), 0);

    // A node taken out of its tree by a file operation pinned its location first.
    auto top = root("/srv");
    auto removed = node("gone.bin");
    top->adoptChildren({removed});
    TreeMutator::remove(*removed);
    store.add(removed);
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.items().front()->url(), "/srv/gone.bin");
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
    for (const auto& n : nodes)
        store.add(n);
    ASSERT_EQ(store.items().size(), size_t(kCount));

    // Every even one, front first, with a look at the list now and then.
    for (int i = 0; i < kCount; i += 2) {
        store.remove(nodes[i]);
        if (i % 20'000 == 0) {
            EXPECT_EQ(store.items().size(), size_t(kCount - i / 2 - 1));
        }
    }
    ASSERT_EQ(store.items().size(), size_t(kCount / 2));
    for (int k = 0; k < kCount / 2; ++k)
        ASSERT_EQ(store.items()[k].get(), nodes[2 * k + 1].get()) << k;
    EXPECT_EQ(store.totalLogicalSize(), kCount / 2);

    for (int i = 1; i < kCount; i += 2)
        store.remove(nodes[i]);
    EXPECT_TRUE(store.items().empty());
    EXPECT_TRUE(store.includedIDs().empty());
}

} // namespace
} // namespace qv

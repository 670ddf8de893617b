/*
 * Drives the view model through its asynchronous path: an update takes candidate names from the
 * tree, hands them to an orphan look-up and, when the answer returns, publishes groups and totals
 * and puts items on the cleanup list. A fake look-up holds answers back, so a test can inspect the
 * pending state, let a newer root overtake an older one or destroy the model first. Other tests
 * remove nodes after publication and check what rows and totals make of it. One test uses the real
 * look-up of installed applications on a temporary folder.
 */
#include "panels/SystemJunkViewModel.h"

#include "PanelTestTree.h"
#include "model/CleanupListStore.h"
#include "model/core/TreeMutator.h"
#include "support/EventLoopWait.h"
#include "support/TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>

namespace qv {
namespace {

using test::file;
using test::folder;
using test::NodeOptions;
using test::scanRoot;

using test::dated;
using test::kDay;
using test::kNow;

// A look-up whose answers the test gives, one pending call at a time.
struct FakeLookup {
    struct Call {
        std::vector<std::string> candidates;
        std::function<void(NameSet)> done;
    };
    // Calls wait here in the order they were made, so answering twice after two updates answers
    // the older one first.
    std::deque<Call> calls;

    // The returned function captures this, so the fake must outlive the model that calls it and
    // must not be moved.
    SystemJunkViewModel::OrphanLookup function() {
        return [this](std::vector<std::string> candidates, std::function<void(NameSet)> done) {
            calls.push_back({std::move(candidates), std::move(done)});
        };
    }
    // Answers the oldest pending call.
    void answer(NameSet orphaned = {}) {
        ASSERT_FALSE(calls.empty());
        // The call is taken off the queue before its callback runs, so a callback that started
        // another look-up would find the queue in order.
        Call call = std::move(calls.front());
        calls.pop_front();
        call.done(std::move(orphaned));
    }
};

// lookup is declared before model and so is destroyed after it, which keeps the pointer captured
// by the look-up function valid for the model's lifetime.
struct JunkFixture {
    FakeLookup lookup;
    std::unique_ptr<SystemJunkViewModel> model;
    CleanupListStore store;

    JunkFixture() {
        // The clock always gives kNow, so an entry's age depends only on the date in the test
        // tree.
        SystemJunkViewModel::Environment environment{
            .library = [] { return JunkLibrary::inLibraryFolder("/home/tester/Library"); },
            .orphanLookup = lookup.function(),
            .now = [] { return kNow; }};
        model = std::make_unique<SystemJunkViewModel>(std::move(environment));
    }
    // With these defaults the 20-day-old cache entry of homeTree is stale; passing 30 cache days
    // makes it fresh.
    void update(const FileNodePtr& root, int64_t reportDays = 30, int64_t cacheDays = 14) {
        model->update(root, &store, reportDays, cacheDays);
    }
    // Flattens the groups to "category:name" texts in row order, so one comparison covers
    // grouping, order and content.
    std::vector<std::string> groupedNames() const {
        std::vector<std::string> names;
        for (const auto& g : model->groups())
            for (const auto& item : g.items)
                names.push_back(std::string(rawValue(g.category)) + ":" + std::string(item.node->name()));
        return names;
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        for (const auto& n : store.items())
            names.emplace_back(n->name());
        return names;
    }
};

// Logs with two high items (one hidden) and a medium one; a cache entry 20 days old; an
// orphan candidate among the containers.
FileNodePtr homeTree() {
    // The sizes are distinct so that a total shows what went into it: 100 + 50 = 150 for the high
    // items, 157 with the medium one.
    return scanRoot("/home/tester",
                    {folder("Library", {folder("Logs", {file("a.log.1", {.size = 100}),
                                                        file(".b.log.2", {.size = 50, .hidden = true}),
                                                        file("c.log", {.size = 7})}),
                                        folder("Caches", {file("old", dated(kNow - 20 * kDay, 30))}),
                                        folder("Containers", {folder("com.gone.App", {file("data", 5)})})})});
}

TEST(SystemJunkViewModel, AClassificationGroupsTotalsAndPreselectsTheVisibleHighItems) {
    JunkFixture f;
    // The spies are attached before the update, so they would also count a signal sent while the
    // look-up is pending.
    QSignalSpy groups(f.model.get(), &SystemJunkViewModel::groupsChanged);
    QSignalSpy total(f.model.get(), &SystemJunkViewModel::highConfidenceTotalChanged);
    auto root = homeTree();

    f.update(root);
    ASSERT_EQ(f.lookup.calls.size(), 1u);
    // Only the container's name is asked about. The cache entry old is not an application id and
    // needs no look-up.
    EXPECT_EQ(f.lookup.calls[0].candidates, (std::vector<std::string>{"com.gone.App"}));
    EXPECT_TRUE(f.model->isClassifying());
    EXPECT_TRUE(f.model->groups().empty()) << "nothing before the look-up answers";
    EXPECT_TRUE(f.store.items().empty());

    f.lookup.answer({"com.gone.App"});
    EXPECT_FALSE(f.model->isClassifying());
    EXPECT_EQ(f.groupedNames(),
              (std::vector<std::string>{"appLogs:a.log.1", "appLogs:.b.log.2", "appLogs:c.log",
                                        "appCaches:old", "orphanedAppSupport:com.gone.App"}));
    // 100 + 50: the 7 bytes of c.log are medium and stay out.
    EXPECT_EQ(f.model->highConfidenceTotal(), 150) << "the hidden high item counts";
    EXPECT_EQ(f.listed(), (std::vector<std::string>{"a.log.1"})) << "but is never put on the list";
    // One answer leads to one announcement of the groups and one of the total.
    EXPECT_EQ(groups.count(), 1);
    EXPECT_EQ(total.count(), 1);
}

TEST(SystemJunkViewModel, TheSameRootAndAgesDoNothingAgainEvenWhilePending) {
    JunkFixture f;
    auto root = homeTree();
    f.update(root);
    // The second call returns early because root and ages were remembered when the first run
    // started, not when it finished.
    f.update(root);
    EXPECT_EQ(f.lookup.calls.size(), 1u) << "recorded before the look-up answered";
    f.lookup.answer();
    // The list is emptied so that a repeated pre-selection would show up as a new entry.
    f.store.removeAll();
    f.update(root);
    EXPECT_TRUE(f.lookup.calls.empty());
    EXPECT_TRUE(f.store.items().empty()) << "no second pre-selection";
}

TEST(SystemJunkViewModel, AnAgeChangeClassifiesTheSameTreeAgainAndPreselectsAgain) {
    JunkFixture f;
    auto root = homeTree();
    f.update(root);
    f.lookup.answer();
    // Three logs and the stale cache entry. The look-up answered with no orphans, so com.gone.App
    // is missing.
    EXPECT_EQ(f.groupedNames().size(), 4u);
    f.store.removeAll();

    // Same root, but the cache age goes from 14 to 30 days. That is enough for a new run, whose
    // look-up is pending again.
    f.update(root, 30, 30);
    EXPECT_EQ(f.groupedNames().size(), 4u) << "the same tree's rows stay while the new run is pending";
    f.lookup.answer();
    EXPECT_EQ(f.groupedNames(),
              (std::vector<std::string>{"appLogs:a.log.1", "appLogs:.b.log.2", "appLogs:c.log"}))
        << "a 20-day-old cache entry is no longer stale";
    EXPECT_EQ(f.listed(), (std::vector<std::string>{"a.log.1"}));
}

TEST(SystemJunkViewModel, OfTwoQuickRootsOnlyTheSecondIsPublished) {
    JunkFixture f;
    auto first = homeTree(), second = homeTree();
    f.update(first);
    f.update(second);
    ASSERT_EQ(f.lookup.calls.size(), 2u);
    QSignalSpy groups(f.model.get(), &SystemJunkViewModel::groupsChanged);

    // The model must recognise this answer as belonging to a replaced root and drop it without
    // announcing anything.
    f.lookup.answer(); // the first, late
    EXPECT_EQ(groups.count(), 0);
    EXPECT_TRUE(f.store.items().empty());
    f.lookup.answer();
    ASSERT_FALSE(f.model->groups().empty());
    // Both trees hold the same names, so only the node's identity proves which one was published.
    // The path leads from the root through Library and Logs to a.log.1.
    EXPECT_EQ(f.model->groups()[0].items[0].node, second->children()[0]->children()[0]->children()[0]);
    EXPECT_EQ(f.model->classifiedRoot(), second);
}

TEST(SystemJunkViewModel, NoRootCancelsAndClearsAtOnce) {
    JunkFixture f;
    auto root = homeTree();
    f.update(root);
    f.lookup.answer();
    // Starts a run for a second tree and leaves its look-up unanswered, so the null root below has
    // something to cancel.
    f.update(homeTree());
    EXPECT_TRUE(f.model->groups().empty()) << "a different root clears the old rows at once";
    EXPECT_EQ(f.model->highConfidenceTotal(), 0);

    f.update(nullptr);
    EXPECT_FALSE(f.model->isClassifying());
    // Cancelling does not take the call out of the fake's queue. Its late answer must change
    // nothing.
    f.lookup.answer(); // comes back after all
    EXPECT_TRUE(f.model->groups().empty());
    EXPECT_EQ(f.model->classifiedRoot(), nullptr);

    // Clearing also forgets the remembered root; otherwise this update would count as a repeat and
    // ask nothing.
    f.update(root);
    EXPECT_EQ(f.lookup.calls.size(), 1u) << "after a clear the same root classifies again";
}

TEST(SystemJunkViewModel, AHighItemAlreadyListedIsNotAddedTwice) {
    JunkFixture f;
    auto root = homeTree();
    FileNodePtr high = root->children()[0]->children()[0]->children()[0];
    f.store.add(high);
    // Attached after the manual add, so a count of 0 means the model's pre-selection left the list
    // untouched.
    QSignalSpy items(&f.store, &CleanupListStore::itemsChanged);
    f.update(root);
    f.lookup.answer();
    EXPECT_EQ(f.listed(), (std::vector<std::string>{"a.log.1"}));
    EXPECT_EQ(items.count(), 0);
}

TEST(SystemJunkViewModel, RowsOfNodesThatLeftTheTreeAreNoLongerLive) {
    JunkFixture f;
    auto root = homeTree();
    f.update(root);
    f.lookup.answer();
    // Taken before the removal, so the test can still ask about the node once it has left the
    // tree.
    FileNodePtr trashed = f.model->groups()[0].items[0].node;
    FileNodePtr kept = f.model->groups()[0].items[2].node;
    EXPECT_TRUE(f.model->isLive(*trashed));

    TreeMutator::remove(*trashed);
    EXPECT_FALSE(f.model->isLive(*trashed)) << "the row stays, but may no longer act";
    EXPECT_TRUE(f.model->isLive(*kept));
    EXPECT_EQ(f.groupedNames().size(), 4u);
    // The other tree has equal names and paths, so being live depends on belonging to the
    // classified tree itself.
    EXPECT_FALSE(f.model->isLive(*homeTree())) << "another tree's node";
}

TEST(SystemJunkViewModel, TheSafeTotalSaturatesInsteadOfOverflowing) {
    JunkFixture f;
    // The two high logs have this size each. Their plain sum would overflow a signed 64-bit
    // integer, which is undefined behaviour, so the total must stop at the maximum.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    auto root =
        scanRoot("/home/tester",
                 {folder("Library", {folder("Logs", {file("a.log.1", kMax), file("b.log.2", kMax)})})});
    f.update(root);
    f.lookup.answer();
    EXPECT_EQ(f.model->highConfidenceTotal(), kMax);
}

TEST(SystemJunkViewModel, AModelThatGoesBeforeTheAnswerIsLeftAlone) {
    JunkFixture f;
    f.update(homeTree());
    // The model is destroyed while its callback still waits in the fake, so the answer runs a
    // callback whose owner is gone.
    f.model.reset();
    f.lookup.answer();
    EXPECT_TRUE(f.store.items().empty());
}

// Real cache names of a Linux home, through the real look-up of installed applications
// (one fixture desktop entry): only application ids may be orphans, everything else in the
// cache folder goes by its age alone, fresh or stale.
TEST(SystemJunkViewModel, OnlyApplicationIDsCanBeOrphanedAndEveryOtherCacheGoesByAge) {
    test::TempDir installed;
    const std::string applications = installed / "share/applications";
    // The folder must exist first, because an output stream creates the file but not its parents.
    std::filesystem::create_directories(applications);
    // The stream is a temporary that closes at the end of the statement, so the entry is on disk
    // before the look-up reads it.
    std::ofstream(applications + "/org.example.Installed.desktop") << "[Desktop Entry]\nName=Installed\n";

    // One day and 40 days, on either side of the 14-day cache age used below.
    const Timestamp fresh = kNow - 1 * kDay, stale = kNow - 40 * kDay;
    const struct {
        const char* name;
        Timestamp date;
        const char* expected; // "category:name", or empty for not listed
    } cases[] = {
        {"gstreamer-1.0", fresh, ""},         {"gegl-0.4", stale, "appCaches"},
        {"icon-cache.kcache", fresh, ""},     {"pip", fresh, ""},
        {"thumbnails", stale, "appCaches"},   {"org.gone.App", fresh, "orphanedAppSupport"},
        {"org.example.Installed", fresh, ""},
    };
    std::vector<FileNodePtr> cacheEntries;
    for (const auto& c : cases)
        cacheEntries.push_back(test::folder(c.name, {file("data", 10)}, dated(c.date)));
    auto root =
        scanRoot("/home/tester", {folder(".cache", std::move(cacheEntries)),
                                  folder(".var", {folder("app", {folder("org.gone.App", {file("data", 5)}),
                                                                 folder("org.example.Installed", {})})})});

    SystemJunkViewModel model(SystemJunkViewModel::Environment{
        .library = [] { return JunkLibrary::forHome("/home/tester", nullptr); },
        .orphanLookup = SystemJunkViewModel::installedApplicationsLookup([applications] {
            return ApplicationFolders{{applications}, {}};
        }),
        .now = [] { return kNow; }});
    CleanupListStore store;
    model.update(root, &store, 30, 14);
    // The real look-up need not answer within update, so the event loop runs until the model
    // reports that it is done.
    ASSERT_TRUE(test::waitFor([&] { return !model.isClassifying(); }));

    // org.gone.App is also listed for its application data. Keeping only nodes whose parent is
    // .cache stops that row from standing in for the cache entry.
    std::map<std::string, std::string> found;
    for (const auto& group : model.groups())
        for (const auto& item : group.items)
            if (item.node->parent()->name() == ".cache")
                found[std::string(item.node->name())] = std::string(rawValue(group.category));
    for (const auto& c : cases) {
        const auto it = found.find(c.name);
        // A name that was not found is turned into an empty text, which is how the table writes
        // "not listed".
        EXPECT_EQ(it == found.end() ? std::string() : it->second, c.expected) << c.name;
    }
    // Orphans form the last group, with the cache entry ahead of the application data. The size is
    // asserted because the second item is read next.
    const auto& last = model.groups().back();
    ASSERT_EQ(last.category, JunkCategory::orphanedAppSupport);
    ASSERT_EQ(last.items.size(), 2u) << "the cache entry and the application data of org.gone.App";
    EXPECT_EQ(last.items[1].node->parent()->name(), "app");
    EXPECT_EQ(last.items[1].node->name(), "org.gone.App");
    // Medium and orphaned rows are shown but are not pre-selected.
    EXPECT_TRUE(store.items().empty()) << "nothing here is high";
}

// After a cleanup operation the rows of trashed nodes stay (faded), but the totals count
// only what is still in the tree, also where the operation emptied a listed folder.
TEST(SystemJunkViewModel, TotalsCountOnlyTheRowsStillInTheTree) {
    JunkFixture f;
    auto root = homeTree();
    f.update(root);
    f.lookup.answer({"com.gone.App"});
    ASSERT_EQ(f.model->highConfidenceTotal(), 150);
    // Returns a reference into the model's groups. The exception fails the test when the category
    // is absent, as there is no group to return.
    const auto groupOf = [&](JunkCategory category) -> const SystemJunkViewModel::CategoryGroup& {
        for (const auto& g : f.model->groups())
            if (g.category == category)
                return g;
        throw std::logic_error("no such group");
    };
    EXPECT_EQ(f.model->liveTotal(groupOf(JunkCategory::appLogs)), 157);
    QSignalSpy total(f.model.get(), &SystemJunkViewModel::highConfidenceTotalChanged);
    QSignalSpy rows(f.model.get(), &SystemJunkViewModel::liveRowsChanged);

    FileNodePtr library = root->children()[0];
    // Removing a log changes the children of Logs, not those of Library, so index 2 below is still
    // Containers.
    TreeMutator::remove(*library->children()[0]->children()[0]); // a.log.1, high
    FileNodePtr container = library->children()[2]->children()[0];
    TreeMutator::remove(*container->children()[0]); // the only file in com.gone.App
    // The nodes were removed behind the model's back; this call makes it count again.
    f.model->treeChanged();

    // 150 - 100 = 50 high bytes, and 157 - 100 = 57 for all logs. com.gone.App is itself still in
    // the tree but has lost its only file of 5 bytes, so its group comes to 0.
    EXPECT_EQ(f.model->highConfidenceTotal(), 50);
    EXPECT_EQ(total.count(), 1);
    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(f.model->liveTotal(groupOf(JunkCategory::appLogs)), 57);
    EXPECT_EQ(f.model->liveTotal(groupOf(JunkCategory::orphanedAppSupport)), 0);
    EXPECT_EQ(f.groupedNames().size(), 5u) << "the rows themselves stay";

    f.model->treeChanged();
    EXPECT_EQ(total.count(), 1) << "an unchanged total is not announced again";
}

} // namespace
} // namespace qv

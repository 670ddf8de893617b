/*
 * Drives the junk model through its two-step run: an update with a tree and two age limits asks an
 * orphan look-up about candidate names, and the results appear once that look-up answers. The
 * look-up is a fake that queues its calls, so a test can examine the state in between, change the
 * root, or destroy the model before answering. Publishing fills the groups and the total and puts
 * visible high-confidence items on the clean-up list, which the tests read back by name. Time is
 * fixed, so ages come out the same on each run.
 */
#include "panels/SystemJunkViewModel.h"

#include "PanelTestTree.h"
#include "model/CleanupListStore.h"
#include "model/TreeMutator.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <deque>
#include <limits>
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
    // One pending question: the names the model asked about, kept for the test to compare, and the
    // callback that delivers the answer.
    struct Call {
        std::vector<std::string> candidates;
        std::function<void(NameSet)> done;
    };
    std::deque<Call> calls;

    // The returned function holds a pointer to this object, so the object must stay where it is
    // for as long as the model may call it.
    SystemJunkViewModel::OrphanLookup function() {
        return [this](std::vector<std::string> candidates, std::function<void(NameSet)> done) {
            calls.push_back({std::move(candidates), std::move(done)});
        };
    }
    // Answers the oldest pending call.
    void answer(NameSet orphaned = {}) {
        // A failed ASSERT returns from this helper alone; the calling test carries on.
        ASSERT_FALSE(calls.empty());
        // The call leaves the queue before its callback runs, so the queue holds just the
        // unanswered look-ups even if the callback starts another one.
        Call call = std::move(calls.front());
        calls.pop_front();
        call.done(std::move(orphaned));
    }
};

// The look-up is declared before the model and so is destroyed after it, which keeps the pointer
// inside the look-up function valid for the model's whole life.
struct JunkFixture {
    FakeLookup lookup;
    std::unique_ptr<SystemJunkViewModel> model;
    CleanupListStore store;

    JunkFixture() {
        SystemJunkViewModel::Environment environment{
            .library = [] { return JunkLibrary::inLibraryFolder("/home/tester/Library"); },
            .orphanLookup = lookup.function(),
            .now = [] { return kNow; }};
        model = std::make_unique<SystemJunkViewModel>(std::move(environment));
    }
    // With the default limits the 20-day-old cache entry is past the 14 days for caches; a test
    // passes 30 to make it too young.
    void update(const FileNodePtr& root, int64_t reportDays = 30, int64_t cacheDays = 14) {
        model->update(root, &store, reportDays, cacheDays);
    }
    // Gives one "category:name" string per row, in the order of the groups and of the items within
    // them, so one comparison covers both grouping and order.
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
    // Each call builds new nodes, so two trees from here have equal names and paths but differ in
    // identity.
    return scanRoot("/home/tester",
                    {folder("Library", {folder("Logs", {file("a.log.1", {.size = 100}),
                                                        file(".b.log.2", {.size = 50, .hidden = true}),
                                                        file("c.log", {.size = 7})}),
                                        folder("Caches", {file("old", dated(kNow - 20 * kDay, 30))}),
                                        folder("Containers", {folder("com.gone.App", {file("data", 5)})})})});
}

TEST(SystemJunkViewModel, AClassificationGroupsTotalsAndPreselectsTheVisibleHighItems) {
    JunkFixture f;
    QSignalSpy groups(f.model.get(), &SystemJunkViewModel::groupsChanged);
    QSignalSpy total(f.model.get(), &SystemJunkViewModel::highConfidenceTotalChanged);
    auto root = homeTree();

    f.update(root);
    // The look-up must have been asked exactly once before its first entry is read.
    ASSERT_EQ(f.lookup.calls.size(), 1u);
    EXPECT_EQ(f.lookup.calls[0].candidates, (std::vector<std::string>{"com.gone.App"}));
    EXPECT_TRUE(f.model->isClassifying());
    EXPECT_TRUE(f.model->groups().empty()) << "nothing before the look-up answers";
    EXPECT_TRUE(f.store.items().empty());

    f.lookup.answer({"com.gone.App"});
    EXPECT_FALSE(f.model->isClassifying());
    EXPECT_EQ(f.groupedNames(),
              (std::vector<std::string>{"appLogs:a.log.1", "appLogs:.b.log.2", "appLogs:c.log",
                                        "appCaches:old", "orphanedAppSupport:com.gone.App"}));
    // 100 for a.log.1 plus 50 for .b.log.2; the medium, stale and orphaned rows add nothing.
    EXPECT_EQ(f.model->highConfidenceTotal(), 150) << "the hidden high item counts";
    EXPECT_EQ(f.listed(), (std::vector<std::string>{"a.log.1"})) << "but is never put on the list";
    EXPECT_EQ(groups.count(), 1);
    EXPECT_EQ(total.count(), 1);
}

// The root and ages are remembered when the run starts, not when it ends. A repeat during the wait
// therefore asks nothing, and neither does one after the answer.
TEST(SystemJunkViewModel, TheSameRootAndAgesDoNothingAgainEvenWhilePending) {
    JunkFixture f;
    auto root = homeTree();
    f.update(root);
    f.update(root);
    EXPECT_EQ(f.lookup.calls.size(), 1u) << "recorded before the look-up answered";
    f.lookup.answer();
    // Emptying the list first makes a second pre-selection visible, as it would put a.log.1 back.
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
    // The empty answer declares no name orphaned, so com.gone.App has no row and four of the five
    // possible rows remain.
    EXPECT_EQ(f.groupedNames().size(), 4u);
    f.store.removeAll();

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

    // Answers arrive oldest first, so this one belongs to the root that has already been replaced.
    // It must publish nothing and pre-select nothing.
    f.lookup.answer(); // the first, late
    EXPECT_EQ(groups.count(), 0);
    EXPECT_TRUE(f.store.items().empty());
    f.lookup.answer();
    ASSERT_FALSE(f.model->groups().empty());
    // Both trees hold the same names, so only the node's identity tells them apart. The path leads
    // from Library to Logs to a.log.1.
    EXPECT_EQ(f.model->groups()[0].items[0].node, second->children()[0]->children()[0]->children()[0]);
    EXPECT_EQ(f.model->classifiedRoot(), second);
}

TEST(SystemJunkViewModel, NoRootCancelsAndClearsAtOnce) {
    JunkFixture f;
    auto root = homeTree();
    f.update(root);
    f.lookup.answer();
    // Starts a run for a different tree and leaves it unanswered, so the null root below has
    // something to cancel.
    f.update(homeTree());
    EXPECT_TRUE(f.model->groups().empty()) << "a different root clears the old rows at once";
    EXPECT_EQ(f.model->highConfidenceTotal(), 0);

    f.update(nullptr);
    EXPECT_FALSE(f.model->isClassifying());
    f.lookup.answer(); // comes back after all
    EXPECT_TRUE(f.model->groups().empty());
    EXPECT_EQ(f.model->classifiedRoot(), nullptr);

    f.update(root);
    // The queue was empty before this update, so the one call is the new run. Clearing must also
    // forget the remembered root, or the update would count as a repeat.
    EXPECT_EQ(f.lookup.calls.size(), 1u) << "after a clear the same root classifies again";
}

TEST(SystemJunkViewModel, AHighItemAlreadyListedIsNotAddedTwice) {
    JunkFixture f;
    auto root = homeTree();
    FileNodePtr high = root->children()[0]->children()[0]->children()[0];
    f.store.add(high);
    // The spy starts after the item was added by hand, so it counts just what the classification
    // does. Zero means the list did not even announce a change.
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
    // Holding the pointers here keeps the node usable after it has left the tree.
    FileNodePtr trashed = f.model->groups()[0].items[0].node;
    FileNodePtr kept = f.model->groups()[0].items[2].node;
    EXPECT_TRUE(f.model->isLive(*trashed));

    TreeMutator::remove(*trashed);
    EXPECT_FALSE(f.model->isLive(*trashed)) << "the row stays, but may no longer act";
    EXPECT_TRUE(f.model->isLive(*kept));
    EXPECT_EQ(f.groupedNames().size(), 4u);
    // This root has the same name and path as the classified one, yet it is not live: belonging to
    // the tree counts, not looking alike.
    EXPECT_FALSE(f.model->isLive(*homeTree())) << "another tree's node";
}

// Two files of the largest int64_t would overflow a plain sum, which is undefined behaviour for
// signed integers. The total stops at the maximum instead.
TEST(SystemJunkViewModel, TheSafeTotalSaturatesInsteadOfOverflowing) {
    JunkFixture f;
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
    // The callback is still queued in the fake look-up when the model is destroyed. Calling it
    // afterwards must neither touch the model nor fill the list.
    f.model.reset();
    f.lookup.answer();
    EXPECT_TRUE(f.store.items().empty());
}

} // namespace
} // namespace qv

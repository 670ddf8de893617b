/*
 * Pins down how row clicks, group toggles and single toggles change the cleanup list. Each test
 * works on the same six in-memory rows, one of them hidden, and calls the rule functions directly
 * without any widget. A row click takes the current anchor and returns the next one, so the anchor
 * lives with the caller, while membership lives in the shared store. Two rules recur: adding skips
 * hidden rows unless the setting allows them, and removing works regardless of the setting. Signal
 * spies check that a bulk change is announced as a single one.
 */
#include "ItemFixtures.h"

#include "items/CleanupRules.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::makeFolder;

// Six rows a..f; "c" is hidden.
class CleanupRulesTest : public ::testing::Test {
protected:
    // Tests that never touch the setting rely on a fresh settings store not allowing hidden files.
    // With that default, row 2 is the only ineligible one.
    void SetUp() override {
        folder = makeFolder({{.name = "a", .allocatedSize = 1},
                             {.name = "b", .allocatedSize = 1},
                             {.name = ".c", .allocatedSize = 1, .isHidden = true},
                             {.name = "d", .allocatedSize = 1},
                             {.name = "e", .allocatedSize = 1},
                             {.name = "f", .allocatedSize = 1}});
        rows = test::childrenOf(folder);
    }
    // Names come out in row order, not in the order they were added, so expected lists must be
    // written from top to bottom.
    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        for (const FileNodePtr& row : rows)
            if (stores.isListed(row))
                names.emplace_back(row->name());
        return names;
    }
    // Returns the anchor after the click. The fixture does not remember it, so a test that plays
    // several clicks must pass each result into the next call. `row` is an unchecked index from 0
    // to 5.
    std::optional<int64_t> click(int row, ClickModifiers modifiers, std::optional<int64_t> anchor,
                                 PlainClick plain = PlainClick::movesAnchor) {
        return applyRowClick(rows[row], rows, anchor, modifiers, stores.cleanup, *stores.settings, plain);
    }

    test::Stores stores;
    FileNodePtr folder;
    std::vector<FileNodePtr> rows;
};

TEST_F(CleanupRulesTest, CheckStateOverEligibleRowsOnly) {
    auto state = [&](std::vector<FileNodePtr> nodes) {
        return cleanupCheckState(nodes, stores.cleanup, *stores.settings);
    };
    // An empty group reads as unchecked, not as fully listed, although it has no unlisted row.
    EXPECT_EQ(state({}), false);
    // Hidden only, setting off: false even while listed.
    stores.cleanup.add(rows[2]);
    EXPECT_EQ(state({rows[2]}), false);
    // A visible listed node beside an unlisted hidden one: true, the hidden does not count.
    stores.cleanup.remove(rows[2]);
    stores.cleanup.add(rows[0]);
    EXPECT_EQ(state({rows[0], rows[2]}), true);
    stores.settings->setAllowDeletingHiddenFiles(true);
    // With both rows eligible, one of two is listed, so the same pair goes from true to mixed
    // without any change to the list.
    EXPECT_EQ(state({rows[0], rows[2]}), std::nullopt) << "the setting makes the hidden node count";
    stores.settings->setAllowDeletingHiddenFiles(false);
    stores.cleanup.add(rows[1]);
    EXPECT_EQ(state({rows[0], rows[1], rows[3]}), std::nullopt);
    stores.cleanup.add(rows[3]);
    EXPECT_EQ(state({rows[0], rows[1], rows[3]}), true);
    EXPECT_EQ(state({rows[4], rows[5]}), false);
}

// One click on a prepared list. Rows are given by index going in and by name coming out.
struct ClickCase {
    const char* what;
    std::vector<int> listedBefore;
    bool allowHidden;
    std::optional<int> anchorRow; // -1: an anchor id that is not among the rows
    int clickedRow;
    ClickModifiers modifiers;
    // In row order, as listed() reports them.
    std::vector<std::string> listedAfter;
    std::optional<int> anchorAfterRow; // -1: the anchor stays the missing id
};

// The fixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class RowClickRuleTest : public CleanupRulesTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(RowClickRuleTest, ClickChangesListAndAnchor) {
    const ClickCase& c = GetParam();
    stores.settings->setAllowDeletingHiddenFiles(c.allowHidden);
    for (int i : c.listedBefore)
        stores.cleanup.add(rows[i]);
    // Stands for a row that has gone from the view since it became the anchor. It must differ from
    // the ids of all six rows.
    const int64_t missingID = -42;
    std::optional<int64_t> anchor;
    // Three inputs are told apart: no anchor, an anchor that is missing from the rows, and the id
    // of a real row.
    if (c.anchorRow)
        anchor = *c.anchorRow < 0 ? missingID : rows[*c.anchorRow]->id();
    const auto result = click(c.clickedRow, c.modifiers, anchor);
    EXPECT_EQ(listed(), c.listedAfter) << c.what;
    std::optional<int64_t> expected;
    if (c.anchorAfterRow)
        expected = *c.anchorAfterRow < 0 ? missingID : rows[*c.anchorAfterRow]->id();
    EXPECT_EQ(result, expected) << c.what;
}

// kCtrl sets the flag called `command`; the two names mean the same modifier in these tests.
const ClickModifiers kPlain{};
const ClickModifiers kShift{.shift = true};
const ClickModifiers kCtrl{.command = true};
const ClickModifiers kShiftCtrl{.shift = true, .command = true};

// Ranges include both ends and only ever add. With row 3 listed, anchor 1 and a shift click on 4,
// the range is b, .c, d, e: .c is ineligible and d is already there, so b and e are added and the
// anchor stays at 1. When shift and ctrl are both held, the anchor decides: with one it is a
// range, without one it is a toggle that leaves the anchor unset.
INSTANTIATE_TEST_SUITE_P(
    Table, RowClickRuleTest,
    ::testing::Values(
        ClickCase{"plain click moves the anchor", {}, false, 0, 3, kPlain, {}, 3},
        ClickCase{"plain click without anchor sets it", {}, false, std::nullopt, 1, kPlain, {}, 1},
        ClickCase{"shift range skips hidden and listed rows", {3}, false, 1, 4, kShift, {"b", "d", "e"}, 1},
        ClickCase{"shift range upwards keeps the anchor", {}, false, 4, 1, kShift, {"b", "d", "e"}, 4},
        ClickCase{"shift range adds hidden rows when allowed", {}, true, 1, 3, kShift, {"b", ".c", "d"}, 1},
        ClickCase{"shift on the anchor row adds it", {}, false, 1, 1, kShift, {"b"}, 1},
        ClickCase{"shift without anchor is a plain click", {}, false, std::nullopt, 2, kShift, {}, 2},
        ClickCase{"shift with a vanished anchor moves it", {}, false, -1, 4, kShift, {}, 4},
        ClickCase{
            "shift+ctrl without anchor toggles", {}, false, std::nullopt, 4, kShiftCtrl, {"e"}, std::nullopt},
        ClickCase{"shift+ctrl with anchor is a range", {}, false, 0, 1, kShiftCtrl, {"a", "b"}, 0},
        ClickCase{"ctrl adds and keeps the anchor", {}, false, 0, 4, kCtrl, {"e"}, 0},
        ClickCase{"ctrl removes a listed row", {4}, false, 0, 4, kCtrl, {}, 0},
        ClickCase{"ctrl on hidden row while not allowed does nothing", {}, false, 0, 2, kCtrl, {}, 0},
        ClickCase{"ctrl takes a listed hidden row off though not allowed", {2}, false, 0, 2, kCtrl, {}, 0},
        ClickCase{"ctrl on the anchor row toggles it", {}, false, 3, 3, kCtrl, {"d"}, 3}));

// Plain click on 1, shift to 4, then shift to 0. The last range runs from row 1 up to row 0 and
// adds just "a"; the earlier range stays listed.
TEST_F(CleanupRulesTest, AnchorStaysAcrossRangesSoTheNextRangeStartsThere) {
    auto anchor = click(1, kPlain, std::nullopt);
    anchor = click(4, kShift, anchor);
    EXPECT_EQ(listed(), (std::vector<std::string>{"b", "d", "e"}));
    anchor = click(0, kShift, anchor);
    EXPECT_EQ(listed(), (std::vector<std::string>{"a", "b", "d", "e"}));
    // This is the check that proves the anchor stayed. Had it moved to row 4, the range 4 to 0
    // would have produced the same list.
    EXPECT_EQ(anchor, rows[1]->id());
}

// In this mode a plain click also toggles the row. The hidden row 2 is refused, and a second click
// on row 0 takes it off again.
TEST_F(CleanupRulesTest, PlainClickThatTogglesAddsOnlyEligibleRows) {
    click(0, kPlain, std::nullopt, PlainClick::movesAnchorAndToggles);
    click(2, kPlain, std::nullopt, PlainClick::movesAnchorAndToggles);
    EXPECT_EQ(listed(), (std::vector<std::string>{"a"}));
    click(0, kPlain, std::nullopt, PlainClick::movesAnchorAndToggles);
    EXPECT_TRUE(listed().empty());
}

// The range covers six rows and adds five, yet each signal fires once. Listeners would otherwise
// update for every row of a long range.
TEST_F(CleanupRulesTest, ARangeIsOneBatchAnnouncedOnce) {
    QSignalSpy ids(&stores.cleanup, &CleanupListStore::includedIDsChanged);
    QSignalSpy items(&stores.cleanup, &CleanupListStore::itemsChanged);
    click(5, kShift, rows[0]->id());
    EXPECT_EQ(ids.count(), 1);
    EXPECT_EQ(items.count(), 1);
}

TEST_F(CleanupRulesTest, GroupToggleFillsThenEmptiesAndSkipsIneligibleRowsWhenAdding) {
    stores.cleanup.add(rows[0]);
    // Created after the first add, so that the add is not counted.
    QSignalSpy ids(&stores.cleanup, &CleanupListStore::includedIDsChanged);
    toggleCleanupGroup(rows, stores.cleanup, *stores.settings); // mixed: adds the missing eligible rows
    EXPECT_EQ(listed(), (std::vector<std::string>{"a", "b", "d", "e", "f"}));
    EXPECT_EQ(ids.count(), 1);
    EXPECT_EQ(cleanupCheckState(rows, stores.cleanup, *stores.settings), true);
    toggleCleanupGroup(rows, stores.cleanup, *stores.settings);
    EXPECT_TRUE(listed().empty());
    // One signal for filling and one for emptying, however many rows each step touched.
    EXPECT_EQ(ids.count(), 2);
}

// Nothing changes here, so nothing may be announced either.
TEST_F(CleanupRulesTest, GroupToggleWithNothingEligibleAddsNothing) {
    std::vector<FileNodePtr> hiddenOnly{rows[2]};
    QSignalSpy ids(&stores.cleanup, &CleanupListStore::includedIDsChanged);
    toggleCleanupGroup(hiddenOnly, stores.cleanup, *stores.settings);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(ids.count(), 0);
    EXPECT_EQ(cleanupCheckState(hiddenOnly, stores.cleanup, *stores.settings), false);
}

// A hidden row put on the list while hidden files were allowed must still come off with
// the rest once the setting is turned off: it would stay queued for the Trash otherwise.
TEST_F(CleanupRulesTest, FullGroupToggleAlsoTakesOffHiddenRowsListedEarlier) {
    stores.settings->setAllowDeletingHiddenFiles(true);
    toggleCleanupGroup(rows, stores.cleanup, *stores.settings);
    // All six, ".c" included. The rest of the test means nothing without that, hence the assert.
    ASSERT_EQ(listed().size(), 6u);
    stores.settings->setAllowDeletingHiddenFiles(false);
    // The five eligible rows are all listed, so the group counts as full and the next toggle
    // empties it instead of filling it.
    EXPECT_EQ(cleanupCheckState(rows, stores.cleanup, *stores.settings), true);
    toggleCleanupGroup(rows, stores.cleanup, *stores.settings);
    EXPECT_TRUE(listed().empty());
}

// The result tells whether the toggle took effect, not whether the node is now listed: it is false
// for the refused add, but true for the add and for the removal alike.
TEST_F(CleanupRulesTest, MembershipToggleAddsOnlyEligibleButAlwaysRemoves) {
    EXPECT_FALSE(toggleCleanupMembership(rows[2], stores.cleanup, *stores.settings));
    EXPECT_FALSE(stores.isListed(rows[2]));
    stores.settings->setAllowDeletingHiddenFiles(true);
    EXPECT_TRUE(toggleCleanupMembership(rows[2], stores.cleanup, *stores.settings));
    stores.settings->setAllowDeletingHiddenFiles(false);
    EXPECT_TRUE(toggleCleanupMembership(rows[2], stores.cleanup, *stores.settings));
    EXPECT_FALSE(stores.isListed(rows[2]));
}

} // namespace
} // namespace qv

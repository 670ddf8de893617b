#include "panels/CleanupClickRules.h"

#include "PanelTestTree.h"
#include "items/ItemFixtures.h"
#include "model/CleanupListStore.h"
#include "model/core/TreeMutator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

using test::file;
using test::scanRoot;

// Rows r0…r5 in one folder; r3 is hidden.
struct Rows {
    // Sizes fall from 10 for r0 to 5 for r5, so row order is also largest-first order.
    Rows() {
        for (int i = 0; i < 6; ++i)
            nodes.push_back(file("r" + std::to_string(i), {.size = 10 - i, .hidden = i == 3}));
        root = scanRoot("/home/tester", nodes);
    }
    FileNodePtr root;
    std::vector<FileNodePtr> nodes;
};

// The rows on the list as a string of their numbers in row order, "0 2".
std::string listed(const CleanupListStore& store, const Rows& rows) {
    // Walks the rows and not the store, so the text does not depend on the order in which rows
    // were added.
    std::string result;
    for (size_t i = 0; i < rows.nodes.size(); ++i)
        if (store.includedIDs().contains(rows.nodes[i]->id()))
            result += (result.empty() ? "" : " ") + std::to_string(i);
    return result;
}

struct Click {
    size_t row;
    ClickModifiers modifiers;
};
// kCtrl sets the flag named command. kShiftCtrl sets both, to show which of the two wins.
constexpr ClickModifiers kPlain{}, kShift{.shift = true}, kCtrl{.command = true},
    kShiftCtrl{.shift = true, .command = true};

TEST(BiggestFilesClicks, PlainShiftAndCtrlClicksFollowTheAnchor) {
    struct Case {
        const char* what;
        bool allowHidden;
        std::vector<Click> clicks;
        const char* expected;
        // A row number rather than a node id, because the ids exist only once the case's rows are
        // built. Empty means that no row is anchored.
        std::optional<size_t> anchor;
    };
    // The second-range case, traced: a plain click lists 1 and anchors it, shift on 4 spans 1 to 4
    // and adds all but the hidden 3, then shift on 0 spans 0 to 1 from the same anchor. Row 4 lies
    // outside that new range but stays, since ranges only add, which gives "0 1 2 4".
    const Case cases[] = {
        {"a plain click flips the row and anchors it", false, {{1, kPlain}}, "1", 1},
        {"a second plain click takes it off again", false, {{1, kPlain}, {1, kPlain}}, "", 1},
        {"shift without an anchor acts as a plain click", false, {{2, kShift}}, "2", 2},
        {"a shift range adds both ends and keeps the anchor", false, {{1, kPlain}, {4, kShift}}, "1 2 4", 1},
        {"a second range extends from the same anchor",
         false,
         {{1, kPlain}, {4, kShift}, {0, kShift}},
         "0 1 2 4",
         1},
        {"a range never removes", false, {{1, kPlain}, {2, kCtrl}, {2, kShift}}, "1 2", 1},
        {"shift on the anchor's own row adds that row",
         false,
         {{2, kPlain}, {2, kPlain}, {2, kShift}},
         "2",
         2},
        {"ctrl flips and keeps the anchor", false, {{1, kPlain}, {4, kCtrl}, {1, kCtrl}}, "4", 1},
        {"shift wins over ctrl when there is an anchor", false, {{1, kPlain}, {2, kShiftCtrl}}, "1 2", 1},
        {"a hidden row is left alone and does not anchor",
         false,
         {{3, kPlain}, {3, kCtrl}},
         "",
         std::nullopt},
        {"a range skips a hidden row", false, {{2, kPlain}, {5, kShift}}, "2 4 5", 2},
        {"with hidden rows allowed every click takes them",
         true,
         {{3, kPlain}, {0, kCtrl}, {5, kShift}},
         "0 3 4 5",
         3},
    };
    for (const Case& c : cases) {
        // New rows and stores for each case, so nothing listed by one case can leak into the next.
        Rows rows;
        test::Stores stores;
        stores.settings->setAllowDeletingHiddenFiles(c.allowHidden);
        std::optional<int64_t> anchor;
        // The returned anchor replaces the old one before the next click. Dropping the result
        // would make every shift click act as a plain one.
        for (const Click& click : c.clicks)
            anchor = applyBiggestFilesClick(rows.nodes[click.row], rows.nodes, anchor, click.modifiers,
                                            stores.cleanup, *stores.settings);
        EXPECT_EQ(listed(stores.cleanup, rows), c.expected) << c.what;
        EXPECT_EQ(anchor, c.anchor ? std::optional<int64_t>(rows.nodes[*c.anchor]->id()) : std::nullopt)
            << c.what;
    }
}

// Listed while hidden files were allowed, then the setting went off: the row must still come
// off, or it would stay queued for the Trash with no way to take it off from its row.
TEST(BiggestFilesClicks, AListedHiddenRowComesOffWhileHiddenFilesAreNotAllowed) {
    struct Case {
        const char* what;
        ClickModifiers modifiers;
        std::optional<size_t> anchor;
    };
    // The ctrl case expects no anchor because the click is given none and ctrl keeps what it was
    // given.
    const Case cases[] = {
        {"a plain click takes it off and anchors it", kPlain, 3},
        {"ctrl takes it off and keeps the anchor", kCtrl, std::nullopt},
    };
    for (const Case& c : cases) {
        Rows rows;
        test::Stores stores;
        // The row is added while hidden files are allowed, and the setting goes off afterwards,
        // since the order of these calls sets up the state under test.
        stores.settings->setAllowDeletingHiddenFiles(true);
        stores.cleanup.add(rows.nodes[3]);
        stores.settings->setAllowDeletingHiddenFiles(false);
        // Makes sure that switching the setting off did not itself drop the row. Otherwise the
        // empty list expected below would prove nothing about the click.
        ASSERT_EQ(listed(stores.cleanup, rows), "3") << c.what;
        const std::optional<int64_t> anchor = applyBiggestFilesClick(
            rows.nodes[3], rows.nodes, std::nullopt, c.modifiers, stores.cleanup, *stores.settings);
        EXPECT_EQ(listed(stores.cleanup, rows), "") << c.what;
        EXPECT_EQ(anchor, c.anchor ? std::optional<int64_t>(rows.nodes[*c.anchor]->id()) : std::nullopt)
            << c.what;
    }
}

TEST(BiggestFilesClicks, AnAnchorThatIsNoLongerListedMakesShiftAPlainClick) {
    Rows rows;
    test::Stores stores;
    // The anchor id belongs to a node outside these rows, so there is no range to span. Ctrl is
    // held too, yet the click counts as plain: row 2 becomes the anchor, where ctrl alone would
    // have kept the old one.
    const std::optional<int64_t> anchor = applyBiggestFilesClick(
        rows.nodes[2], rows.nodes, file("gone")->id(), kShiftCtrl, stores.cleanup, *stores.settings);
    EXPECT_EQ(listed(stores.cleanup, rows), "2");
    EXPECT_EQ(anchor, rows.nodes[2]->id());
}

// Two sections: caches c0…c3 (c2 hidden) and logs l0, l1.
struct JunkRows {
    JunkRows() {
        std::vector<FileNodePtr> all;
        SystemJunkViewModel::CategoryGroup caches{JunkCategory::appCaches, {}},
            logs{JunkCategory::appLogs, {}};
        // Model order c0…c3; their sizes put them in display order c3, c1, c0, c2.
        const int64_t sizes[] = {20, 30, 10, 40};
        // Largest first gives c3 40, c1 30, c0 20, c2 10. The range from c1 to c2 tells the two
        // orders apart: in display order it passes over c0, in model order it would not.
        for (int i = 0; i < 4; ++i) {
            auto n = file("c" + std::to_string(i), {.size = sizes[i], .hidden = i == 2});
            all.push_back(n);
            caches.items.push_back({n, JunkCategory::appCaches, JunkConfidence::medium});
        }
        for (int i = 0; i < 2; ++i) {
            auto n = file("l" + std::to_string(i), 5);
            all.push_back(n);
            logs.items.push_back({n, JunkCategory::appLogs, JunkConfidence::high});
        }
        root = scanRoot("/home/tester", all);
        // Logs come first, so groups[1] is the caches section and log rows lead in the text of
        // listed(), as in "l0 c1".
        groups = {logs, caches};
    }
    // Gives an empty pointer for a name that is in no group; the tests pass only names that exist.
    FileNodePtr node(const std::string& name) const {
        for (const auto& g : groups)
            for (const auto& item : g.items)
                if (item.node->name() == name)
                    return item.node;
        return {};
    }
    // Names come out in group and model order, not in display order, so the range c3 c1 c0 reads
    // "c0 c1 c3".
    std::string listed(const CleanupListStore& store) const {
        std::string result;
        for (const auto& g : groups)
            for (const auto& item : g.items)
                if (store.includedIDs().contains(item.node->id()))
                    result += (result.empty() ? "" : " ") + std::string(item.node->name());
        return result;
    }
    // The predicate captures its own copy of the root pointer, so it does not refer back to this
    // struct. It looks at the tree at the time of the call, and a node removed later counts as
    // gone.
    JunkRowIsLive isLive() const {
        return [root = root](const FileNode& n) { return isInTree(n, *root); };
    }
    FileNodePtr root;
    std::vector<SystemJunkViewModel::CategoryGroup> groups;
};

TEST(JunkRowClicks, RangesFollowTheSectionsDisplayOrderAndStayInsideOneSection) {
    struct JunkClick {
        const char* row;
        ClickModifiers modifiers;
    };
    struct Case {
        const char* what;
        bool allowHidden;
        std::vector<JunkClick> clicks;
        const char* expected;
        // No optional is needed here, since each of these cases ends with an anchored row.
        const char* anchor;
    };
    // Unlike in the biggest-files list, a plain click on a hidden row moves the anchor here, even
    // though it lists nothing. In the last case c2 is anchored that way, and shift on c1 then
    // spans c1 c0 c2 in display order, which adds c0 and c1 and leaves out c2.
    const Case cases[] = {
        {"a plain click flips and anchors", false, {{"c1", kPlain}}, "c1", "c1"},
        {"a range in display order (c3 c1 c0 c2)", false, {{"c3", kPlain}, {"c0", kShift}}, "c0 c1 c3", "c3"},
        {"a range skips the hidden row", false, {{"c1", kPlain}, {"c2", kShift}}, "c0 c1", "c1"},
        {"with hidden rows allowed the range takes it",
         true,
         {{"c1", kPlain}, {"c2", kShift}},
         "c0 c1 c2",
         "c1"},
        {"a range never removes", false, {{"c3", kPlain}, {"c1", kCtrl}, {"c0", kShift}}, "c0 c1 c3", "c3"},
        {"shift in another section flips the row and moves the anchor",
         false,
         {{"c1", kPlain}, {"l0", kShift}},
         "l0 c1",
         "l0"},
        {"ctrl flips and keeps the anchor", false, {{"c1", kPlain}, {"l1", kCtrl}}, "l1 c1", "c1"},
        {"shift wins over ctrl", false, {{"c3", kPlain}, {"c1", kShiftCtrl}}, "c1 c3", "c3"},
        {"a plain click on a hidden row changes nothing but anchors it", false, {{"c2", kPlain}}, "", "c2"},
        {"a range from a hidden anchor", false, {{"c2", kPlain}, {"c1", kShift}}, "c0 c1", "c2"},
    };
    for (const Case& c : cases) {
        JunkRows rows;
        test::Stores stores;
        stores.settings->setAllowDeletingHiddenFiles(c.allowHidden);
        std::optional<int64_t> anchor;
        // The default sort order is the largest-first one that the expected ranges are built on.
        for (const JunkClick& click : c.clicks)
            anchor = applyJunkRowClick(rows.groups, JunkSortOrder{}, rows.node(click.row), anchor,
                                       click.modifiers, stores.cleanup, *stores.settings, rows.isLive());
        EXPECT_EQ(rows.listed(stores.cleanup), c.expected) << c.what;
        EXPECT_EQ(anchor, rows.node(c.anchor)->id()) << c.what;
    }
}

TEST(JunkRowClicks, AnAnchorInNoSectionMakesShiftAPlainClickAndAStrangerRowDoesNothing) {
    JunkRows rows;
    test::Stores stores;
    std::optional<int64_t> anchor =
        applyJunkRowClick(rows.groups, {}, rows.node("c0"), file("gone")->id(), kShift, stores.cleanup,
                          *stores.settings, rows.isLive());
    EXPECT_EQ(rows.listed(stores.cleanup), "c0");
    EXPECT_EQ(anchor, rows.node("c0")->id());
    // A row that is in no group leaves the list as it was and hands back the anchor it was given.
    anchor = applyJunkRowClick(rows.groups, {}, file("stranger"), anchor, kPlain, stores.cleanup,
                               *stores.settings, rows.isLive());
    EXPECT_EQ(rows.listed(stores.cleanup), "c0");
    EXPECT_EQ(anchor, rows.node("c0")->id());
}

// The groups keep rows whose node was moved to the Trash since; such a row must not put a
// path back on the list, by a click, a range or a box.
TEST(JunkRowClicks, RowsThatLeftTheTreeNeverReachTheList) {
    JunkRows rows;
    test::Stores stores;
    const FileNodePtr gone = rows.node("c1");
    // Takes c1 out of the tree only. The groups still hold it, so it can still be clicked, and
    // isLive() is what tells it apart from the others.
    TreeMutator::remove(*gone);
    std::optional<int64_t> anchor;
    // Neither click on c1 lists anything. Then c3 is listed and anchored, shift on c0 adds c0
    // across the gap, and the last shift click spans c3 to c1, where c3 is already listed and c1
    // is refused.
    for (const auto& [row, modifiers] : std::vector<std::pair<const char*, ClickModifiers>>{
             {"c1", kPlain}, {"c1", kCtrl}, {"c3", kPlain}, {"c0", kShift}, {"c1", kShift}})
        anchor = applyJunkRowClick(rows.groups, {}, rows.node(row), anchor, modifiers, stores.cleanup,
                                   *stores.settings, rows.isLive());
    EXPECT_EQ(rows.listed(stores.cleanup), "c0 c3") << "the range c3 c1 c0 skips the trashed row";

    // Leaves c0, c2 and c3. The hidden c2 is included because this filter asks only whether a node
    // is in the tree.
    const std::vector<FileNodePtr> live = liveJunkNodes(rows.groups[1].items, rows.isLive());
    EXPECT_EQ(live.size(), 3u);
    // Two toggles must bring the group back to where it began, with neither the trashed c1 nor the
    // hidden c2 added on the way.
    toggleCleanupGroup(live, stores.cleanup, *stores.settings);
    toggleCleanupGroup(live, stores.cleanup, *stores.settings);
    EXPECT_EQ(rows.listed(stores.cleanup), "c0 c3");
}

} // namespace
} // namespace qv

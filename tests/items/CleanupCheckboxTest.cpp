/*
 * Checks the cleanup checkbox, its group variant and the cloud badge at two levels. The pure
 * functions that turn node, list and setting into a symbol and tooltip are tested alone, then live
 * widgets get simulated clicks. The checkboxes share one cleanup list and one settings store with
 * the test, so a change made through either store has to show in a widget without the test
 * touching it. The badge reads its node instead and is brought up to date through refresh().
 */
#include "ItemFixtures.h"

#include "items/CleanupCheckbox.h"
#include "items/CloudBadge.h"

#include <QTest>
#include <gtest/gtest.h>

namespace qv {
namespace {

using Kind = CleanupCheckboxAppearance::Kind;

// One row of the truth table: three inputs about the node, the list and the setting, then the
// expected look.
struct CheckboxCase {
    bool isHidden;
    bool allowHidden;
    // Whether the node is already on the list when allowHidden takes effect.
    bool listed;
    Kind kind;
    const char* toolTip;
};

class CleanupCheckboxAppearanceTest : public ::testing::TestWithParam<CheckboxCase> {};

// The lock needs all three conditions at once: hidden, not allowed and not listed. Changing one of
// them gives a normal box, so {true, false, true} still yields checked.
TEST_P(CleanupCheckboxAppearanceTest, ShowsLockOnlyWhereTheNodeCanNeitherBeAddedNorRemoved) {
    const auto& c = GetParam();
    test::Stores stores;
    FileNodePtr folder = test::makeFolder({{.name = "x", .isHidden = c.isHidden}});
    FileNodePtr node = test::childrenOf(folder)[0];
    // Listing happens while hidden files are allowed, and the case's own setting comes after. That
    // order replays a user who lists a hidden item and later turns the setting off.
    stores.settings->setAllowDeletingHiddenFiles(true);
    if (c.listed)
        stores.cleanup.add(node);
    stores.settings->setAllowDeletingHiddenFiles(c.allowHidden);
    const auto appearance = cleanupCheckboxAppearance(*node, stores.cleanup, *stores.settings);
    EXPECT_EQ(appearance.kind, c.kind);
    EXPECT_EQ(appearance.toolTip, QString::fromUtf8(c.toolTip));
}

// The escapes are the UTF-8 bytes of an em dash, which is why comparisons go through
// QString::fromUtf8.
const char* kLockTip = "Hidden items cannot be added to the cleanup list \xE2\x80\x94 enable in Settings";

INSTANTIATE_TEST_SUITE_P(
    Table, CleanupCheckboxAppearanceTest,
    ::testing::Values(CheckboxCase{false, false, false, Kind::unchecked, "Add to cleanup list"},
                      CheckboxCase{false, false, true, Kind::checked, "Remove from cleanup list"},
                      CheckboxCase{true, false, false, Kind::lock, kLockTip},
                      CheckboxCase{true, true, false, Kind::unchecked, "Add to cleanup list"},
                      CheckboxCase{true, true, true, Kind::checked, "Remove from cleanup list"},
                      // Listed before the setting was turned off: still removable.
                      CheckboxCase{true, false, true, Kind::checked, "Remove from cleanup list"}));

TEST(CleanupCheckboxWidgetTest, ClicksFlipMembershipAndTheLockFollowsTheSetting) {
    // Declared before the widgets, which keep pointers into it, so it is destroyed after them.
    test::Stores stores;
    FileNodePtr folder = test::makeFolder({{.name = "visible"}, {.name = ".hidden", .isHidden = true}});
    auto children = test::childrenOf(folder);
    CleanupCheckbox visible(children[0], &stores.cleanup, stores.settings.get());
    CleanupCheckbox hidden(children[1], &stores.cleanup, stores.settings.get());
    // The widgets are never shown or laid out. mouseClick without a position aims at the centre of
    // the widget, so each needs a real size first.
    visible.resize(22, 18);
    hidden.resize(22, 18);

    QTest::mouseClick(&visible, Qt::LeftButton);
    EXPECT_TRUE(stores.isListed(children[0]));
    EXPECT_EQ(visible.toolTip(), "Remove from cleanup list");
    QTest::mouseClick(&visible, Qt::LeftButton);
    EXPECT_FALSE(stores.isListed(children[0]));
    EXPECT_EQ(visible.toolTip(), "Add to cleanup list");

    // A click on the lock must leave the list alone and keep the explanation in the tooltip.
    QTest::mouseClick(&hidden, Qt::LeftButton);
    EXPECT_FALSE(stores.isListed(children[1]));
    EXPECT_EQ(hidden.toolTip(), QString::fromUtf8(kLockTip));
    // Only the setting changes here, yet the same widget must turn from lock to unchecked and
    // accept the next click.
    stores.settings->setAllowDeletingHiddenFiles(true);
    EXPECT_EQ(hidden.appearance().kind, Kind::unchecked);
    QTest::mouseClick(&hidden, Qt::LeftButton);
    EXPECT_TRUE(stores.isListed(children[1]));
    // A change made elsewhere shows at once.
    stores.cleanup.remove(children[1]);
    EXPECT_EQ(hidden.toolTip(), "Add to cleanup list");
}

TEST(CleanupGroupCheckboxTest, FollowsTheListAndTogglesItsRows) {
    test::Stores stores;
    FileNodePtr folder = test::makeFolder({{.name = "a"}, {.name = "b"}, {.name = ".c", .isHidden = true}});
    const auto rows = test::childrenOf(folder);
    // The box asks for its rows through this callback. The stated return type makes it a view of
    // `rows`; without it the lambda would return a copy of the vector, and a span over that copy
    // would dangle.
    CleanupGroupCheckbox box(&stores.cleanup, stores.settings.get(),
                             [&]() -> std::span<const FileNodePtr> { return rows; });
    box.resize(22, 18);
    EXPECT_EQ(box.state(), false);
    stores.cleanup.add(rows[0]);
    // nullopt is the mixed state: "a" is listed, "b" is not, and the hidden ".c" does not count.
    EXPECT_EQ(box.state(), std::nullopt);
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(box.state(), true);
    // The click on a mixed box filled in "b" but skipped ".c", and the state is still true because
    // only eligible rows are counted.
    EXPECT_FALSE(stores.isListed(rows[2]));
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(box.state(), false);
    EXPECT_TRUE(stores.cleanup.items().empty());
}

TEST(CloudBadgeTest, SymbolAndToolTipByStatus) {
    // No cloud status means no appearance at all, so callers must test the optional before reading
    // it.
    EXPECT_FALSE(cloudBadgeAppearance(CloudStatus::notApplicable));
    const auto placeholder = cloudBadgeAppearance(CloudStatus::cloudPlaceholder);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->symbol, Symbol::cloud);
    EXPECT_FALSE(placeholder->isTinted);
    EXPECT_EQ(placeholder->toolTip, QString::fromUtf8("Stored in cloud \xE2\x80\x94 not downloaded locally"));
    const auto downloaded = cloudBadgeAppearance(CloudStatus::cloudDownloaded);
    ASSERT_TRUE(downloaded);
    EXPECT_EQ(downloaded->symbol, Symbol::cloudFill);
    EXPECT_TRUE(downloaded->isTinted);
    EXPECT_EQ(downloaded->toolTip,
              QString::fromUtf8("Backed up to cloud \xE2\x80\x94 downloaded locally (evictable)"));

    // A badge without an appearance takes no room in a row: its size hint is zero by zero.
    CloudBadge none(test::makeNode({.name = "local"}));
    EXPECT_TRUE(none.toolTip().isEmpty());
    EXPECT_EQ(none.sizeHint(), QSize(0, 0));
    FileNodePtr evicted = test::makeNode({.name = "c", .cloudStatus = CloudStatus::cloudDownloaded});
    CloudBadge cloud(evicted);
    EXPECT_EQ(cloud.toolTip(), downloaded->toolTip);
    // The status changes on the node that the badge already shows; refresh() then has to pick up
    // the new tooltip from it.
    evicted->setCloudStatus(CloudStatus::cloudPlaceholder);
    cloud.refresh();
    EXPECT_EQ(cloud.toolTip(), placeholder->toolTip);
}

} // namespace
} // namespace qv

/*
 * Checks which items the context menu of a file row offers, which of them are enabled, and where
 * each one leads. A table test fills a menu for one node and compares its titles with the expected
 * list. The other tests trigger the actions and watch three outlets: the host's callbacks, the
 * cleanup list and the file revealer. The menus are never shown; their actions are read and
 * triggered directly. Titles and enabled states are settled when the menu is filled, but the
 * cleanup toggle looks at the list again when it is chosen.
 */
#include "ItemFixtures.h"

#include "items/FileRowContextMenu.h"
#include "platform/qt/FileRevealer.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace qv {
namespace {

// Notes the paths it is asked to reveal, so that triggering the item opens no file manager during
// a test run.
class RecordingRevealer : public FileRevealer {
public:
    void reveal(const std::string& path) override { revealed.push_back(path); }
    std::vector<std::string> revealed;
};

// The titles of a menu, separators as "-", disabled items marked with "!".
std::vector<std::string> describe(const QMenu& menu) {
    std::vector<std::string> items;
    for (QAction* action : menu.actions()) {
        // Separators are tested first because they are actions too and would otherwise be listed
        // by their text.
        if (action->isSeparator())
            items.emplace_back("-");
        else
            items.push_back((action->isEnabled() ? "" : "!") + action->text().toStdString());
    }
    return items;
}

// Matches the exact title and returns the first hit, or nullptr when the menu has no such item.
// Tests use the null result to check that an item is present.
QAction* find(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// The state of one node and its host, with the menu expected for it.
struct MenuCase {
    const char* what;
    bool isDirectory;
    bool isHidden;
    bool allowHidden;
    CloudStatus cloud;
    bool listed;
    // Whether the host sets the drill and favorite callbacks. An item appears only if this is true
    // and the node is a directory.
    bool hostGivesFolderActions;
    // In the notation of describe(): "-" is a separator and a leading "!" a disabled item.
    std::vector<std::string> items;
};

class FileRowContextMenuTableTest : public ::testing::TestWithParam<MenuCase> {};

// Filling is checked without triggering anything, so the callbacks can be empty functions; what
// matters is which ones are set.
TEST_P(FileRowContextMenuTableTest, ItemsTitlesAndEnabledStates) {
    const MenuCase& c = GetParam();
    test::Stores stores;
    FileNodePtr folder = test::makeFolder(
        {{.name = "item", .isDirectory = c.isDirectory, .isHidden = c.isHidden, .cloudStatus = c.cloud}});
    FileNodePtr node = test::childrenOf(folder)[0];
    // The node is listed under the permissive setting before the case's own value applies, which
    // makes "hidden and listed, setting off" a state reached in the natural order.
    stores.settings->setAllowDeletingHiddenFiles(true);
    if (c.listed)
        stores.cleanup.add(node);
    stores.settings->setAllowDeletingHiddenFiles(c.allowHidden);
    auto nothing = [] {};
    FileRowContextMenu content{.node = node,
                               .onQuickLook = nothing,
                               .onGetInfo = nothing,
                               .onRemoveDownload = nothing,
                               .cleanupListStore = &stores.cleanup,
                               .settings = stores.settings.get()};
    // Left unset, these two make their items disappear. The trash, move and copy callbacks are
    // unset in every case, yet their items stay in the menu.
    if (c.hostGivesFolderActions) {
        content.onDrillInto = nothing;
        content.onAddFavorite = nothing;
    }
    QMenu menu;
    content.fill(menu);
    EXPECT_EQ(describe(menu), c.items) << c.what;
}

using CS = CloudStatus;
// The plain menu without folder items, download removal or disabled entries. Several cases expect
// exactly this, including a placeholder, which has no local copy to remove.
const std::vector<std::string> kFileItems = {
    "Show in File Manager", "Preview",       "Properties",   "-", "Add to Cleanup List", "-",
    "Move to Trash",        "Move to\u2026", "Copy to\u2026"};

// For a hidden node with the setting off, adding and trashing are disabled separately. Once the
// node is listed, the cleanup item becomes a removal and is enabled, while trashing stays
// disabled. The downloaded case is hidden as well, to show that Remove Download, moving and
// copying do not depend on the setting.
INSTANTIATE_TEST_SUITE_P(
    Table, FileRowContextMenuTableTest,
    ::testing::Values(
        MenuCase{"a file never offers folder items", false, false, false, CS::notApplicable, false, true,
                 kFileItems},
        MenuCase{"a folder with the host's folder actions",
                 true,
                 false,
                 false,
                 CS::notApplicable,
                 false,
                 true,
                 {"Show in File Manager", "Preview", "Properties", "Drill Into Folder", "Add to Favorites",
                  "-", "Add to Cleanup List", "-", "Move to Trash", "Move to\u2026", "Copy to\u2026"}},
        MenuCase{"a folder without them looks like a file", true, false, false, CS::notApplicable, false,
                 false, kFileItems},
        MenuCase{"a listed node offers removal",
                 false,
                 false,
                 false,
                 CS::notApplicable,
                 true,
                 false,
                 {"Show in File Manager", "Preview", "Properties", "-", "Remove from Cleanup List", "-",
                  "Move to Trash", "Move to\u2026", "Copy to\u2026"}},
        MenuCase{"hidden, setting off: adding and trashing disabled",
                 false,
                 true,
                 false,
                 CS::notApplicable,
                 false,
                 false,
                 {"Show in File Manager", "Preview", "Properties", "-", "!Add to Cleanup List", "-",
                  "!Move to Trash", "Move to\u2026", "Copy to\u2026"}},
        MenuCase{"hidden, setting on: all enabled", false, true, true, CS::notApplicable, false, false,
                 kFileItems},
        MenuCase{"hidden and listed, setting off: removal stays enabled",
                 false,
                 true,
                 false,
                 CS::notApplicable,
                 true,
                 false,
                 {"Show in File Manager", "Preview", "Properties", "-", "Remove from Cleanup List", "-",
                  "!Move to Trash", "Move to\u2026", "Copy to\u2026"}},
        MenuCase{"a downloaded cloud item offers Remove Download",
                 false,
                 true,
                 false,
                 CS::cloudDownloaded,
                 false,
                 false,
                 {"Show in File Manager", "Preview", "Properties", "-", "!Add to Cleanup List", "-",
                  "!Move to Trash", "Remove Download", "Move to\u2026", "Copy to\u2026"}},
        MenuCase{"a placeholder does not", false, false, false, CS::cloudPlaceholder, false, false,
                 kFileItems}));

// The node is a visible, downloaded directory and the host supplies every callback, so all ten
// items are present and enabled.
TEST(FileRowContextMenuTest, EachActionReachesItsCallbackBoundToTheNode) {
    test::Stores stores;
    FileNodePtr folder =
        test::makeFolder({{.name = "sub", .isDirectory = true, .cloudStatus = CloudStatus::cloudDownloaded}});
    FileNodePtr node = test::childrenOf(folder)[0];
    std::vector<std::string> calls;
    auto record = [&](const char* what) {
        // The returned lambda outlives the call to record(), so `what` is captured by value.
        // `calls` belongs to the test and can be captured by reference.
        return [&calls, what](const FileNodePtr& n) {
            calls.push_back(std::string(what) + ":" + std::string(n->name()));
        };
    };
    FileRowActions actions{.onAddFavorite = record("favorite"),
                           .onTrash = record("trash"),
                           .onRemoveDownload = record("evict"),
                           .onMoveTo = record("move"),
                           .onCopyTo = record("copy")};
    RecordingRevealer revealer;
    // forRow() ties the callbacks that take a node to this one. Preview and Properties take no
    // argument, so their entries carry no name.
    const FileRowContextMenu content = FileRowContextMenu::forRow(
        node, [&] { calls.push_back("quicklook"); }, [&] { calls.push_back("info"); }, record("drill"),
        actions, &stores.cleanup, stores.settings.get(), &revealer);
    QMenu menu;
    content.fill(menu);
    // Actions run in menu order, which is why the expected calls follow the order of the menu.
    // Eight of the ten reach a callback; the other two go to the revealer and the cleanup list.
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            action->trigger();
    EXPECT_EQ(calls, (std::vector<std::string>{"quicklook", "info", "drill:sub", "favorite:sub", "trash:sub",
                                               "evict:sub", "move:sub", "copy:sub"}));
    // The path is the folder's location joined with the node's name.
    EXPECT_EQ(revealer.revealed, (std::vector<std::string>{"/fixture/folder/sub"}));
    EXPECT_TRUE(stores.isListed(node));
}

// Only the preview and info callbacks are set here, to cover a host that supports little else.
TEST(FileRowContextMenuTest, CleanupToggleReadsTheListWhenChosenAndAbsentActionsDoNothing) {
    test::Stores stores;
    FileNodePtr folder = test::makeFolder({{.name = "f"}});
    FileNodePtr node = test::childrenOf(folder)[0];
    FileRowContextMenu content{.node = node,
                               .onQuickLook = [] {},
                               .onGetInfo = [] {},
                               .cleanupListStore = &stores.cleanup,
                               .settings = stores.settings.get()};
    QMenu first;
    content.fill(first);
    QAction* add = find(first, "Add to Cleanup List");
    ASSERT_TRUE(add);
    // Listed elsewhere after the menu was built: choosing the stale title still toggles
    // what the list holds now, taking it off.
    stores.cleanup.add(node);
    add->trigger();
    EXPECT_FALSE(stores.isListed(node));
    // The same old action now adds the node back, so its effect follows the list and not its
    // title.
    add->trigger();
    EXPECT_TRUE(stores.isListed(node));
    // A freshly filled menu shows the current state in its title.
    QMenu second;
    content.fill(second);
    EXPECT_TRUE(find(second, "Remove from Cleanup List"));
    // Neither onTrash nor onCopyTo is set, so both items must do nothing when chosen. The node
    // still being listed shows that trashing did not touch the cleanup list.
    find(second, "Move to Trash")->trigger();
    find(second, "Copy to\u2026")->trigger();
    EXPECT_TRUE(stores.isListed(node));
}

} // namespace
} // namespace qv

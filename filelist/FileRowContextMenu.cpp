/*
 * Builds the context menu of one file row. forRow gathers the node, its actions and the stores
 * into one value, tying each per-node action to the node so that fill deals only with callbacks
 * without arguments. fill then adds the items, and reads the cleanup list and the settings once to
 * choose labels and enabled states. Those describe the moment of filling, so a menu kept for later
 * can show an outdated state.
 */
#include "filelist/FileRowContextMenu.h"

#include "filelist/CleanupRules.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"
#include "platform/qt/FileRevealer.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

namespace qv {

namespace {

// An empty action stays empty instead of becoming a lambda that calls nothing, because fill tests
// some actions to decide whether their item appears.
FileRowContextMenu::Action bind(const FileRowActions::NodeAction& action, const FileNodePtr& node) {
    if (!action)
        return {};
    return [action, node] { action(node); };
}

void call(const FileRowContextMenu::Action& action) {
    if (action)
        action();
}

} // namespace

FileRowContextMenu FileRowContextMenu::forRow(const FileNodePtr& node, Action onQuickLook, Action onGetInfo,
                                              const FileRowActions::NodeAction& onDrillInto,
                                              const FileRowActions& actions,
                                              CleanupListStore* cleanupListStore, SettingsStore* settings,
                                              FileRevealer* revealer) {
    return {
        .node = node,
        .onQuickLook = std::move(onQuickLook),
        .onGetInfo = std::move(onGetInfo),
        .onDrillInto = bind(onDrillInto, node),
        .onAddFavorite = bind(actions.onAddFavorite, node),
        .onTrash = bind(actions.onTrash, node),
        .onRemoveDownload = bind(actions.onRemoveDownload, node),
        .onMoveTo = bind(actions.onMoveTo, node),
        .onCopyTo = bind(actions.onCopyTo, node),
        .cleanupListStore = cleanupListStore,
        .settings = settings,
        .revealer = revealer,
    };
}

// The Menu key alone or Shift+F10. The keypad flag is masked out first, since it tells where the
// key sits and is not a modifier the user holds.
bool isContextMenuKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_Menu)
        return modifiers == Qt::NoModifier;
    return event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
}

void FileRowContextMenu::fill(QMenu& menu) const {
    if (!node || !cleanupListStore || !settings)
        return;
    // The lambdas capture copies, not this object, so the menu works after the FileRowContextMenu
    // is gone. The revealer, the store and the settings are captured as plain pointers and must
    // outlive the menu.
    const FileNodePtr target = node;
    FileRevealer* const chosenRevealer = revealer;
    menu.addAction(QStringLiteral("Show in File Manager"), &menu, [target, chosenRevealer] {
        const std::string path = target->url();
        if (chosenRevealer) {
            chosenRevealer->reveal(path);
        } else {
            // Without a chosen revealer, one is made just for this call.
            DesktopFileRevealer desktop;
            desktop.reveal(path);
        }
    });
    menu.addAction(QStringLiteral("Quick Look"), &menu, [a = onQuickLook] { call(a); });
    menu.addAction(QStringLiteral("Get Info"), &menu, [a = onGetInfo] { call(a); });
    // Drilling in and favorites are left out for files and for hosts that gave no action; the
    // items below stay in the menu without an action, and choosing them then does nothing.
    if (node->isDirectory() && onDrillInto)
        menu.addAction(QStringLiteral("Drill Into Folder"), &menu, [a = onDrillInto] { call(a); });
    if (node->isDirectory() && onAddFavorite)
        menu.addAction(QStringLiteral("Add to Favorites"), &menu, [a = onAddFavorite] { call(a); });
    menu.addSeparator();

    const bool isListed = cleanupListStore->includedIDs().count(node->id()) > 0;
    const bool isEligible = isEligibleForCleanup(*node, *settings);
    CleanupListStore* store = cleanupListStore;
    SettingsStore* chosenSettings = settings;
    QAction* toggle = menu.addAction(
        isListed ? QStringLiteral("Remove from Cleanup List") : QStringLiteral("Add to Cleanup List"), &menu,
        [target, store, chosenSettings] { toggleCleanupMembership(target, *store, *chosenSettings); });
    // Taking a node off is always offered; only adding is gated.
    toggle->setEnabled(isListed || isEligible);
    menu.addSeparator();

    QAction* trash = menu.addAction(QStringLiteral("Move to Trash"), &menu, [a = onTrash] { call(a); });
    // Unlike the toggle, this depends on eligibility alone: a listed node that is no longer
    // eligible can be taken off the list but not moved to the trash.
    trash->setEnabled(isEligible);
    if (node->cloudStatus() == CloudStatus::cloudDownloaded)
        menu.addAction(QStringLiteral("Remove Download"), &menu, [a = onRemoveDownload] { call(a); });
    menu.addAction(QStringLiteral("Move to\u2026"), &menu, [a = onMoveTo] { call(a); });
    menu.addAction(QStringLiteral("Copy to\u2026"), &menu, [a = onCopyTo] { call(a); });
}

} // namespace qv

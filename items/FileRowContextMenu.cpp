/*
 * Builds a row's context menu in two steps: one ties the row's node into each file operation, the
 * other turns the result into menu entries. Missing operations stay empty all the way through, so
 * an entry can be left out or do nothing when chosen. Label and enabled state are settled when the
 * menu is filled, while the work itself runs when an entry is triggered.
 */
#include "items/FileRowContextMenu.h"

#include "items/CleanupRules.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"
#include "platform/qt/FileRevealer.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace qv {

namespace {

// An empty action must stay empty: wrapped in a lambda it would test as present, its entry would
// be offered, and choosing it would throw std::bad_function_call. The lambda holds its own copies
// of the action and the node pointer.
FileRowContextMenu::Action bind(const FileRowActions::NodeAction& action, const FileNodePtr& node) {
    if (!action)
        return {};
    return [action, node] { action(node); };
}

// Lets entries that are added whether or not they have an action be chosen without throwing.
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
    // The first two actions take no node and are moved in as they are; the rest are bound to this
    // row's node.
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

void FileRowContextMenu::fill(QMenu& menu) const {
    // Without a node, store or settings the menu is left as it came, with no entries added.
    if (!node || !cleanupListStore || !settings)
        return;
    // The handlers capture copies, not this object, so it may be gone by the time an entry is
    // chosen. The store, settings and revealer are captured as bare pointers and must still exist
    // then.
    const FileNodePtr target = node;
    FileRevealer* const chosenRevealer = revealer;
    menu.addAction(QCoreApplication::translate("FileRowContextMenu", "Show in File Manager"), &menu,
                   [target, chosenRevealer] {
                       // The path is built at the click, not when the menu is filled.
                       const std::string path = target->url();
                       if (chosenRevealer) {
                           chosenRevealer->reveal(path);
                       } else {
                           DesktopFileRevealer desktop;
                           desktop.reveal(path);
                       }
                   });
    menu.addAction(QCoreApplication::translate("FileRowContextMenu", "Preview"), &menu,
                   [a = onQuickLook] { call(a); });
    menu.addAction(QCoreApplication::translate("FileRowContextMenu", "Properties"), &menu,
                   [a = onGetInfo] { call(a); });
    if (node->isDirectory() && onDrillInto)
        menu.addAction(QCoreApplication::translate("FileRowContextMenu", "Drill Into Folder"), &menu,
                       [a = onDrillInto] { call(a); });
    if (node->isDirectory() && onAddFavorite)
        menu.addAction(QCoreApplication::translate("FileRowContextMenu", "Add to Favorites"), &menu,
                       [a = onAddFavorite] { call(a); });
    menu.addSeparator();

    // Fixes the wording only. The handler goes through toggleCleanupMembership(), which looks at
    // the list again, so if the row was listed meanwhile, "Add to Cleanup List" takes it off.
    const bool isListed = cleanupListStore->includedIDs().count(node->id()) > 0;
    const bool isEligible = isEligibleForCleanup(*node, *settings);
    CleanupListStore* store = cleanupListStore;
    SettingsStore* chosenSettings = settings;
    QAction* toggle = menu.addAction(
        isListed ? QCoreApplication::translate("FileRowContextMenu", "Remove from Cleanup List")
                 : QCoreApplication::translate("FileRowContextMenu", "Add to Cleanup List"),
        &menu, [target, store, chosenSettings] { toggleCleanupMembership(target, *store, *chosenSettings); });
    // Taking a node off is always offered; only adding is gated.
    toggle->setEnabled(isListed || isEligible);
    menu.addSeparator();

    QAction* trash = menu.addAction(QCoreApplication::translate("FileRowContextMenu", "Move to Trash"), &menu,
                                    [a = onTrash] { call(a); });
    // Being listed does not help here: a hidden node still on the list after the setting was
    // turned off can be removed from the list but not moved to the Trash.
    trash->setEnabled(isEligible);
    // Offered only for a downloaded cloud item; a placeholder or an ordinary file gets no such
    // entry.
    if (node->cloudStatus() == CloudStatus::cloudDownloaded && onRemoveDownload)
        menu.addAction(QCoreApplication::translate("FileRowContextMenu", "Remove Download"), &menu,
                       [a = onRemoveDownload] { call(a); });
    menu.addAction(QCoreApplication::translate("FileRowContextMenu", "Move to\u2026"), &menu,
                   [a = onMoveTo] { call(a); });
    menu.addAction(QCoreApplication::translate("FileRowContextMenu", "Copy to\u2026"), &menu,
                   [a = onCopyTo] { call(a); });
}

} // namespace qv

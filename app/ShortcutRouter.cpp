/*
 * Maps a key sequence and the window's state to at most one action, by way of a single fixed
 * table. bindings() derives the list of keys to register from that table and route() looks a
 * pressed key up in it, so a new command needs only a new row. A row holds one action for when the
 * map area is shown and one for when it is not; an empty one means the key does nothing there.
 */
#include "app/ShortcutRouter.h"

#include <QCoreApplication>

namespace qv {

namespace {

// A key must appear in one row only, since route() decides on the first row that matches.
struct Route {
    QKeySequence keys;
    QString title;
    // While the map area is shown.
    std::optional<WindowAction> withMap;
    // In every other state.
    std::optional<WindowAction> otherwise;
};

// Built at the first call and kept for the life of the program. The titles are translated at that
// moment, so a translator installed later does not change them.
const std::vector<Route>& routes() {
    static const std::vector<Route> table = {
        {QKeySequence(Qt::CTRL | Qt::Key_1),
         QCoreApplication::translate("ContentView", "Sunburst"),
         WindowAction::showSunburst,
         {}},
        {QKeySequence(Qt::CTRL | Qt::Key_2),
         QCoreApplication::translate("ContentView", "Treemap"),
         WindowAction::showTreemap,
         {}},
        {QKeySequence(Qt::CTRL | Qt::Key_3),
         QCoreApplication::translate("ContentView", "System Junk"),
         WindowAction::showSystemJunk,
         {}},
        {QKeySequence(Qt::CTRL | Qt::Key_4),
         QCoreApplication::translate("ContentView", "Categories"),
         WindowAction::showCategories,
         {}},
        {QKeySequence(Qt::CTRL | Qt::Key_R),
         QCoreApplication::translate("ContentView", "Rescan"),
         WindowAction::rescan,
         {}},
        {QKeySequence(Qt::CTRL | Qt::Key_N),
         QCoreApplication::translate("ContentView", "Add Favorite Folder"),
         WindowAction::addFavoriteFolder,
         {}},
        {QKeySequence(Qt::CTRL | Qt::Key_O),
         QCoreApplication::translate("ContentView", "Show in File Manager"),
         WindowAction::revealInFileManager,
         {}},
        {QKeySequence(Qt::CTRL | Qt::Key_I),
         QCoreApplication::translate("ContentView", "Properties"),
         WindowAction::showProperties,
         {}},
        {QKeySequence(Qt::CTRL | Qt::Key_Up),
         QCoreApplication::translate("ContentView", "Go Up"),
         WindowAction::goUp,
         {}},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up),
         QCoreApplication::translate("ContentView", "Go to Scan Root"),
         WindowAction::goToScanRoot,
         {}},
        {QKeySequence(Qt::ALT | Qt::Key_Left),
         QCoreApplication::translate("ContentView", "Back"),
         WindowAction::goBack,
         {}},
        {QKeySequence(Qt::ALT | Qt::Key_Right),
         QCoreApplication::translate("ContentView", "Forward"),
         WindowAction::goForward,
         {}},
        {QKeySequence(Qt::CTRL | Qt::Key_Backspace),
         QCoreApplication::translate("ContentView", "Move to Trash"), WindowAction::trashSelection,
         WindowAction::trashCleanupList},
        {QKeySequence(Qt::CTRL | Qt::Key_D), QCoreApplication::translate("ContentView", "Clear Selection"),
         WindowAction::clearCleanupList, WindowAction::clearCleanupList},
    };
    return table;
}

} // namespace

// A copy of each row's keys and title, in table order, made once; the reference stays valid until
// the program ends.
const std::vector<ShortcutRouter::Binding>& ShortcutRouter::bindings() {
    static const std::vector<Binding> all = [] {
        std::vector<Binding> result;
        for (const Route& route : routes())
            result.push_back({route.keys, route.title});
        return result;
    }();
    return all;
}

// Ctrl+Backspace gives trashSelection with the map shown, whatever canTrashCleanupList says.
// Without the map it gives trashCleanupList if that flag is set, and none if not. Ctrl+D needs
// canClearCleanupList in both states.
std::optional<WindowAction> ShortcutRouter::route(const QKeySequence& keys, const ShortcutContext& context) {
    for (const Route& route : routes()) {
        // The whole sequence must match, so Ctrl+Shift+Up is not taken for Ctrl+Up.
        if (route.keys != keys)
            continue;
        const std::optional<WindowAction> action = context.isMapAreaShown ? route.withMap : route.otherwise;
        // The bar's buttons answer their keys only while they are enabled.
        if (action == WindowAction::trashCleanupList && !context.canTrashCleanupList)
            return std::nullopt;
        if (action == WindowAction::clearCleanupList && !context.canClearCleanupList)
            return std::nullopt;
        // May be empty: an empty action equals neither of the two tested above and passes through
        // as none.
        return action;
    }
    return std::nullopt;
}

} // namespace qv

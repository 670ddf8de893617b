#include "app/ShortcutRouter.h"

namespace qv {

namespace {

struct Route {
    QKeySequence keys;
    QString title;
    // While the map area is shown.
    std::optional<WindowAction> withMap;
    // In every other state.
    std::optional<WindowAction> otherwise;
};

const std::vector<Route>& routes() {
    static const std::vector<Route> table = {
        {QKeySequence(Qt::CTRL | Qt::Key_1), QStringLiteral("Sunburst"), WindowAction::showSunburst, {}},
        {QKeySequence(Qt::CTRL | Qt::Key_2), QStringLiteral("Treemap"), WindowAction::showTreemap, {}},
        {QKeySequence(Qt::CTRL | Qt::Key_3), QStringLiteral("System Junk"), WindowAction::showSystemJunk, {}},
        {QKeySequence(Qt::CTRL | Qt::Key_4), QStringLiteral("Categories"), WindowAction::showCategories, {}},
        {QKeySequence(Qt::CTRL | Qt::Key_R), QStringLiteral("Rescan"), WindowAction::rescan, {}},
        {QKeySequence(Qt::CTRL | Qt::Key_N),
         QStringLiteral("Add Favorite Folder"),
         WindowAction::addFavoriteFolder,
         {}},
        {QKeySequence(Qt::CTRL | Qt::Key_O),
         QStringLiteral("Show in File Manager"),
         WindowAction::revealInFileManager,
         {}},
        {QKeySequence(Qt::CTRL | Qt::Key_I), QStringLiteral("Properties"), WindowAction::getInfo, {}},
        {QKeySequence(Qt::CTRL | Qt::Key_Up), QStringLiteral("Go Up"), WindowAction::goUp, {}},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up),
         QStringLiteral("Go to Scan Root"),
         WindowAction::goToScanRoot,
         {}},
        {QKeySequence(Qt::ALT | Qt::Key_Left), QStringLiteral("Back"), WindowAction::goBack, {}},
        {QKeySequence(Qt::ALT | Qt::Key_Right), QStringLiteral("Forward"), WindowAction::goForward, {}},
        {QKeySequence(Qt::CTRL | Qt::Key_Backspace), QStringLiteral("Move to Trash"),
         WindowAction::trashSelection, WindowAction::trashCleanupList},
        {QKeySequence(Qt::CTRL | Qt::Key_D), QStringLiteral("Clear Selection"),
         WindowAction::clearCleanupList, WindowAction::clearCleanupList},
    };
    return table;
}

} // namespace

const std::vector<ShortcutRouter::Binding>& ShortcutRouter::bindings() {
    static const std::vector<Binding> all = [] {
        std::vector<Binding> result;
        for (const Route& route : routes())
            result.push_back({route.keys, route.title});
        return result;
    }();
    return all;
}

std::optional<WindowAction> ShortcutRouter::route(const QKeySequence& keys, const ShortcutContext& context) {
    for (const Route& route : routes()) {
        if (route.keys != keys)
            continue;
        const std::optional<WindowAction> action = context.isMapAreaShown ? route.withMap : route.otherwise;
        // The bar's buttons answer their keys only while they are enabled.
        if (action == WindowAction::trashCleanupList && !context.canTrashCleanupList)
            return std::nullopt;
        if (action == WindowAction::clearCleanupList && !context.canClearCleanupList)
            return std::nullopt;
        return action;
    }
    return std::nullopt;
}

} // namespace qv

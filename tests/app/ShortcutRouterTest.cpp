// The window's keys: each bound once, and routed by what the window shows.

#include "app/ShortcutRouter.h"

#include <gtest/gtest.h>

#include <set>

namespace qv {
namespace {

// Wraps a single key chord as a one-chord sequence, which is the form that route() takes.
QKeySequence keys(QKeyCombination combination) {
    return QKeySequence(combination);
}

TEST(ShortcutRouter, EveryKeySequenceIsBoundOnce) {
    // Two shortcuts with the same keys in one window are ambiguous and neither fires.
    std::set<QString> seen;
    // insert().second is false when an equal string is already in the set, so a duplicate fails
    // here and prints the keys concerned.
    for (const ShortcutRouter::Binding& binding : ShortcutRouter::bindings())
        EXPECT_TRUE(seen.insert(binding.keys.toString()).second) << binding.keys.toString().toStdString();
    // Guards against an empty bindings table, which would pass the loop without checking anything.
    EXPECT_EQ(seen.count(QKeySequence(Qt::CTRL | Qt::Key_Backspace).toString()), 1u);
}

TEST(ShortcutRouter, KeysActByWhatTheWindowShows) {
    // Flags not named in these initialisers keep the defaults of ShortcutContext, so each context
    // states just what matters to its rows.
    const ShortcutContext map{
        .isMapAreaShown = true, .canTrashCleanupList = true, .canClearCleanupList = true};
    const ShortcutContext gallery{
        .isMapAreaShown = false, .canTrashCleanupList = true, .canClearCleanupList = true};
    const ShortcutContext emptyList{.isMapAreaShown = false};
    struct Case {
        QKeyCombination keys;
        ShortcutContext context;
        // nullopt means the keys do nothing in that context.
        std::optional<WindowAction> expected;
    };
    // The same chord changes meaning with the context. Ctrl+Backspace trashes the selection over
    // the map, even with the cleanup flags left at their defaults, trashes the cleanup list in the
    // gallery, and does nothing there once the list cannot be trashed. Ctrl+Z has no action even
    // with the map shown and both flags set.
    const Case cases[] = {
        {Qt::CTRL | Qt::Key_Backspace, map, WindowAction::trashSelection},
        {Qt::CTRL | Qt::Key_Backspace, ShortcutContext{.isMapAreaShown = true}, WindowAction::trashSelection},
        {Qt::CTRL | Qt::Key_Backspace, gallery, WindowAction::trashCleanupList},
        {Qt::CTRL | Qt::Key_Backspace, emptyList, std::nullopt},
        {Qt::CTRL | Qt::Key_D, gallery, WindowAction::clearCleanupList},
        {Qt::CTRL | Qt::Key_D, ShortcutContext{.isMapAreaShown = true}, std::nullopt},
        {Qt::CTRL | Qt::Key_1, map, WindowAction::showSunburst},
        {Qt::CTRL | Qt::Key_1, gallery, std::nullopt},
        {Qt::CTRL | Qt::Key_3, map, WindowAction::showSystemJunk},
        {Qt::CTRL | Qt::Key_4, map, WindowAction::showCategories},
        {Qt::CTRL | Qt::Key_R, gallery, std::nullopt},
        {Qt::CTRL | Qt::Key_Up, map, WindowAction::goUp},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Up, map, WindowAction::goToScanRoot},
        {Qt::CTRL | Qt::Key_O, map, WindowAction::revealInFileManager},
        {Qt::ALT | Qt::Key_Left, map, WindowAction::goBack},
        {Qt::ALT | Qt::Key_Right, map, WindowAction::goForward},
        {Qt::ALT | Qt::Key_Left, gallery, std::nullopt},
        {Qt::CTRL | Qt::Key_Z, map, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutRouter::route(keys(c.keys), c.context), c.expected)
            << keys(c.keys).toString().toStdString() << " with the map " << c.context.isMapAreaShown;
}

} // namespace
} // namespace qv

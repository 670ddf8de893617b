#pragma once

#include <QKeySequence>
#include <QString>

#include <optional>
#include <vector>

namespace qv {

// What a keyboard command of the main window does.
enum class WindowAction {
    showSunburst,
    showTreemap,
    showSystemJunk,
    showCategories,
    rescan,
    addFavoriteFolder,
    revealInFileManager,
    showProperties,
    goUp,
    goToScanRoot,
    // Back and forward through the map's focus history (Alt+Left and Alt+Right, as in the
    // desktop's file managers and browsers).
    goBack,
    goForward,
    // The map's Move to Trash: puts the selected item on the list, then asks to trash the list.
    trashSelection,
    // The cleanup bar's Move to Trash.
    trashCleanupList,
    clearCleanupList,
};

// The state a key press is routed by.
struct ShortcutContext {
    // The map with its controls row is on screen (a source is selected, no scan runs and
    // the map has a tree).
    bool isMapAreaShown = false;
    // The cleanup bar's buttons that have shortcuts are enabled.
    bool canTrashCleanupList = false;
    bool canClearCleanupList = false;
};

// The window's keyboard commands. Each key sequence is bound once for the whole window, and
// the router says what it does in the window's present state. Ctrl+Backspace belongs both to
// the map's commands and to the cleanup bar; two shortcuts with one key make the key
// ambiguous, so neither would fire. Bound once, it does the map's Move to Trash while the
// map is shown (which offers the same list the bar would, plus the selected item) and the
// bar's otherwise.
class ShortcutRouter {
public:
    struct Binding {
        QKeySequence keys;
        // The title of the command, for menus and tests.
        QString title;
    };

    // Every key sequence the window binds, each once.
    static const std::vector<Binding>& bindings();
    // None when the key does nothing in this state.
    static std::optional<WindowAction> route(const QKeySequence& keys, const ShortcutContext& context);
};

} // namespace qv

#pragma once

#include "items/FileRowActions.h"
#include "model/core/FileNode.h"

#include <functional>

class QMenu;

namespace qv {

class CleanupListStore;
class FileRevealer;
class SettingsStore;

// The context menu every row of every list offers for one node. It shows the item in the
// file manager and changes the cleanup list on its own; everything else is handed to the
// host through the callbacks, already bound to the node.
//
// Hosts fill it with designated initialisers, or with forRow() from a list's own actions,
// and then call fill() on the menu they show.
struct FileRowContextMenu {
    using Action = std::function<void()>;

    FileNodePtr node;
    Action onQuickLook;
    Action onGetInfo;
    // Empty: "Drill Into Folder" is left out.
    Action onDrillInto;
    // Empty: "Add to Favorites" is left out.
    Action onAddFavorite;
    // Empty: the item stays in the menu and choosing it does nothing.
    Action onTrash;
    // Empty: left out (the system keeps nothing in the cloud).
    Action onRemoveDownload;
    Action onMoveTo;
    Action onCopyTo;
    CleanupListStore* cleanupListStore = nullptr;
    SettingsStore* settings = nullptr;
    // Who shows the item in the file manager; null: the desktop's own.
    FileRevealer* revealer = nullptr;

    // The menu for `node` with a list's actions bound to it: `onDrillInto` and the row
    // actions, where present, are called with the node.
    static FileRowContextMenu forRow(const FileNodePtr& node, Action onQuickLook, Action onGetInfo,
                                     const FileRowActions::NodeAction& onDrillInto,
                                     const FileRowActions& actions, CleanupListStore* cleanupListStore,
                                     SettingsStore* settings, FileRevealer* revealer = nullptr);

    // Appends the items to `menu`. Titles and enabled states are read now; what the actions
    // do is decided when they are chosen (the cleanup toggle reads the list again then).
    void fill(QMenu& menu) const;
};

} // namespace qv

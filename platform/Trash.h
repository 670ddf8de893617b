#pragma once

#include "platform/FileOperations.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qv {

// The desktop's Trash as freedesktop.org lays it out, by raw byte path: each trashed item
// goes into files/ of a trash folder, with a .trashinfo file of the same name in info/ that
// keeps where it was and when it was trashed, so that a file manager can put it back.
//
// An item on the device of the home trash goes there; an item on another volume goes into
// that volume's own trash folder, since anything else would mean copying it across
// devices. Nothing is ever deleted: an item no trash can take fails.
class Trash {
public:
    // The mount point holding an item, from the item's canonical path and its device; none
    // when it can't be found.
    using TopDirectoryLookup =
        std::function<std::optional<std::string>(const std::string& path, dev_t device)>;

    struct Locations {
        // The home trash folder; empty for none, so every item goes to its volume's trash.
        std::string homeTrash;
        TopDirectoryLookup topDirectoryOf;
    };

    Trash(Locations locations, uid_t user);

    // The current user's: $XDG_DATA_HOME/Trash (~/.local/share/Trash by default) and the
    // kernel's mount table.
    static Trash forCurrentUser();

    // Moves an item into the trash that fits it. With a scan root in `control`, the item is
    // taken only as the scan found it (see OpenedItem). A trash is one rename: the control
    // hears of one entry done, and a cancel before it leaves the item where it is.
    FileOperationResult moveToTrash(const std::string& path, const FileOperationControl& control = {}) const;

    // The trash folder of the volume mounted at `topDirectory`, made when missing:
    // "$topdir/.Trash/$uid" when an administrator prepared "$topdir/.Trash" (a real folder,
    // not a link, with the sticky bit), else "$topdir/.Trash-$uid", which must be a real
    // folder of ours. The reason in words when neither can be used.
    struct VolumeTrash {
        std::string folder;
        std::string failure;
    };
    VolumeTrash volumeTrashFolder(const std::string& topDirectory) const;

    // A path as the Path key of a .trashinfo holds it: every byte that is not unreserved
    // in a URI, or "/", written as %XX.
    static std::string encodePath(std::string_view path);

    // The mount point of the volume holding `path` (canonical), found in the kernel's mount
    // table and confirmed by its device; by walking up while the device stays the same when
    // the table doesn't tell.
    static std::optional<std::string> systemTopDirectory(const std::string& path, dev_t device);

private:
    Locations locations_;
    uid_t user_;
};

} // namespace qv

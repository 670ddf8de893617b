/*
 * Opens both ends of a transfer and returns either a filled ItemTransfer or the TreeFailure that
 * says why the pair is refused. Both paths are split first, then the two parent folders are opened
 * and the item is examined, and the containment checks come last because they need those results.
 */
#include "platform/ItemTransfer.h"

#include "platform/ErrorText.h"

#include <cerrno>
#include <fcntl.h>

namespace qv {

std::variant<ItemTransfer, TreeFailure> ItemTransfer::open(const std::string& path,
                                                           const std::string& destination) {
    std::optional<ItemPath> source = ItemPath::from(path);
    if (!source)
        return TreeFailure::because("Its path can't be used");
    std::optional<ItemPath> target = ItemPath::from(destination);
    if (!target)
        return TreeFailure::because("The destination's path can't be used");

    ItemTransfer transfer;
    transfer.source = std::move(*source);
    transfer.destination = std::move(*target);
    transfer.sourceFolder =
        UniqueFd(::open(transfer.source.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!transfer.sourceFolder || ::fstatat(transfer.sourceFolder.get(), transfer.source.name.c_str(),
                                            &transfer.item, AT_SYMLINK_NOFOLLOW) != 0)
        return TreeFailure::fromErrno(errno);
    transfer.destinationFolder =
        UniqueFd(::open(transfer.destination.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!transfer.destinationFolder)
        return TreeFailure::because("The destination folder can't be opened: " + errorText(errno));

    // Tested first because isAtOrUnder also accepts equal paths and would give the wrong reason.
    if (transfer.destination.full() == transfer.source.full())
        return TreeFailure::because("The destination is the item itself");
    // Comparing text catches the plain case; walking up from the open destination folder catches a
    // route through a link or a bind mount.
    if (isAtOrUnder(transfer.destination.full(), transfer.source.full()) ||
        (S_ISDIR(transfer.item.st_mode) && folderLiesInside(transfer.destinationFolder.get(), transfer.item)))
        return TreeFailure::because("The destination is inside it");
    return transfer;
}

} // namespace qv

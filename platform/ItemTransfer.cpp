/*
 * Opens both ends of a move or copy and refuses pairs that can't work. The source is opened first,
 * so its failure is the one reported when both ends are bad. The destination folder's chain is
 * kept in the result for checks made during a later walk.
 */
#include "platform/ItemTransfer.h"

#include "platform/ErrorText.h"
#include "platform/OpenedItem.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

namespace qv {

std::variant<ItemTransfer, TreeFailure>
ItemTransfer::open(const std::string& path, const std::string& destination, const std::string& scanRoot) {
    auto opened = OpenedItem::open(path, scanRoot);
    if (auto* failed = std::get_if<TreeFailure>(&opened))
        return std::move(*failed);
    auto& item = std::get<OpenedItem>(opened);
    std::optional<ItemPath> target = ItemPath::from(destination);
    if (!target)
        return TreeFailure::because("The destination's path can't be used");

    ItemTransfer transfer;
    transfer.source = std::move(item.path);
    transfer.sourceFolder = std::move(item.folder);
    transfer.item = item.item;
    transfer.destination = std::move(*target);
    auto resolved = ResolvedFolder::of(transfer.destination.folder);
    if (const int* error = std::get_if<int>(&resolved))
        return TreeFailure::because("The destination folder can't be opened: " + errorText(*error));
    transfer.destinationFolder = std::move(std::get<ResolvedFolder>(resolved).fd);
    transfer.destinationChain = folderChain(transfer.destinationFolder.get());

    // This has to come before the test below, which holds for equal paths too and would give the
    // less exact reason.
    if (transfer.destination.full() == transfer.source.full())
        return TreeFailure::because("The destination is the item itself");
    const auto& chain = transfer.destinationChain;
    // Paths catch /a/b going to /a/b/c/d. The chain catches a destination that reaches the item by
    // another path; only a folder can be in it, so other types skip the search.
    if (isAtOrUnder(transfer.destination.full(), transfer.source.full()) ||
        (S_ISDIR(transfer.item.st_mode) &&
         std::find(chain.begin(), chain.end(), FileId::of(transfer.item)) != chain.end()))
        return TreeFailure::because(std::string(kDestinationInside));
    return transfer;
}

} // namespace qv

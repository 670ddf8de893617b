#include "platform/FileMover.h"

#include "platform/ErrorText.h"
#include "platform/FileCopier.h"
#include "platform/ItemTransfer.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr std::string_view kAttempt = "Couldn't move it";

FileOperationResult failed(std::string_view reason) {
    return FileOperationResult::failure(failureSentence(kAttempt, reason));
}

// Whether the original may be taken out of its folder once it is copied: the folder must let
// us write, and a sticky folder (like /tmp) only lets the owners of the entry or the folder.
std::optional<std::string> whyNotRemovable(const ItemTransfer& transfer) {
    if (::faccessat(AT_FDCWD, transfer.source.folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return "It can't be removed from its folder: " + errorText(errno);
    struct stat folder {};
    if (::fstat(transfer.sourceFolder.get(), &folder) != 0)
        return errorText(errno);
    const uid_t user = ::geteuid();
    if ((folder.st_mode & S_ISVTX) && user != 0 && folder.st_uid != user && transfer.item.st_uid != user)
        return "It can't be removed from its folder: " + errorText(EPERM);
    return std::nullopt;
}

// Across file systems: copy, compare, flush, then remove the original. The copy goes again
// whenever the original is to stay.
FileOperationResult moveAcrossDevices(const ItemTransfer& transfer) {
    if (auto reason = whyNotRemovable(transfer))
        return failed(*reason);

    const int from = transfer.sourceFolder.get();
    const int to = transfer.destinationFolder.get();
    const std::string& name = transfer.source.name;
    const std::string& newName = transfer.destination.name;
    FileCopier copier({.stayOnDevice = true, .requireRemovableSource = true});
    if (auto failure = copier.copy(from, name, to, newName))
        return failed(failure->text());

    auto dropCopy = [&](std::string_view reason) {
        removeTree(to, newName, true);
        return failed(reason);
    };
    TreeTally original, copy;
    if (auto failure = tallyTree(from, name, original))
        return dropCopy(failure->text());
    if (auto failure = tallyTree(to, newName, copy))
        return dropCopy(failure->text());
    if (original != copy)
        return dropCopy("It changed while it was being copied, so it was left in place");

    // The original goes only once the copy is on the device, not just in memory.
    UniqueFd destination(::openat(to, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!destination || ::syncfs(destination.get()) != 0)
        return dropCopy("The copy couldn't be written to its volume: " + errorText(errno));

    if (auto failure = removeTree(from, name))
        return FileOperationResult::failure(failureSentence(
            "It was copied, but the original couldn't be removed completely", failure->text()));
    return FileOperationResult::success();
}

} // namespace

FileMover::FileMover()
    : rename_([](int fromFd, const char* from, int toFd, const char* to, unsigned flags) {
          return ::renameat2(fromFd, from, toFd, to, flags);
      }) {}

FileOperationResult FileMover::moveItem(const std::string& path, const std::string& destination) const {
    auto opened = ItemTransfer::open(path, destination);
    if (auto* failure = std::get_if<TreeFailure>(&opened))
        return failed(failure->text());
    const auto& transfer = std::get<ItemTransfer>(opened);

    if (rename_(transfer.sourceFolder.get(), transfer.source.name.c_str(), transfer.destinationFolder.get(),
                transfer.destination.name.c_str(), RENAME_NOREPLACE) == 0)
        return FileOperationResult::success();
    const int error = errno;
    if (error == EXDEV)
        return moveAcrossDevices(transfer);
    // The file system can't promise not to replace; a plain rename would.
    if (error == EINVAL || error == ENOSYS)
        return failed(
            "Its file system can't move it without the risk of replacing an item at the destination");
    return failed(errorText(error));
}

} // namespace qv

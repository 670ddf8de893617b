/*
 * Opens the folder that holds an item and reads the item's own status, so that later calls can go
 * by descriptor instead of by path. Without a scan root, or for the scan root itself, the folder
 * is resolved in one go. Below a scan root it is reached from the root one folder at a time, and
 * errors that show a changed tree are reported as such.
 */
#include "platform/OpenedItem.h"

#include "platform/ErrorText.h"

#include <cerrno>
#include <fcntl.h>

namespace qv {

namespace {

// An entry that is gone or is no longer a folder where one was: the tree changed.
bool isChangeOfTree(int error) {
    // A link put in a folder's place makes a no-follow open fail with ENOTDIR or ELOOP, depending
    // on the flags, so both count.
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

TreeFailure changedOr(int error) {
    return isChangeOfTree(error) ? TreeFailure::because(std::string(kChangedSinceScan))
                                 : TreeFailure::fromErrno(error);
}

} // namespace

std::string failureMessage(std::string_view attempted, const TreeFailure& failure) {
    // This reason stands as a sentence of its own only when it concerns the item itself; with a
    // relative path the text must also name the entry.
    if (failure.relativePath.empty() && failure.reason == kChangedSinceScan)
        return std::string(kChangedSinceScan) + ".";
    return failureSentence(attempted, failure.text());
}

std::variant<OpenedItem, TreeFailure> OpenedItem::open(const std::string& path, const std::string& scanRoot) {
    std::optional<ItemPath> item = ItemPath::from(path);
    if (!item)
        return TreeFailure::because("Its path can't be used");
    OpenedItem opened;
    opened.path = std::move(*item);

    std::string root;
    if (!scanRoot.empty()) {
        std::optional<ItemPath> rootPath = ItemPath::from(scanRoot);
        // A scan root made of slashes alone, for which ItemPath gives nothing, is taken as "/".
        const bool isFileSystemRoot = !rootPath && scanRoot.find_first_not_of('/') == std::string::npos;
        if (!rootPath && !isFileSystemRoot)
            return TreeFailure::because("The scan's folder can't be used");
        root = rootPath ? rootPath->full() : "/";
    }
    // The scan root itself is taken as the scan took it.
    if (root.empty() || root == opened.path.full()) {
        auto resolved = ResolvedFolder::of(opened.path.folder);
        if (const int* error = std::get_if<int>(&resolved))
            return TreeFailure::fromErrno(*error);
        opened.folder = std::move(std::get<ResolvedFolder>(resolved).fd);
        opened.canonicalFolder = std::move(std::get<ResolvedFolder>(resolved).canonical);
        // AT_SYMLINK_NOFOLLOW makes a link the item itself, not what it points to.
        if (::fstatat(opened.folder.get(), opened.path.name.c_str(), &opened.item, AT_SYMLINK_NOFOLLOW) != 0)
            return TreeFailure::fromErrno(errno);
        return opened;
    }
    if (!isAtOrUnder(opened.path.folder, root))
        return TreeFailure::because(std::string(kChangedSinceScan));

    opened.scanRoot = root;
    // For root "/home/ann" and folder "/home/ann/docs/x" the cut is at 9 + 1, leaving "docs/x".
    // The root "/" already ends in its slash, so only 1 is cut.
    opened.belowScanRoot = opened.path.folder.size() > root.size()
                               ? opened.path.folder.substr(root == "/" ? 1 : root.size() + 1)
                               : std::string();
    auto resolvedRoot = ResolvedFolder::of(root);
    if (const int* error = std::get_if<int>(&resolvedRoot))
        return changedOr(*error);
    opened.folder = std::move(std::get<ResolvedFolder>(resolvedRoot).fd);
    // The folders below the root are opened without following links: only the root's own
    // path may hold one.
    const std::string& canonicalRoot = std::get<ResolvedFolder>(resolvedRoot).canonical;
    // The root "/" gets no second slash, which would give "//docs".
    opened.canonicalFolder = opened.belowScanRoot.empty() ? canonicalRoot
                             : canonicalRoot == "/"       ? "/" + opened.belowScanRoot
                                                          : canonicalRoot + "/" + opened.belowScanRoot;
    std::string_view rest = opened.belowScanRoot;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string part(rest.substr(0, slash));
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
        // Each part is opened relative to the folder before it, so "docs/x" takes two steps, and a
        // link in either place fails instead of leading out of the root. O_PATH asks for no read
        // permission on the folder.
        UniqueFd next(
            ::openat(opened.folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next)
            return changedOr(errno);
        opened.folder = std::move(next);
    }
    // Unlike in the branch above, a missing item here means that the tree changed since the scan.
    if (::fstatat(opened.folder.get(), opened.path.name.c_str(), &opened.item, AT_SYMLINK_NOFOLLOW) != 0)
        return changedOr(errno);
    return opened;
}

} // namespace qv

#include "platform/ItemPath.h"

#include "platform/UniqueFd.h"

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace qv {

std::optional<ItemPath> ItemPath::from(std::string_view path) {
    std::string absolute;
    if (!path.starts_with('/')) {
        std::vector<char> buffer(PATH_MAX);
        if (!::getcwd(buffer.data(), buffer.size()))
            return std::nullopt;
        absolute = buffer.data();
        absolute.push_back('/');
    }
    absolute.append(path);

    std::string folder;
    std::string_view name;
    std::string_view rest = absolute;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        if (!name.empty())
            folder.append("/").append(name);
        name = part;
    }
    if (name.empty())
        return std::nullopt;
    return ItemPath{folder.empty() ? "/" : folder, std::string(name)};
}

bool isAtOrUnder(std::string_view path, std::string_view folder) {
    if (folder == "/")
        return path.starts_with('/');
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool isMountRoot(int parentFd, const char* name) {
    struct statx status {};
    if (::statx(parentFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, 0, &status) != 0)
        return false;
    return (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (status.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

std::vector<FileId> folderChain(int folderFd) {
    std::vector<FileId> chain;
    struct stat current {};
    if (::fstat(folderFd, &current) != 0)
        return chain;
    UniqueFd held;
    int fd = folderFd;
    // ".." of the root is the root itself; that ends the walk.
    for (;;) {
        chain.push_back(FileId::of(current));
        UniqueFd up(::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (!up || ::fstat(up.get(), &above) != 0 || FileId::of(above) == FileId::of(current))
            return chain;
        held = std::move(up);
        fd = held.get();
        current = above;
    }
}

bool folderLiesInside(int folderFd, const struct stat& item) {
    const std::vector<FileId> chain = folderChain(folderFd);
    return std::find(chain.begin(), chain.end(), FileId::of(item)) != chain.end();
}

} // namespace qv

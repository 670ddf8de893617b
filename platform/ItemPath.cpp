#include "platform/ItemPath.h"

#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <memory>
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
        // A component joins the folder only once another follows it, so the last one stays in
        // name: "/a//b/./c/" gives folder "/a/b" and name "c".
        if (!name.empty())
            folder.append("/").append(name);
        name = part;
    }
    if (name.empty())
        return std::nullopt;
    return ItemPath{folder.empty() ? "/" : folder, std::string(name)};
}

namespace {

void pushComponents(std::string_view path, std::deque<std::string>& to) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        if (std::string_view part = path.substr(0, slash); !part.empty() && part != ".")
            parts.emplace_back(part);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    to.insert(to.begin(), parts.begin(), parts.end());
}

// Whether the kernel refuses to follow the link `link` in the folder `folder` (described by
// `folderStatus`): a link in a sticky folder that anyone may write to, owned neither by us nor
// by the folder's owner, where fs.protected_symlinks is on, as it is by default.
bool isProtectedLink(const struct stat& folderStatus, const struct stat& link) {
    if (!(folderStatus.st_mode & S_ISVTX) || !(folderStatus.st_mode & S_IWOTH) ||
        link.st_uid == ::geteuid() || link.st_uid == folderStatus.st_uid)
        return false;
    char setting = '1';
    if (UniqueFd file(::open("/proc/sys/fs/protected_symlinks", O_RDONLY | O_CLOEXEC)); file)
        if (::read(file.get(), &setting, 1) != 1)
            setting = '1';
    return setting != '0';
}

// One component at a time, as the kernel resolves a path, with each link's target put in its
// place; the kernel's own limits on links hold here too.
std::variant<ResolvedFolder, int> resolveByComponents(std::string_view path) {
    constexpr int kMaxLinks = 40;
    int links = 0;
    std::deque<std::string> rest;
    pushComponents(path, rest);
    std::vector<std::string> done;
    UniqueFd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return errno;
    while (!rest.empty()) {
        const std::string part = std::move(rest.front());
        rest.pop_front();
        if (part == "..") {
            // The kernel's ".." leaves a mount for the folder it is mounted on.
            UniqueFd up(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!up)
                return errno;
            folder = std::move(up);
            if (!done.empty())
                done.pop_back();
            continue;
        }
        struct stat status {};
        if (::fstatat(folder.get(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        if (S_ISLNK(status.st_mode)) {
            if (++links > kMaxLinks)
                return ELOOP;
            struct stat folderStatus {};
            if (::fstat(folder.get(), &folderStatus) != 0)
                return errno;
            if (isProtectedLink(folderStatus, status))
                return EACCES;
            // No link's target is longer than PATH_MAX.
            std::string target(PATH_MAX, '\0');
            const ssize_t length = ::readlinkat(folder.get(), part.c_str(), target.data(), target.size());
            if (length < 0)
                return errno;
            target.resize(size_t(length));
            if (target.starts_with('/')) {
                UniqueFd top(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!top)
                    return errno;
                folder = std::move(top);
                done.clear();
            }
            pushComponents(target, rest);
            continue;
        }
        UniqueFd next(::openat(folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next)
            return errno;
        folder = std::move(next);
        done.push_back(part);
    }
    ResolvedFolder resolved;
    resolved.fd = std::move(folder);
    for (const std::string& part : done)
        resolved.canonical.append("/").append(part);
    if (resolved.canonical.empty())
        resolved.canonical = "/";
    return resolved;
}

// Whether the entry `name` of the folder `parentFd` is where a volume is mounted. A bind
// mount keeps the device number of the file system it shows; only the kernel's mount flag
// tells it apart.
bool isMountRoot(int parentFd, const char* name) {
    struct statx status {};
    if (::statx(parentFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, 0, &status) != 0)
        return false;
    // The mask tells whether the flag is reported at all; without that, a clear attribute bit
    // would prove nothing.
    return (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (status.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

} // namespace

std::variant<ResolvedFolder, int> ResolvedFolder::of(std::string_view path) {
    // A path the kernel takes is left to the kernel; only a longer one is resolved here.
    if (path.size() < PATH_MAX) {
        const std::string whole(path);
        UniqueFd folder(::open(whole.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder && errno != ENAMETOOLONG)
            return errno;
        // Its canonical path may still be too long for realpath().
        std::unique_ptr<char, decltype(&std::free)> real(
            folder ? ::realpath(whole.c_str(), nullptr) : nullptr, &std::free);
        if (real)
            return ResolvedFolder{std::move(folder), real.get()};
    }
    return resolveByComponents(path);
}

bool isAtOrUnder(std::string_view path, std::string_view folder) {
    if (folder == "/")
        return path.starts_with('/');
    // The byte after the prefix must be a slash, so "/home/ab" is not under "/home/a".
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool isWhereAVolumeIsMounted(int parentFd, const char* name, const struct stat& entry, dev_t around) {
    return S_ISDIR(entry.st_mode) && (entry.st_dev != around || isMountRoot(parentFd, name));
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

#include "platform/FileTreeWalker.h"

#include "platform/ErrorText.h"
#include "platform/ItemPath.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace qv {

std::string TreeFailure::text() const {
    std::string why = reason.empty() ? errorText(error) : reason;
    if (relativePath.empty())
        return why;
    // Room for the reason and the sentence around it within one message.
    constexpr size_t kMaxPathLength = 160;
    return "“" + oneLineText(relativePath, kMaxPathLength) + "”: " + why;
}

namespace {

// Enough for a tree tens of thousands of folders deep; a higher soft limit only slows down
// programs that walk every descriptor number when they start a child.
constexpr rlim_t kEnoughDescriptors = 65536;

struct Folder {
    UniqueFd fd;
    struct stat status {};
    std::string name;
    std::vector<std::string> entries;
    size_t next = 0;
    size_t pathLength = 0; // of the walker's relative path while inside this folder
};

// Fills in the place only when the failure has none yet, so a path already recorded is kept as the
// failure passes outward.
std::optional<TreeFailure> failAt(std::optional<TreeFailure> failure, const std::string& where) {
    if (failure && failure->relativePath.empty())
        failure->relativePath = where;
    return failure;
}

// Opens a listed folder and reads its names. The open folder must be the entry that was
// listed: a link or another folder put in its place meanwhile is refused.
std::optional<TreeFailure> openFolder(int parentFd, const std::string& name, const struct stat& listed,
                                      Folder& folder) {
    folder.fd = UniqueFd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.fd)
        return TreeFailure::fromErrno(errno);
    if (::fstat(folder.fd.get(), &folder.status) != 0)
        return TreeFailure::fromErrno(errno);
    if (folder.status.st_dev != listed.st_dev || folder.status.st_ino != listed.st_ino)
        return TreeFailure::because("It changed while it was being read");
    folder.name = name;
    if (int error = readFolderNames(folder.fd.get(), folder.entries))
        return TreeFailure::fromErrno(error);
    return std::nullopt;
}

} // namespace

int readFolderNames(int folderFd, std::vector<std::string>& names) {
    // A descriptor of its own for the stream, which closes it; none left is said as such.
    const int streamFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (streamFd < 0)
        return errno;
    DIR* stream = ::fdopendir(streamFd);
    if (!stream) {
        const int error = errno;
        ::close(streamFd);
        return error;
    }
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(stream);
        if (!entry)
            break;
        std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != "..")
            names.emplace_back(entryName);
    }
    const int readError = errno;
    ::closedir(stream);
    return readError;
}

void useTheDescriptorsAllowed() {
    // Asked at every walk, not once: a child started since may have been given another limit.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted = std::min(limit.rlim_max, kEnoughDescriptors);
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

FileTreeWalker::Step FileTreeWalker::walk(int parentFd, const std::string& name, Visitor& visitor) const {
    useTheDescriptorsAllowed();
    std::string path;
    struct stat status {};
    if (::fstatat(parentFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return TreeFailure::fromErrno(errno);
    if (!S_ISDIR(status.st_mode))
        return visitor.visitItem({parentFd, name.c_str(), status, -1, 0, path});

    const dev_t device = status.st_dev;
    std::vector<Folder> stack;
    // `restoreLength`: the length of the holder's own path, to go back to after the folder.
    auto enter = [&](int holderFd, const std::string& entryName, const struct stat& listed,
                     size_t restoreLength) -> Step {
        Folder folder;
        folder.pathLength = restoreLength;
        if (auto failure = openFolder(holderFd, entryName, listed, folder))
            return failAt(failure, path);
        stack.push_back(std::move(folder));
        const Folder& top = stack.back();
        return failAt(visitor.enterFolder({holderFd, top.name.c_str(), top.status, top.fd.get(),
                                           int(stack.size()) - 1, path}),
                      path);
    };

    if (auto failure = enter(parentFd, name, status, 0))
        return failure;
    while (!stack.empty()) {
        Folder& top = stack.back();
        if (top.next == top.entries.size()) {
            const int holderFd = stack.size() > 1 ? stack[stack.size() - 2].fd.get() : parentFd;
            if (auto failure = failAt(visitor.leaveFolder({holderFd, top.name.c_str(), top.status,
                                                           top.fd.get(), int(stack.size()) - 1, path}),
                                      path))
                return failure;
            path.resize(top.pathLength);
            stack.pop_back();
            continue;
        }
        // A copy: entering a folder grows the stack and moves `top`.
        const std::string entryName = top.entries[top.next++];
        const size_t folderPathLength = path.size();
        if (!path.empty())
            path.push_back('/');
        path.append(entryName);
        struct stat entryStatus {};
        if (::fstatat(top.fd.get(), entryName.c_str(), &entryStatus, AT_SYMLINK_NOFOLLOW) != 0)
            return failAt(TreeFailure::fromErrno(errno), path);
        if (S_ISDIR(entryStatus.st_mode)) {
            if (stayOnDevice && isWhereAVolumeIsMounted(top.fd.get(), entryName.c_str(), entryStatus, device))
                return failAt(TreeFailure::because("Another volume is mounted inside it"), path);
            if (auto failure = enter(top.fd.get(), entryName, entryStatus, folderPathLength))
                return failure;
            continue;
        }
        if (auto failure = failAt(visitor.visitItem({top.fd.get(), entryName.c_str(), entryStatus, -1,
                                                     int(stack.size()), path}),
                                  path))
            return failure;
        path.resize(folderPathLength);
    }
    return std::nullopt;
}

namespace {

class Remover final : public FileTreeWalker::Visitor {
public:
    explicit Remover(bool makeWritable) : makeWritable_(makeWritable) {}

    FileTreeWalker::Step enterFolder(const FileTreeWalker::Entry& entry) override {
        // Emptying a folder takes write and search rights on it, so they are set before any entry
        // is touched. Mode 0555 becomes 0755; the 07777 mask drops the file type bits, which are
        // not permissions.
        if (makeWritable_ && (entry.status.st_mode & S_IRWXU) != S_IRWXU &&
            ::fchmod(entry.folderFd, (entry.status.st_mode | S_IRWXU) & 07777) != 0)
            return TreeFailure::fromErrno(errno);
        return std::nullopt;
    }
    FileTreeWalker::Step leaveFolder(const FileTreeWalker::Entry& entry) override {
        // Only an empty folder can be removed, which is why this waits until its entries are gone;
        // one added after the listing makes it fail.
        return unlink(entry, AT_REMOVEDIR);
    }
    FileTreeWalker::Step visitItem(const FileTreeWalker::Entry& entry) override { return unlink(entry, 0); }

private:
    static FileTreeWalker::Step unlink(const FileTreeWalker::Entry& entry, int flags) {
        if (::unlinkat(entry.parentFd, entry.name, flags) != 0)
            return TreeFailure::fromErrno(errno);
        return std::nullopt;
    }

    bool makeWritable_;
};

} // namespace

// Stops at the first failure; entries removed before it stay removed.
std::optional<TreeFailure> removeTree(int parentFd, const std::string& name, bool makeWritable) {
    FileTreeWalker walker;
    walker.stayOnDevice = true;
    Remover remover(makeWritable);
    return walker.walk(parentFd, name, remover);
}

} // namespace qv

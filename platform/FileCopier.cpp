#include "platform/FileCopier.h"

#include "platform/ErrorText.h"
#include "platform/ItemTransfer.h"
#include "platform/UniqueFd.h"
#include "platform/WriteAll.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace qv {

namespace {

using Step = FileTreeWalker::Step;
using Entry = FileTreeWalker::Entry;

Step failure(int error) {
    return TreeFailure::fromErrno(error);
}

// File systems without owners or modes (FAT, some network shares) refuse to set them; the
// copy is still a copy. Every other error is one.
bool isUnsupportedMetadata(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP;
}

// copy_file_range lets the kernel (or the file system: a clone, a server-side copy) move the
// data without a round trip through us. Where it can't, read and write take over from where
// it stopped; it may also stop early on file systems that report no data, so the end is
// always confirmed by read().
int copyData(int in, int out) {
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        if (kernelCopy) {
            ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
            if (n > 0)
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                errno != ENOTSUP && errno != EBADF && errno != ETXTBSY && errno != EPERM)
                return errno;
            kernelCopy = false;
            buffer.resize(size_t(1) << 20);
        }
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        if (int error = writeAll(out, buffer.data(), size_t(n)))
            return error;
    }
}

// The mode to give a copy: a set-user-ID or set-group-ID bit only where the copy kept that
// owner, else a copy would run with rights its owner never gave.
mode_t modeFor(const struct stat& original, const struct stat& copy) {
    mode_t mode = original.st_mode & 07777;
    if (copy.st_uid != original.st_uid)
        mode &= ~mode_t(S_ISUID);
    if (copy.st_gid != original.st_gid)
        mode &= ~mode_t(S_ISGID);
    return mode;
}

// Owner, mode and times of an open copy, in that order: a change of owner clears the
// set-ID bits, and the times go last because the other two don't touch them.
Step keepMetadata(int fd, const struct stat& original) {
    if (::fchown(fd, original.st_uid, original.st_gid) != 0 && !isUnsupportedMetadata(errno))
        return failure(errno);
    struct stat copy {};
    if (::fstat(fd, &copy) != 0)
        return failure(errno);
    if (::fchmod(fd, modeFor(original, copy)) != 0 && !isUnsupportedMetadata(errno))
        return failure(errno);
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    if (::futimens(fd, times) != 0 && !isUnsupportedMetadata(errno))
        return failure(errno);
    return std::nullopt;
}

// The same for an entry that is not opened: links, pipes, devices, sockets.
Step keepMetadataOf(int folderFd, const char* name, const struct stat& original) {
    if (::fchownat(folderFd, name, original.st_uid, original.st_gid, AT_SYMLINK_NOFOLLOW) != 0 &&
        !isUnsupportedMetadata(errno))
        return failure(errno);
    if (!S_ISLNK(original.st_mode)) {
        struct stat copy {};
        if (::fstatat(folderFd, name, &copy, AT_SYMLINK_NOFOLLOW) != 0)
            return failure(errno);
        // The entry was made a moment ago in a folder of ours, and it is not a link.
        if (::fchmodat(folderFd, name, modeFor(original, copy), 0) != 0 && !isUnsupportedMetadata(errno))
            return failure(errno);
    }
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    if (::utimensat(folderFd, name, times, AT_SYMLINK_NOFOLLOW) != 0 && !isUnsupportedMetadata(errno))
        return failure(errno);
    return std::nullopt;
}

class CopyVisitor final : public FileTreeWalker::Visitor {
public:
    CopyVisitor(const FileCopier::Options& options, int destinationFolderFd,
                const std::string& destinationName)
        : options_(options), destinationFolderFd_(destinationFolderFd), destinationName_(destinationName) {}

    bool madeTheCopy() const { return madeRoot_; }

    Step enterFolder(const Entry& entry) override {
        if (options_.requireRemovableSource && ::faccessat(entry.folderFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
            return TreeFailure::because("Its content can't be removed from its place: " + errorText(errno));
        const char* name = targetName(entry);
        // Ours alone until it is filled; its own mode comes last, so a read-only folder
        // can be filled too.
        if (::mkdirat(targetFolder(), name, S_IRWXU) != 0)
            return failure(errno);
        noteMade(entry);
        UniqueFd made(::openat(targetFolder(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!made)
            return failure(errno);
        folders_.push_back(std::move(made));
        return std::nullopt;
    }

    Step leaveFolder(const Entry& entry) override {
        UniqueFd made = std::move(folders_.back());
        folders_.pop_back();
        if (auto failed = keepMetadata(made.get(), entry.status))
            return failed;
        if (int error = made.close())
            return failure(error);
        return std::nullopt;
    }

    Step visitItem(const Entry& entry) override {
        const mode_t type = entry.status.st_mode & S_IFMT;
        if (type == S_IFREG)
            return copyFile(entry);
        const char* name = targetName(entry);
        int made = -1;
        if (type == S_IFLNK) {
            std::string target;
            if (int error = readLink(entry, target))
                return failure(error);
            made = ::symlinkat(target.c_str(), targetFolder(), name);
        } else if (type == S_IFIFO) {
            made = ::mkfifoat(targetFolder(), name, entry.status.st_mode & 07777);
        } else {
            made = ::mknodat(targetFolder(), name, entry.status.st_mode & (S_IFMT | 07777),
                             entry.status.st_rdev);
        }
        if (made != 0)
            return failure(errno);
        noteMade(entry);
        return keepMetadataOf(targetFolder(), name, entry.status);
    }

private:
    const char* targetName(const Entry& entry) const {
        return entry.depth == 0 ? destinationName_.c_str() : entry.name;
    }
    int targetFolder() const { return folders_.empty() ? destinationFolderFd_ : folders_.back().get(); }
    void noteMade(const Entry& entry) {
        if (entry.depth == 0)
            madeRoot_ = true;
    }

    static int readLink(const Entry& entry, std::string& target) {
        // A link's size is the length of its target, but it may change meanwhile; grow until
        // the whole target fits.
        size_t size = size_t(entry.status.st_size) + 1;
        for (;;) {
            target.resize(size);
            ssize_t n = ::readlinkat(entry.parentFd, entry.name, target.data(), target.size());
            if (n < 0)
                return errno;
            if (size_t(n) < target.size()) {
                target.resize(size_t(n));
                return 0;
            }
            size *= 2;
        }
    }

    Step copyFile(const Entry& entry) {
        // O_NONBLOCK: should the entry have become a pipe since it was listed, the open must
        // not wait for a writer; fstat then tells that it is no longer the file listed.
        UniqueFd in(
            ::openat(entry.parentFd, entry.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!in)
            return failure(errno);
        struct stat status {};
        if (::fstat(in.get(), &status) != 0)
            return failure(errno);
        if (!S_ISREG(status.st_mode) || status.st_dev != entry.status.st_dev ||
            status.st_ino != entry.status.st_ino)
            return TreeFailure::because("It changed while it was being copied");
        const char* name = targetName(entry);
        UniqueFd out(::openat(targetFolder(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              S_IRUSR | S_IWUSR));
        if (!out)
            return failure(errno);
        noteMade(entry);
        if (int error = copyData(in.get(), out.get()))
            return failure(error);
        if (auto failed = keepMetadata(out.get(), status))
            return failed;
        if (int error = out.close())
            return failure(error);
        return std::nullopt;
    }

    const FileCopier::Options& options_;
    int destinationFolderFd_;
    const std::string& destinationName_;
    std::vector<UniqueFd> folders_; // the copy's folders open on the way down
    bool madeRoot_ = false;
};

} // namespace

std::optional<TreeFailure> FileCopier::copy(int sourceFolderFd, const std::string& name,
                                            int destinationFolderFd,
                                            const std::string& destinationName) const {
    FileTreeWalker walker;
    walker.stayOnDevice = options_.stayOnDevice;
    bool madeCopy = false;
    std::optional<TreeFailure> failed;
    {
        CopyVisitor visitor(options_, destinationFolderFd, destinationName);
        failed = walker.walk(sourceFolderFd, name, visitor);
        madeCopy = visitor.madeTheCopy();
    }
    // Only what this copy made goes: a name that was taken already failed before anything
    // was made, and what stood there is left alone.
    if (failed && madeCopy)
        removeTree(destinationFolderFd, destinationName, true);
    return failed;
}

FileOperationResult FileCopier::copyItem(const std::string& path, const std::string& destination) const {
    constexpr std::string_view kAttempt = "Couldn't copy it";
    auto opened = ItemTransfer::open(path, destination);
    if (auto* failed = std::get_if<TreeFailure>(&opened))
        return FileOperationResult::failure(failureSentence(kAttempt, failed->text()));
    auto& transfer = std::get<ItemTransfer>(opened);
    if (auto failed = copy(transfer.sourceFolder.get(), transfer.source.name,
                           transfer.destinationFolder.get(), transfer.destination.name))
        return FileOperationResult::failure(failureSentence(kAttempt, failed->text()));
    return FileOperationResult::success();
}

} // namespace qv

/*
 * Walks an item before a move or copy and stops at the first entry that rules the operation out,
 * changing nothing on disk. run() reads the holding folder's status, then hands the walker a
 * Visitor whose refusals come back as the walk's result. The visitor counts into the survey and
 * reads its purpose, control and destination chain. The last two are held by reference, so they
 * must outlive the survey.
 */
#include "platform/ItemSurvey.h"

#include "platform/ErrorText.h"
#include "platform/ItemTransfer.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qv {

namespace {

using Step = FileTreeWalker::Step;
using Entry = FileTreeWalker::Entry;

// Whether this process may take entries of others out of a sticky folder (like /tmp).
bool mayOverrideOwners() {
    // Version 3 spreads the capability bits over two 32-bit words, hence the array of two; pid 0
    // means the calling thread. CAP_FOWNER is 3, so the test below reads bit 3 of word 0.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return ::geteuid() == 0;
    return data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32));
}

} // namespace

std::optional<std::string_view> ItemSurvey::lockOf(int folderFd, const char* name, mode_t type) {
    constexpr std::string_view kImmutable = "immutable";
    constexpr std::string_view kAppendOnly = "append-only";
    // With an empty name, AT_EMPTY_PATH makes statx describe folderFd itself.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
    struct statx status {};
    // The mask tells which attributes the file system reports at all. Without a mask bit, a clear
    // attribute says nothing, and the inode's flags are asked for below.
    if (::statx(folderFd, name, flags, 0, &status) == 0 &&
        (status.stx_attributes_mask & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND))) {
        if (status.stx_attributes & STATX_ATTR_IMMUTABLE)
            return kImmutable;
        if (status.stx_attributes & STATX_ATTR_APPEND)
            return kAppendOnly;
        return std::nullopt;
    }
    if (!S_ISREG(type) && !S_ISDIR(type))
        return std::nullopt;
    // The ioctl needs a real open, which an O_PATH descriptor isn't. openat takes no empty path,
    // so "." stands for the folder itself. O_NONBLOCK keeps the open from waiting should a pipe
    // have taken the file's place since its type was read.
    UniqueFd fd(::openat(folderFd, name[0] == '\0' ? "." : name,
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    int inodeFlags = 0;
    // An entry that can't be opened, or whose file system knows no such flags, counts as not
    // locked.
    if (!fd || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &inodeFlags) != 0)
        return std::nullopt;
    if (inodeFlags & FS_IMMUTABLE_FL)
        return kImmutable;
    if (inodeFlags & FS_APPEND_FL)
        return kAppendOnly;
    return std::nullopt;
}

class ItemSurvey::Visitor final : public FileTreeWalker::Visitor {
public:
    Visitor(ItemSurvey& survey, const struct stat& holder)
        : survey_(survey), mayOverride_(survey.purpose_ == Purpose::move && mayOverrideOwners()) {
        // The holder goes in first, so that folders_.back() is the containing folder even for the
        // item itself.
        folders_.push_back(holder);
    }

    // check() has to run before the push, while folders_.back() is still the parent of the folder
    // being entered.
    Step enterFolder(const Entry& entry) override {
        if (auto refused = check(entry))
            return refused;
        const auto& chain = survey_.destinationChain_;
        if (std::find(chain.begin(), chain.end(), FileId::of(entry.status)) != chain.end())
            return TreeFailure::because(std::string(kDestinationInside));
        // Removing entries takes write and search permission on their folder. AT_EACCESS asks for
        // the effective user, the one the later removal is judged by.
        if (survey_.purpose_ == Purpose::move &&
            ::faccessat(entry.folderFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
            return TreeFailure::because("Its content can't be removed from its place: " + errorText(errno));
        folders_.push_back(entry.status);
        return std::nullopt;
    }
    Step leaveFolder(const Entry&) override {
        folders_.pop_back();
        return std::nullopt;
    }
    Step visitItem(const Entry& entry) override { return check(entry); }

private:
    // Cancellation comes first, so a cancelled entry isn't counted. A copy ends after the count,
    // since it leaves the original in place.
    Step check(const Entry& entry) {
        if (survey_.control_.isCancelled())
            return TreeFailure::cancel();
        ++survey_.entries_;
        if (survey_.purpose_ == Purpose::copy)
            return std::nullopt;
        if (auto lock = lockOf(entry.parentFd, entry.name, entry.status.st_mode & S_IFMT))
            return TreeFailure::because("It is marked " + std::string(*lock) +
                                        ", so it can't be removed from its place");
        const struct stat& folder = folders_.back();
        const uid_t user = ::geteuid();
        // In a sticky folder only the entry's owner, the folder's owner or a holder of CAP_FOWNER
        // may remove an entry. With user 1000, a file of user 1001 in a root-owned folder of mode
        // 1777 is refused.
        if ((folder.st_mode & S_ISVTX) && !mayOverride_ && folder.st_uid != user &&
            entry.status.st_uid != user)
            return TreeFailure::because("It can't be removed from its folder: " + errorText(EPERM));
        return std::nullopt;
    }

    ItemSurvey& survey_;
    const bool mayOverride_;
    std::vector<struct stat> folders_; // the folders on the way down, the item's holder first
};

ItemSurvey::ItemSurvey(Purpose purpose, const FileOperationControl& control,
                       const std::vector<FileId>& destinationChain)
    : purpose_(purpose), control_(control), destinationChain_(destinationChain) {}

std::optional<TreeFailure> ItemSurvey::run(int holderFd, const std::string& name) {
    struct stat holder {};
    if (::fstat(holderFd, &holder) != 0)
        return TreeFailure::fromErrno(errno);
    FileTreeWalker walker;
    // What a move removes afterwards stays on the item's volume; a copy takes what it meets.
    walker.stayOnDevice = purpose_ == Purpose::move;
    Visitor visitor(*this, holder);
    return walker.walk(holderFd, name, visitor);
}

} // namespace qv

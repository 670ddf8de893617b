#include "platform/FileMover.h"

#include "platform/ErrorText.h"
#include "platform/FileCopier.h"
#include "platform/ItemSurvey.h"
#include "platform/ItemTransfer.h"
#include "platform/OpenedItem.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace qv {

namespace {

constexpr std::string_view kAttempt = "Couldn't move it";
constexpr std::string_view kCancelled = "The move was cancelled; it is still in its place.";
// Up to this many entries each file and folder of a copy is flushed by itself; beyond it the
// file system once, which costs less than a flush of each of thousands of files.
constexpr uint64_t kEntriesFlushedOneByOne = 64;

FileOperationResult failed(std::string_view reason) {
    return FileOperationResult::failure(failureSentence(kAttempt, reason));
}

// What was left of the original after the removal of what was copied.
struct LeftInPlace {
    uint64_t changed = 0;   // added or changed after it was copied
    uint64_t unremoved = 0; // copied, but the removal failed

    bool isNothing() const { return changed == 0 && unremoved == 0; }
};

// Takes out of the original what the copy holds: each entry of the record, only while it is
// still that entry; a folder only once it is empty. Anything else stays where it is, and a
// failure with one entry does not stop the others: the original is to keep only what the
// copy does not have, or could not be taken away. Folders that hold something left in place
// are not counted themselves.
class OriginalRemoval {
public:
    explicit OriginalRemoval(const CopyRecord& record) : record_(record) {}

    LeftInPlace run(int holderFd, const std::string& name) {
        useTheDescriptorsAllowed();
        removeOrEnter(holderFd, name, record_.item());
        while (!stack_.empty()) {
            Folder& top = stack_.back();
            if (top.next < top.names.size()) {
                // A copy: entering a folder grows the stack and moves `top`.
                const std::string entryName = top.names[top.next++];
                if (removeOrEnter(top.fd.get(), entryName, record_.find(top.id, entryName)))
                    ++stack_.back().left;
                continue;
            }
            Folder done = std::move(stack_.back());
            stack_.pop_back();
            const int holder = stack_.empty() ? holderFd : stack_.back().fd.get();
            if (::unlinkat(holder, done.name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
                continue;
            // A folder that keeps what is left in it is told by what it keeps. One that was
            // emptied but won't go either got something new after it was listed or refuses.
            if (done.left == 0 && (errno == ENOTEMPTY || errno == EEXIST))
                ++result_.changed;
            else if (done.left == 0)
                ++result_.unremoved;
            if (!stack_.empty())
                ++stack_.back().left;
        }
        return result_;
    }

private:
    struct Folder {
        UniqueFd fd;
        FileId id;
        std::string name;
        std::vector<std::string> names;
        size_t next = 0;
        uint64_t left = 0; // entries inside that stay
    };

    // Removes the entry, or opens it to empty it first; true when it stays where it is.
    bool removeOrEnter(int holderFd, const std::string& name, const CopyRecord::Entry* copied) {
        struct stat now {};
        if (::fstatat(holderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return false; // gone already, and copied or not, not ours to count
            ++result_.unremoved;
            return true;
        }
        if (!copied || !CopyRecord::isUnchanged(*copied, now)) {
            ++result_.changed;
            return true;
        }
        if (S_ISDIR(now.st_mode)) {
            Folder folder;
            folder.fd =
                UniqueFd(::openat(holderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat opened {};
            if (!folder.fd || ::fstat(folder.fd.get(), &opened) != 0 || FileId::of(opened) != copied->id ||
                readFolderNames(folder.fd.get(), folder.names) != 0) {
                ++result_.unremoved;
                return true;
            }
            folder.id = copied->id;
            folder.name = name;
            stack_.push_back(std::move(folder));
            return false;
        }
        if (::unlinkat(holderFd, name.c_str(), 0) == 0 || errno == ENOENT)
            return false;
        ++result_.unremoved;
        return true;
    }

    const CopyRecord& record_;
    std::vector<Folder> stack_;
    LeftInPlace result_;
};

std::string countOf(uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " item" + (count == 1 ? "" : "s") + " " +
           std::string(count == 1 ? one : many);
}

// "It was copied, but 2 items changed while it was moved and were left in place."
std::string partlyDoneSentence(const LeftInPlace& left) {
    std::string sentence = "It was copied, but ";
    if (left.changed > 0)
        sentence += countOf(left.changed, "changed while it was moved and was left in place",
                            "changed while it was moved and were left in place");
    if (left.changed > 0 && left.unremoved > 0)
        sentence += ", and ";
    if (left.unremoved > 0)
        sentence +=
            countOf(left.unremoved, "could not be removed from the original and is now in both places",
                    "could not be removed from the original and are now in both places");
    return sentence + ".";
}

} // namespace

FileMover::FileMover()
    : FileMover(Hooks{[](int fromFd, const char* from, int toFd, const char* to, unsigned flags) {
                          return ::renameat2(fromFd, from, toFd, to, flags);
                      },
                      {}}) {}

FileMover::FileMover(Hooks hooks) : hooks_(std::move(hooks)) {}

namespace {

// Across file systems: survey, copy (comparing each file as it goes) and flush, then remove
// what was copied from the original. The copy goes again whenever the original is to stay.
FileOperationResult moveAcrossDevices(const ItemTransfer& transfer, const FileOperationControl& control,
                                      const FileCopier& copier, const FileMover::Hooks& hooks) {
    const int from = transfer.sourceFolder.get();
    const int to = transfer.destinationFolder.get();
    const std::string& name = transfer.source.name;
    const std::string& newName = transfer.destination.name;

    if (::faccessat(from, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return failed("It can't be removed from its folder: " + errorText(errno));
    // Its content could be copied, but the mount point would stay, and a bind mount's
    // folder, wherever it is, would be emptied.
    struct stat holder {};
    if (::fstat(from, &holder) != 0)
        return failed(errorText(errno));
    if (isWhereAVolumeIsMounted(from, name.c_str(), transfer.item, holder.st_dev))
        return failed(kVolumeMountedThere);
    if (auto lock = ItemSurvey::lockOf(from, "", S_IFDIR))
        return failed("It can't be removed from its folder, which is marked " + std::string(*lock));
    ItemSurvey survey(ItemSurvey::Purpose::move, control, transfer.destinationChain);
    if (auto refused = survey.run(from, name))
        return refused->cancelled ? FileOperationResult::cancelled(std::string(kCancelled))
                                  : failed(refused->text());

    CopyRecord record;
    const FileCopier::Job job{
        .control = control,
        .destinationChain = &transfer.destinationChain,
        .stayOnDevice = true,
        .record = &record,
        .flush = survey.entries() <= kEntriesFlushedOneByOne ? FileCopier::Flush::eachFile
                                                             : FileCopier::Flush::fileSystem,
    };
    if (auto failure = copier.copy(from, name, to, newName, job))
        return failure->cancelled ? FileOperationResult::cancelled(std::string(kCancelled))
                                  : failed(failure->text());
    // The last moment at which a cancel leaves the item wholly where it was.
    if (control.isCancelled()) {
        removeTree(to, newName, true);
        return FileOperationResult::cancelled(std::string(kCancelled));
    }

    if (hooks.beforeRemovingOriginal)
        hooks.beforeRemovingOriginal();
    const LeftInPlace left = OriginalRemoval(record).run(from, name);
    if (left.isNothing())
        return FileOperationResult::success();
    return FileOperationResult::partlyDone(partlyDoneSentence(left));
}

} // namespace

FileOperationResult FileMover::moveItem(const std::string& path, const std::string& destination,
                                        const FileOperationControl& control) const {
    if (control.isCancelled())
        return FileOperationResult::cancelled(std::string(kCancelled));
    auto opened = ItemTransfer::open(path, destination, control.scanRoot);
    if (auto* failure = std::get_if<TreeFailure>(&opened))
        return FileOperationResult::failure(failureMessage(kAttempt, *failure));
    const auto& transfer = std::get<ItemTransfer>(opened);

    if (hooks_.rename(transfer.sourceFolder.get(), transfer.source.name.c_str(),
                      transfer.destinationFolder.get(), transfer.destination.name.c_str(),
                      RENAME_NOREPLACE) == 0) {
        control.report(0, 1);
        return FileOperationResult::success();
    }
    const int error = errno;
    if (error == EXDEV)
        return moveAcrossDevices(transfer, control, copier_, hooks_);
    // The file system can't promise not to replace; a plain rename would.
    if (error == EINVAL || error == ENOSYS)
        return failed(
            "Its file system can't move it without the risk of replacing an item at the destination");
    return failed(errorText(error));
}

} // namespace qv

#include "platform/FileCopier.h"

#include "platform/ErrorText.h"
#include "platform/ItemSurvey.h"
#include "platform/ItemTransfer.h"
#include "platform/OpenedItem.h"
#include "platform/UniqueFd.h"
#include "platform/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>
#include <vector>

namespace qv {

namespace {

using Step = FileTreeWalker::Step;
using Entry = FileTreeWalker::Entry;

// How much one call moves at most: small enough to poll the cancel flag and report progress
// a few times a second on a slow disk, large enough not to cost anything on a fast one.
constexpr size_t kChunk = size_t(4) << 20;
constexpr size_t kBufferSize = size_t(1) << 20;
constexpr int64_t kBytesPerReport = int64_t(4) << 20;
constexpr int64_t kEntriesPerReport = 32;
// How often a file that changes while it is copied is copied again before the copy fails.
constexpr int kCopyAttempts = 3;

Step failure(int error) {
    return error == ECANCELED ? TreeFailure::cancel() : TreeFailure::fromErrno(error);
}

// File systems without owners or modes (FAT, some network shares) refuse to set them; the
// copy is still a copy. Every other error is one.
bool isUnsupportedMetadata(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP;
}

// Errors by which copy_file_range or sendfile say they can't do it for this pair of files
// (another file system on a kernel before 5.3 or after 5.19, a file system without support),
// as opposed to a failure of the copy itself.
bool isUnsupportedCopy(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
           error == EBADF || error == ETXTBSY || error == EPERM;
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

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool isLater(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// Many kernels (those before 6.13, and many file systems still) stamp a change with the
// clock's coarse tick, so a write in the tick of the one before leaves a file's times as they
// were. Waits until the coarse clock is past `changed`, a few milliseconds at most, so that
// any write from now on moves the times; true when it waited. A time far ahead (a clock set
// back) is not waited for.
bool waitForALaterTick(const struct timespec& changed) {
    constexpr int kMaxWaits = 50;
    for (int waits = 0;; ++waits) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (isLater(now, changed) || changed.tv_sec > now.tv_sec + 1 || waits == kMaxWaits)
            return waits > 0;
        const struct timespec pause = {0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
}

// Whether a file read for a copy stayed as it was meanwhile: a write moves its times.
bool stayedTheSame(const struct stat& before, const struct stat& after) {
    return before.st_size == after.st_size && sameTime(before.st_mtim, after.st_mtim) &&
           sameTime(before.st_ctim, after.st_ctim);
}

// Writes the blocks of `data` that hold anything but zeros at `offset` of `fd`, and leaves
// holes in place of the others. Returns 0 or an errno.
int writeDataAt(int fd, const char* data, size_t size, off_t offset) {
    constexpr size_t kBlock = 4096;
    auto isZeros = [](const char* at, size_t length) {
        return length == 0 || (at[0] == 0 && std::memcmp(at, at + 1, length - 1) == 0);
    };
    for (size_t at = 0; at < size;) {
        while (at < size && isZeros(data + at, std::min(kBlock, size - at)))
            at += std::min(kBlock, size - at);
        const size_t start = at;
        while (at < size && !isZeros(data + at, std::min(kBlock, size - at)))
            at += std::min(kBlock, size - at);
        if (at > start)
            if (int error = writeAllAt(fd, data + start, at - start, offset + off_t(start)))
                return error;
    }
    return 0;
}

// Copies one file's data, as the kernel can best: copy_file_range first (within one file
// system a clone or a server-side copy, without a round trip through us), sendfile across
// file systems (one copy of the data in the kernel instead of two through a buffer), and
// read and write where neither works. Only the file's data is copied: its holes stay holes.
class DataCopier {
public:
    DataCopier(const FileCopier::Calls& calls, OperationProgress& progress, bool startWriteback)
        : calls_(calls), progress_(progress), startWriteback_(startWriteback) {}

    // Begins the copies of another file.
    void startFile() { counted_ = 0; }

    // Copies the data of `in` (as `status` describes it) into the empty `out`. Returns 0 or
    // an errno; ECANCELED when asked to stop.
    int copy(int in, int out, const struct stat& status) {
        way_ = Way::rangeCopy;
        skipZeros_ = false;
        outPosition_ = -1; // not known: a copy made again starts where the last one ended
        const off_t size = status.st_size;
        off_t end = 0;
        // A file with all its blocks has no holes, and the search for them can be spared.
        const bool mayHaveHoles = off_t(status.st_blocks) * 512 < size;
        for (off_t offset = 0; offset < size;) {
            off_t data = offset;
            off_t hole = size;
            if (mayHaveHoles) {
                data = calls_.seek(in, offset, SEEK_DATA);
                if (data < 0 && errno == ENXIO)
                    break; // only a hole is left
                if (data < 0) {
                    data = offset; // no search on this file system: all of it is data
                } else {
                    hole = calls_.seek(in, data, SEEK_HOLE);
                    if (hole < 0 || hole > size)
                        hole = size;
                }
                // Fewer blocks than its size, yet all of it data: the file system can't tell
                // where the holes are (a FUSE one without lseek of its own). The blocks of
                // zeros are found as it is read, and left out of the copy.
                if (offset == 0 && data == 0 && hole == size) {
                    way_ = Way::readWrite;
                    skipZeros_ = true;
                }
            }
            bool atEnd = false;
            if (int error = copySpan(in, out, data, hole, end, atEnd))
                return error;
            if (atEnd)
                return finish(out, end); // it got shorter meanwhile
            offset = hole;
        }
        // A file that tells no size (those of /proc and /sys) is read to its end. Any other
        // that grew meanwhile has changed, and is copied again as a whole: chasing its end
        // would never finish while something keeps writing to it.
        if (size == 0) {
            bool atEnd = false;
            if (int error = copySpan(in, out, 0, -1, end, atEnd))
                return error;
        }
        return finish(out, std::max(end, size));
    }

private:
    enum class Way { rangeCopy, sendFile, readWrite };

    static int finish(int out, off_t size) {
        // A hole at the end has no data to write; the size makes it.
        struct stat made {};
        if (::fstat(out, &made) != 0)
            return errno;
        if (made.st_size != size && ::ftruncate(out, size) != 0)
            return errno;
        return 0;
    }

    // Copies [offset, end) to the same place of `out`, or up to the end of the file for an
    // `end` of -1. `reached` is where it got to; `atEnd` tells that the file ended first.
    int copySpan(int in, int out, off_t offset, off_t end, off_t& reached, bool& atEnd) {
        while (end < 0 || offset < end) {
            if (progress_.isCancelled())
                return ECANCELED;
            const size_t want = end < 0 ? kChunk : size_t(std::min<off_t>(off_t(kChunk), end - offset));
            ssize_t n = 0;
            if (way_ == Way::rangeCopy) {
                off_t inOffset = offset, outOffset = offset;
                n = calls_.rangeCopy(in, &inOffset, out, &outOffset, want);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && !isUnsupportedCopy(errno))
                    return errno;
                // Nothing copied: not supported here, or a file system that reports no data
                // (the files of /proc and /sys): read() has the last word.
                if (n <= 0) {
                    way_ = Way::sendFile;
                    continue;
                }
            } else if (way_ == Way::sendFile) {
                if (outPosition_ != offset && ::lseek(out, offset, SEEK_SET) != offset)
                    return errno;
                outPosition_ = offset;
                off_t inOffset = offset;
                n = ::sendfile(out, in, &inOffset, want);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && !isUnsupportedCopy(errno))
                    return errno;
                if (n < 0) {
                    way_ = Way::readWrite;
                    continue;
                }
                outPosition_ += n;
            } else {
                buffer_.resize(kBufferSize);
                n = ::pread(in, buffer_.data(), std::min(want, buffer_.size()), offset);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return errno;
                if (int error = skipZeros_ ? writeDataAt(out, buffer_.data(), size_t(n), offset)
                                           : writeAllAt(out, buffer_.data(), size_t(n), offset))
                    return error;
            }
            if (n == 0) {
                atEnd = true;
                break;
            }
            // Writing the copy out to its device begins now, while the next part is read,
            // so that the flush at the end has little left to wait for.
            if (startWriteback_)
                ::sync_file_range(out, offset, n, SYNC_FILE_RANGE_WRITE);
            // A part copied again after a change is not counted again.
            if (offset + n > counted_) {
                progress_.addBytes(offset + n - std::max(offset, counted_));
                counted_ = offset + n;
            }
            offset += n;
        }
        reached = offset;
        return 0;
    }

    const FileCopier::Calls& calls_;
    OperationProgress& progress_;
    bool startWriteback_;
    Way way_ = Way::rangeCopy;
    bool skipZeros_ = false;
    off_t outPosition_ = 0;
    off_t counted_ = 0; // how far into the file progress was told of
    std::vector<char> buffer_;
};

class CopyVisitor final : public FileTreeWalker::Visitor {
public:
    CopyVisitor(const FileCopier::Job& job, const FileCopier::Calls& calls, OperationProgress& progress,
                int destinationFolderFd, const std::string& destinationName)
        : job_(job), progress_(progress), data_(calls, progress, job.flush != FileCopier::Flush::none),
          destinationFolderFd_(destinationFolderFd), destinationName_(destinationName) {}

    bool madeTheCopy() const { return madeRoot_; }

    Step enterFolder(const Entry& entry) override {
        if (progress_.isCancelled())
            return TreeFailure::cancel();
        const FileId id = FileId::of(entry.status);
        if (job_.destinationChain && std::find(job_.destinationChain->begin(), job_.destinationChain->end(),
                                               id) != job_.destinationChain->end())
            return TreeFailure::because(std::string(kDestinationInside));
        const char* name = targetName(entry);
        // Ours alone until it is filled; its own mode comes last, so a read-only folder
        // can be filled too.
        if (::mkdirat(targetFolder(), name, S_IRWXU) != 0)
            return failure(errno);
        noteMade(entry);
        UniqueFd made(::openat(targetFolder(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!made)
            return failure(errno);
        record(entry, entry.status);
        folders_.push_back(std::move(made));
        sourceFolders_.push_back(id);
        return std::nullopt;
    }

    Step leaveFolder(const Entry& entry) override {
        UniqueFd made = std::move(folders_.back());
        folders_.pop_back();
        sourceFolders_.pop_back();
        if (auto failed = keepMetadata(made.get(), entry.status))
            return failed;
        if (job_.flush == FileCopier::Flush::eachFile && ::fsync(made.get()) != 0)
            return failure(errno);
        if (int error = made.close())
            return failure(error);
        progress_.addEntry();
        return std::nullopt;
    }

    Step visitItem(const Entry& entry) override {
        if (progress_.isCancelled())
            return TreeFailure::cancel();
        const mode_t type = entry.status.st_mode & S_IFMT;
        if (type == S_IFREG) {
            if (auto failed = copyFile(entry))
                return failed;
            progress_.addEntry();
            return std::nullopt;
        }
        const char* name = targetName(entry);
        bool linked = false;
        if (auto failed = linkToEarlierCopy(entry, linked))
            return failed;
        if (linked) {
            record(entry, entry.status);
            progress_.addEntry();
            return std::nullopt;
        }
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
        if (auto failed = keepMetadataOf(targetFolder(), name, entry.status))
            return failed;
        noteFirstCopy(entry, entry.status);
        record(entry, entry.status);
        progress_.addEntry();
        return std::nullopt;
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

    void record(const Entry& entry, const struct stat& status) {
        if (!job_.record)
            return;
        if (entry.depth == 0)
            job_.record->setItem(entry.name, status);
        else
            job_.record->add(sourceFolders_.back(), entry.name, status);
    }

    // An entry with more names than one: the first of its names inside the item is copied,
    // the others become names of that copy.
    void noteFirstCopy(const Entry& entry, const struct stat& status) {
        if (status.st_nlink > 1 && entry.depth > 0)
            firstCopies_.emplace(FileId::of(status), entry.relativePath);
    }

    // Makes the entry a further name of the copy of an earlier name of the same file, and
    // sets `linked`. Without an earlier name, or on a file system without hard links or with
    // too many on that file, `linked` stays false and the entry is to be copied: that costs
    // space but loses nothing.
    Step linkToEarlierCopy(const Entry& entry, bool& linked) {
        if (entry.status.st_nlink < 2 || entry.depth == 0)
            return std::nullopt;
        auto first = firstCopies_.find(FileId::of(entry.status));
        if (first == firstCopies_.end())
            return std::nullopt;
        const std::string& path = first->second;
        const size_t slash = path.rfind('/');
        const std::string firstName = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string_view firstFolder =
            slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash);
        const std::string_view ownFolder =
            std::string_view(entry.relativePath)
                .substr(0, entry.relativePath.size() -
                               std::min(entry.relativePath.size(), std::string_view(entry.name).size() + 1));
        UniqueFd opened;
        int folder = targetFolder();
        if (firstFolder != ownFolder) {
            // Down from the copy's top folder, one name at a time: the path may be longer
            // than the kernel takes at once.
            folder = folders_.front().get();
            std::string_view rest = firstFolder;
            while (!rest.empty()) {
                const size_t end = rest.find('/');
                const std::string part(rest.substr(0, end));
                rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
                UniqueFd next(::openat(folder, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!next)
                    return failure(errno);
                opened = std::move(next);
                folder = opened.get();
            }
        }
        if (::linkat(folder, firstName.c_str(), targetFolder(), entry.name, 0) == 0) {
            linked = true;
            return std::nullopt;
        }
        if (errno == EMLINK || errno == EPERM || errno == EOPNOTSUPP || errno == ENOTSUP)
            return std::nullopt;
        return failure(errno);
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
        // What a move copies must be told apart from any later write by the file's times.
        for (int attempt = 0; job_.record && attempt < kCopyAttempts && waitForALaterTick(status.st_ctim);
             ++attempt)
            if (::fstat(in.get(), &status) != 0)
                return failure(errno);
        bool linked = false;
        if (auto failed = linkToEarlierCopy(entry, linked))
            return failed;
        if (linked) {
            record(entry, status);
            return std::nullopt;
        }
        const char* name = targetName(entry);
        UniqueFd out(::openat(targetFolder(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              S_IRUSR | S_IWUSR));
        if (!out)
            return failure(errno);
        noteMade(entry);
        // Written to while it was read, the copy may hold parts of two versions, which the
        // file never was: it is copied again, from the start, as it is now. One that never
        // holds still fails the copy.
        data_.startFile();
        for (int attempt = 1;; ++attempt) {
            if (int error = data_.copy(in.get(), out.get(), status))
                return failure(error);
            struct stat after {};
            if (::fstat(in.get(), &after) != 0)
                return failure(errno);
            if (stayedTheSame(status, after))
                break;
            if (attempt == kCopyAttempts)
                return TreeFailure::because("It changed while it was being copied");
            if (::ftruncate(out.get(), 0) != 0)
                return failure(errno);
            status = after;
        }
        if (auto failed = keepMetadata(out.get(), status))
            return failed;
        if (job_.flush == FileCopier::Flush::eachFile && ::fsync(out.get()) != 0)
            return failure(errno);
        if (int error = out.close())
            return failure(error);
        noteFirstCopy(entry, status);
        record(entry, status);
        return std::nullopt;
    }

    const FileCopier::Job& job_;
    OperationProgress& progress_;
    DataCopier data_;
    int destinationFolderFd_;
    const std::string& destinationName_;
    std::vector<UniqueFd> folders_;     // the copy's folders open on the way down
    std::vector<FileId> sourceFolders_; // the original's folders on the way down
    // The first copy made of each file with more names than one, by where it is in the item.
    std::unordered_map<FileId, std::string, FileIdHash> firstCopies_;
    bool madeRoot_ = false;
};

} // namespace

void OperationProgress::addBytes(int64_t bytes) {
    bytes_ += bytes;
    if (bytes_ - reportedBytes_ >= kBytesPerReport)
        report();
}

void OperationProgress::addEntry() {
    ++entries_;
    if (entries_ - reportedEntries_ >= kEntriesPerReport || bytes_ - reportedBytes_ >= kBytesPerReport)
        report();
}

void OperationProgress::finish() {
    if (!hasReported_ || bytes_ != reportedBytes_ || entries_ != reportedEntries_)
        report();
}

void OperationProgress::report() {
    hasReported_ = true;
    reportedBytes_ = bytes_;
    reportedEntries_ = entries_;
    control_.report(bytes_, entries_);
}

CopyRecord::Entry CopyRecord::entryOf(const std::string& name, const struct stat& status) {
    return {name,           FileId::of(status), mode_t(status.st_mode & S_IFMT),
            status.st_size, status.st_mtim,     status.st_ctim,
            status.st_nlink};
}

bool CopyRecord::isUnchanged(const Entry& entry, const struct stat& now) {
    if (FileId::of(now) != entry.id || mode_t(now.st_mode & S_IFMT) != entry.type)
        return false;
    if (entry.type == S_IFDIR)
        return true;
    return now.st_size == entry.size && sameTime(now.st_mtim, entry.modified) &&
           (entry.links > 1 || sameTime(now.st_ctim, entry.changed));
}

void CopyRecord::setItem(const std::string& name, const struct stat& status) {
    item_ = entryOf(name, status);
    ++entryCount_;
}

void CopyRecord::add(const FileId& folder, const std::string& name, const struct stat& status) {
    folders_[folder].push_back(entryOf(name, status));
    ++entryCount_;
}

void CopyRecord::seal() {
    for (auto& [folder, entries] : folders_)
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

const CopyRecord::Entry* CopyRecord::find(const FileId& folder, std::string_view name) const {
    auto found = folders_.find(folder);
    if (found == folders_.end())
        return nullptr;
    const std::vector<Entry>& entries = found->second;
    auto at = std::lower_bound(entries.begin(), entries.end(), name,
                               [](const Entry& entry, std::string_view n) { return entry.name < n; });
    return at != entries.end() && at->name == name ? &*at : nullptr;
}

FileCopier::FileCopier()
    : FileCopier(Calls{[](int in, off_t* inOffset, int out, off_t* outOffset, size_t length) {
                           return ::copy_file_range(in, inOffset, out, outOffset, length, 0);
                       },
                       ::lseek}) {}

FileCopier::FileCopier(RangeCopyCall rangeCopy) : FileCopier() {
    calls_.rangeCopy = std::move(rangeCopy);
}

std::optional<TreeFailure> FileCopier::copy(int sourceFolderFd, const std::string& name,
                                            int destinationFolderFd, const std::string& destinationName,
                                            const Job& job) const {
    FileTreeWalker walker;
    walker.stayOnDevice = job.stayOnDevice;
    OperationProgress progress(job.control);
    bool madeCopy = false;
    std::optional<TreeFailure> failed;
    {
        CopyVisitor visitor(job, calls_, progress, destinationFolderFd, destinationName);
        failed = walker.walk(sourceFolderFd, name, visitor);
        madeCopy = visitor.madeTheCopy();
    }
    // The copy is made once it is on its device, not just in memory: the name of the new
    // entry in its folder too.
    if (!failed && job.flush != Flush::none) {
        UniqueFd folder(::openat(destinationFolderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder || (job.flush == Flush::fileSystem ? ::syncfs(folder.get()) : ::fsync(folder.get())) != 0)
            failed = TreeFailure::because("The copy couldn't be written to its volume: " + errorText(errno));
    }
    // Only what this copy made goes: a name that was taken already failed before anything
    // was made, and what stood there is left alone.
    if (failed && madeCopy)
        removeTree(destinationFolderFd, destinationName, true);
    if (!failed) {
        progress.finish();
        if (job.record)
            job.record->seal();
    }
    return failed;
}

FileOperationResult FileCopier::copyItem(const std::string& path, const std::string& destination,
                                         const FileOperationControl& control) const {
    constexpr std::string_view kAttempt = "Couldn't copy it";
    if (control.isCancelled())
        return FileOperationResult::cancelled("The copy was cancelled.");
    auto opened = ItemTransfer::open(path, destination, control.scanRoot);
    if (auto* failed = std::get_if<TreeFailure>(&opened))
        return FileOperationResult::failure(failureMessage(kAttempt, *failed));
    auto& transfer = std::get<ItemTransfer>(opened);
    ItemSurvey survey(ItemSurvey::Purpose::copy, control, transfer.destinationChain);
    if (auto refused = survey.run(transfer.sourceFolder.get(), transfer.source.name))
        return refused->cancelled ? FileOperationResult::cancelled("The copy was cancelled.")
                                  : FileOperationResult::failure(failureSentence(kAttempt, refused->text()));
    const Job job{.control = control, .destinationChain = &transfer.destinationChain};
    if (auto failed = copy(transfer.sourceFolder.get(), transfer.source.name,
                           transfer.destinationFolder.get(), transfer.destination.name, job))
        return failed->cancelled ? FileOperationResult::cancelled("The copy was cancelled.")
                                 : FileOperationResult::failure(failureSentence(kAttempt, failed->text()));
    return FileOperationResult::success();
}

} // namespace qv

#pragma once

#include "platform/FileOperations.h"
#include "platform/FileTreeWalker.h"
#include "platform/ItemPath.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace qv {

// Every entry of an item as it was when it was copied, by the folder that holds it: what a
// move may take away from the original afterwards, each entry only while it is still the
// entry that was copied.
class CopyRecord {
public:
    struct Entry {
        std::string name;
        FileId id;
        mode_t type = 0; // the S_IFMT bits
        off_t size = 0;
        struct timespec modified {};
        struct timespec changed {};
        nlink_t links = 0;
    };

    // Whether `now`, the entry as lstat sees it, is still the entry recorded: the same file,
    // and for all but folders (whose times move as entries are taken out) the same size and
    // times. A file with several names has its change time moved by the removal of another
    // of its names, so only its modification time counts.
    static bool isUnchanged(const Entry& entry, const struct stat& now);

    void setItem(const std::string& name, const struct stat& status);
    void add(const FileId& folder, const std::string& name, const struct stat& status);
    // Orders what was added, for find(); call once the copy is done.
    void seal();

    const Entry* item() const { return item_ ? &*item_ : nullptr; }
    const Entry* find(const FileId& folder, std::string_view name) const;
    uint64_t entryCount() const { return entryCount_; }

private:
    static Entry entryOf(const std::string& name, const struct stat& status);

    std::optional<Entry> item_;
    std::unordered_map<FileId, std::vector<Entry>, FileIdHash> folders_;
    uint64_t entryCount_ = 0;
};

// Copies an item, and a folder with everything in it, without ever replacing or merging with
// anything at the destination: files are made with O_EXCL and folders with mkdir, so an
// existing name fails the item. Links stay links, hard links between entries of the item stay
// hard links, holes stay holes, pipes and devices are made anew (never opened, since reading
// a pipe would block), modes, owners where allowed, and times to the nanosecond are kept. A
// copy that fails halfway, or is cancelled, is removed again.
class FileCopier {
public:
    // copy_file_range's and lseek's signatures; tests put failures, and file systems that
    // can't tell where a file's holes are, in their place.
    using RangeCopyCall = std::function<ssize_t(int, off_t*, int, off_t*, size_t)>;
    using SeekCall = std::function<off_t(int, off_t, int)>;
    struct Calls {
        RangeCopyCall rangeCopy;
        SeekCall seek;
    };

    enum class Flush {
        none,       // a copy is done when it is in the page cache, as with any copy tool
        eachFile,   // every file and folder of the copy goes to its device by itself
        fileSystem, // the copy's whole file system is flushed once at the end
    };

    // How one copy runs, beyond its two ends.
    struct Job {
        const FileOperationControl& control;
        // The destination folder and those above it: a folder of the item that is one of them
        // is a route back into the item and fails the copy.
        const std::vector<FileId>* destinationChain = nullptr;
        // Fail on a folder of another file system inside the item instead of copying it.
        bool stayOnDevice = false;
        // For a move: every entry copied is recorded here, and a file that changes while it
        // is copied fails the copy, for the original is to go once its copy is made.
        CopyRecord* record = nullptr;
        Flush flush = Flush::none;
    };

    FileCopier();
    explicit FileCopier(RangeCopyCall rangeCopy);
    explicit FileCopier(Calls calls) : calls_(std::move(calls)) {}

    // Copies `path` to `destination`, the full new path (a folder that exists, then the
    // new name).
    FileOperationResult copyItem(const std::string& path, const std::string& destination,
                                 const FileOperationControl& control = {}) const;

    // Copies the entry `name` of the folder `sourceFolderFd` to `destinationName` in
    // `destinationFolderFd`. On failure (or cancellation: TreeFailure::cancelled) nothing of
    // the copy is left behind.
    std::optional<TreeFailure> copy(int sourceFolderFd, const std::string& name, int destinationFolderFd,
                                    const std::string& destinationName, const Job& job) const;

private:
    Calls calls_;
};

// Counts what an operation did and tells the control: after every few entries and every few
// MiB of a large file, and once more at the end.
class OperationProgress {
public:
    explicit OperationProgress(const FileOperationControl& control) : control_(control) {}

    void addBytes(int64_t bytes);
    void addEntry();
    void finish();
    bool isCancelled() const { return control_.isCancelled(); }

private:
    void report();

    const FileOperationControl& control_;
    int64_t bytes_ = 0;
    int64_t entries_ = 0;
    int64_t reportedBytes_ = 0;
    int64_t reportedEntries_ = 0;
    bool hasReported_ = false;
};

} // namespace qv

#pragma once

#include "model/core/FileNode.h"
#include "platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qv {

// One directory entry as the bulk attribute call reports it.
struct BulkEntry {
    std::string name; // raw bytes, exactly as the file system gives them
    uint32_t objType = 0;
    int64_t logicalSize = 0;
    int64_t allocatedSize = 0;
    std::optional<Timestamp> modificationDate;
    uint32_t flags = 0;
    bool allocatedSizeEstimated = false;
    uint64_t fileID = 0;
    uint32_t linkCount = 0;
    uint32_t deviceID = 0;
    uint64_t cloneID = 0;
};

// Which object a folder is: its device (st_dev) and inode. 0 stands for not known.
struct FolderIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
};

// A folder to be read. With the descriptor of the folder it lies in, the folder is opened
// relative to it, by its name (the last component of `path`), never through a symbolic
// link, and refused unless it is the object that folder's listing gave; without one it
// is opened by its path, following links (a scan root may be a link to a folder). Readers
// of trees that exist only in memory go by the path alone, so a location passes for it.
struct FolderLocation {
    const std::string& path; // built from the scan root; may be longer than PATH_MAX
    int parentFd = -1;
    FolderIdentity expected; // what the listing of the folder above says it is

    operator const std::string&() const { return path; }
};

struct BulkListing;

// The part of a folder's listing that was not read yet: folders too large to be read in
// one go are read part by part, on several threads at once.
class ListingRest {
public:
    virtual ~ListingRest() = default;
    // Reads the next part of the folder into the entries, untouched entries and unreadable
    // count of `part` (added to what is there) and returns its place among the parts (0,
    // 1, 2…), or none once the folder is done. Several threads may call it at once; the
    // parts come out in the folder's order, but one that comes out later may be done
    // sooner. Throws BulkParserError (readFailed) when reading fails.
    virtual std::optional<size_t> readNext(BulkListing& part) = 0;
};

// What the listing of one directory gave.
struct BulkListing {
    // The open folder, which the folders inside it are opened relative to; none from
    // readers of trees in memory. A rest reads through it, so it stays open while the
    // rest is read.
    UniqueFd directory;
    // The folder's own identity and the bytes it takes itself (both 0 when not known).
    FolderIdentity identity;
    int64_t ownAllocatedSize = 0;
    // The entries, in the order the file system returned them, without those that carry
    // an error. Names beginning with "._" are kept: here they are ordinary files that take
    // space, not metadata the file system keeps beside another file.
    std::vector<BulkEntry> entries;
    // The entries that were asked to be left untouched and are there: their name and the
    // object type the listing gives (0 when it gives none), nothing else.
    std::vector<BulkEntry> untouched;
    // Entries that are there but whose attributes could not be read: content the
    // listing could not account for. Entries that were gone by then do not count.
    size_t unreadableCount = 0;
    // What is still to be read of a large folder; none once the entries are all there.
    std::unique_ptr<ListingRest> rest;
};

struct BulkParserError : std::exception {
    enum class Kind { openFailed, readFailed };
    Kind kind;
    int code; // the errno the failing call left
    BulkParserError(Kind k, int c) : kind(k), code(c) {}
    const char* what() const noexcept override {
        return kind == Kind::openFailed ? "open failed" : "read failed";
    }
};

// Process-wide pool of 256 KiB read buffers, at most 32 kept between reads.
class BulkBufferPool {
public:
    static constexpr size_t kBufferSize = 262144;
    static constexpr size_t kMaxFree = 32;
    using Buffer = std::unique_ptr<std::byte[]>;

    BulkBufferPool();

    static BulkBufferPool& shared();
    // The most recently handed back buffer, or a new one.
    Buffer acquire();
    // Keeps the buffer for reuse unless kMaxFree are kept already.
    void release(Buffer buffer);
    size_t freeCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<Buffer> free_;
};

namespace BulkDirectoryReader {

// Whether a folder that could not be opened with this errno is gone since it was listed:
// removed (ENOENT), or no longer the folder that was listed (ENOTDIR, ELOOP: a file or a
// link took its name; ESTALE: another object did, see openFolder).
bool isGoneSinceListed(int code);

// Opens the folder at `location` (see FolderLocation) for reading and gives its stat.
// Throws BulkParserError (openFailed) with the errno of the failing call; ESTALE when
// what was opened is not the object expected.
UniqueFd openFolder(const FolderLocation& location, struct stat* stat = nullptr);

// Opens the folder at `location` and lists it in the order the file system returns it,
// without entries that carry an error. Estimated
// allocated sizes come back rounded to the file system's allocation unit. Entries
// named in `untouched` are never looked at (see BulkListing). A folder larger than a
// couple of read buffers comes back with its first entries and the rest to be read.
// Throws BulkParserError. Safe to call from many threads at once.
BulkListing openListing(const FolderLocation& location, std::span<const std::string> untouched = {});

// The whole listing of the folder at `path` (opened by its path), rest included.
BulkListing readListing(const std::string& path, std::span<const std::string> untouched = {});

// The entries of readListing.
std::vector<BulkEntry> readEntries(const std::string& path);

// Decodes one record. `record` points just past the record's length word and
// `length` is the number of bytes of the record after that word; nothing outside
// that range is read. None for an entry that carries an error or is malformed.
std::optional<BulkEntry> decodeEntry(const std::byte* record, size_t length);

// Walks `count` records from the start of `buffer`, of which `size` bytes may be
// read, and appends the kept entries to `entries` (not those that carry an error).
// Entries whose error is anything but "no such entry"
// are counted in `unreadableCount` when it is given. A malformed record (a length
// that does not move on or runs past `size`, fields cut short, a name outside its
// record) throws readFailed with EIO: the rest of the directory cannot be found
// behind it, and a silently shortened listing would pass for a complete one.
void decodeBatch(const std::byte* buffer, size_t size, int count, std::vector<BulkEntry>& entries,
                 size_t* unreadableCount = nullptr);

// Rounds every estimated allocated size of at least 1 byte up to a whole number of
// blocks of `blockSize` bytes (saturating). A block size of 0 changes nothing; other
// entries are never touched.
void roundEstimates(std::vector<BulkEntry>& entries, uint64_t blockSize);

} // namespace BulkDirectoryReader

} // namespace qv

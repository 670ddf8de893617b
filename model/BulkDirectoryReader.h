#pragma once

#include "model/FileNode.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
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

// What the listing of one directory gave.
struct BulkListing {
    // The entries, in the order the file system returned them, without those that carry
    // an error or whose name begins with "._".
    std::vector<BulkEntry> entries;
    // The entries that were asked to be left untouched and are there: their name and the
    // object type the listing gives (0 when it gives none), nothing else.
    std::vector<BulkEntry> untouched;
    // Entries that are there but whose attributes could not be read: content the
    // listing could not account for. Entries that were gone by then do not count.
    size_t unreadableCount = 0;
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

// Lists one directory in a single pass, in the order the file system returns it,
// without entries that carry an error or whose name begins with "._". Estimated
// allocated sizes come back rounded to the file system's allocation unit. Entries
// named in `untouched` are never looked at (see BulkListing). Throws BulkParserError.
// Safe to call from many threads at once.
BulkListing readListing(const std::string& path, std::span<const std::string> untouched = {});

// The entries of readListing.
std::vector<BulkEntry> readEntries(const std::string& path);

// Decodes one record. `record` points just past the record's length word and
// `length` is the number of bytes of the record after that word; nothing outside
// that range is read. None for an entry that carries an error or is malformed.
std::optional<BulkEntry> decodeEntry(const std::byte* record, size_t length);

// Walks `count` records from the start of `buffer`, of which `size` bytes may be
// read, and appends the kept entries to `entries` (not those that carry an error or
// whose name begins with "._"). Entries whose error is anything but "no such entry"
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

#pragma once

#include "model/FileNode.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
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

    static BulkBufferPool& shared();
    Buffer acquire();
    void release(Buffer buffer);
    size_t freeCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<Buffer> free_;
};

namespace BulkDirectoryReader {

// Lists one directory in a single pass, in the order the file system returns it,
// without entries that carry an error or whose name begins with "._". Throws
// BulkParserError. Safe to call from many threads at once.
std::vector<BulkEntry> readEntries(const std::string& path);

// Decodes one record. `record` points just past the record's length word and
// `length` is the number of bytes of the record after that word; nothing outside
// that range is read. None for an entry that carries an error or is malformed.
std::optional<BulkEntry> decodeEntry(const std::byte* record, size_t length);

} // namespace BulkDirectoryReader

} // namespace qv

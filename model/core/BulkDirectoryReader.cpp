#include "model/core/BulkDirectoryReader.h"

#include "platform/BulkAttributeCall.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qv {

namespace pf = platform;

BulkBufferPool::BulkBufferPool() {
    // Handing a buffer back then never allocates, so it cannot fail.
    free_.reserve(kMaxFree);
}

BulkBufferPool& BulkBufferPool::shared() {
    // Never destroyed: a scan may still be reading while the process exits.
    static BulkBufferPool* pool = new BulkBufferPool;
    return *pool;
}

BulkBufferPool::Buffer BulkBufferPool::acquire() {
    {
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            Buffer buffer = std::move(free_.back());
            free_.pop_back();
            return buffer;
        }
    }
    // Left uninitialised: a small directory touches only the first pages, so an
    // idle buffer costs address space, not memory.
    return std::make_unique_for_overwrite<std::byte[]>(kBufferSize);
}

void BulkBufferPool::release(Buffer buffer) {
    if (!buffer)
        return;
    std::unique_lock lock(mutex_);
    if (free_.size() < kMaxFree)
        free_.push_back(std::move(buffer));
    lock.unlock();
    // A buffer beyond the limit is freed here, outside the lock.
}

size_t BulkBufferPool::freeCount() const {
    std::lock_guard lock(mutex_);
    return free_.size();
}

namespace BulkDirectoryReader {

namespace {

constexpr pf::AttrList kRequest = {
    .bitmapCount = pf::kAttrBitMapCount,
    .reserved = 0,
    .commonAttr = pf::ATTR_CMN_NAME | pf::ATTR_CMN_OBJTYPE | pf::ATTR_CMN_MODTIME | pf::ATTR_CMN_FLAGS |
                  pf::ATTR_CMN_FILEID | pf::ATTR_CMN_ERROR | pf::ATTR_CMN_RETURNED_ATTRS,
    .volAttr = 0,
    .dirAttr = 0,
    .fileAttr = pf::ATTR_FILE_LINKCOUNT | pf::ATTR_FILE_ALLOCSIZE | pf::ATTR_FILE_DATALENGTH,
    .forkAttr = pf::ATTR_CMNEXT_REALDEVID | pf::ATTR_CMNEXT_CLONEID,
};
static_assert(kRequest.commonAttr == 0xA2040409u && kRequest.fileAttr == 0x205u &&
              kRequest.forkAttr == 0x140u);
constexpr uint64_t kOptions = pf::FSOPT_ATTR_CMN_EXTENDED;

enum class Decoded { entry, carriesError, malformed };

// Reads fields one after another and refuses to step past the end of the record.
struct Cursor {
    const std::byte* p;
    const std::byte* end;

    bool read32(uint32_t& v) {
        if (end - p < 4)
            return false;
        std::memcpy(&v, p, 4);
        p += 4;
        return true;
    }
    bool read64(uint64_t& v) {
        if (end - p < 8)
            return false;
        std::memcpy(&v, p, 8);
        p += 8;
        return true;
    }
};

// `error` receives the error number of an entry that carries one.
Decoded decode(const std::byte* record, size_t length, BulkEntry& e, uint32_t& error) {
    Cursor c{record, record + length};
    uint32_t returned[5];
    for (uint32_t& group : returned)
        if (!c.read32(group))
            return Decoded::malformed;
    const uint32_t common = returned[0];
    const uint32_t file = returned[3];
    const uint32_t extended = returned[4];
    uint32_t u32 = 0;
    uint64_t u64 = 0;

    if (common & pf::ATTR_CMN_ERROR) {
        if (!c.read32(u32))
            return Decoded::malformed;
        if (u32 != 0) {
            error = u32;
            return Decoded::carriesError;
        }
    }
    if (common & pf::ATTR_CMN_NAME) {
        const std::byte* ref = c.p;
        uint32_t offset = 0;
        uint32_t nameLength = 0;
        if (!c.read32(offset) || !c.read32(nameLength))
            return Decoded::malformed;
        const int64_t start = int64_t(ref - record) + int64_t(int32_t(offset));
        if (start < 0 || uint64_t(start) > length || nameLength > length - uint64_t(start))
            return Decoded::malformed;
        if (nameLength > 0) {
            const char* bytes = reinterpret_cast<const char*>(record + start);
            const void* nul = std::memchr(bytes, 0, nameLength);
            if (!nul)
                return Decoded::malformed;
            // Raw bytes, never re-encoded: the name must still lead to the file.
            e.name.assign(bytes, static_cast<const char*>(nul));
        }
    }
    if (common & pf::ATTR_CMN_OBJTYPE) {
        if (!c.read32(e.objType))
            return Decoded::malformed;
    }
    if (common & pf::ATTR_CMN_MODTIME) {
        uint64_t seconds = 0;
        uint64_t nanoseconds = 0;
        if (!c.read64(seconds) || !c.read64(nanoseconds))
            return Decoded::malformed;
        e.modificationDate = Timestamp(int64_t(seconds)) + Timestamp(int64_t(nanoseconds)) / 1e9;
    }
    if (common & pf::ATTR_CMN_FLAGS) {
        if (!c.read32(e.flags))
            return Decoded::malformed;
    }
    if (common & pf::ATTR_CMN_FILEID) {
        if (!c.read64(e.fileID))
            return Decoded::malformed;
    }
    if (file & pf::ATTR_FILE_LINKCOUNT) {
        if (!c.read32(e.linkCount))
            return Decoded::malformed;
    }
    if (file & pf::ATTR_FILE_ALLOCSIZE) {
        if (!c.read64(u64))
            return Decoded::malformed;
        e.allocatedSize = int64_t(u64);
    }
    if (file & pf::ATTR_FILE_DATALENGTH) {
        if (!c.read64(u64))
            return Decoded::malformed;
        e.logicalSize = int64_t(u64);
    }
    if (extended & pf::ATTR_CMNEXT_REALDEVID) {
        if (!c.read32(e.deviceID))
            return Decoded::malformed;
    }
    if (extended & pf::ATTR_CMNEXT_CLONEID) {
        if (!c.read64(e.cloneID))
            return Decoded::malformed;
    }

    if (!(file & pf::ATTR_FILE_ALLOCSIZE) && e.objType == pf::kObjTypeRegular) {
        e.allocatedSizeEstimated = true;
        e.allocatedSize = e.logicalSize;
    }
    return Decoded::entry;
}

[[noreturn]] void throwMalformed() {
    throw BulkParserError(BulkParserError::Kind::readFailed, EIO);
}

// A thread keeps the buffer it read with last, so a scan thread does not queue for the
// shared pool at every folder; the buffer goes to the pool when the thread ends.
struct ThreadBuffer {
    BulkBufferPool::Buffer buffer;
    ~ThreadBuffer() { BulkBufferPool::shared().release(std::move(buffer)); }
};
thread_local ThreadBuffer tBuffer;

class BufferLease {
public:
    BufferLease()
        : buffer_(tBuffer.buffer ? std::move(tBuffer.buffer) : BulkBufferPool::shared().acquire()) {}
    ~BufferLease() {
        if (!tBuffer.buffer)
            tBuffer.buffer = std::move(buffer_);
        else
            BulkBufferPool::shared().release(std::move(buffer_));
    }
    BufferLease(const BufferLease&) = delete;
    BufferLease& operator=(const BufferLease&) = delete;
    std::byte* get() const { return buffer_.get(); }

private:
    BulkBufferPool::Buffer buffer_;
};

} // namespace

std::optional<BulkEntry> decodeEntry(const std::byte* record, size_t length) {
    BulkEntry e;
    uint32_t error = 0;
    if (decode(record, length, e, error) != Decoded::entry)
        return std::nullopt;
    return e;
}

void decodeBatch(const std::byte* buffer, size_t size, int count, std::vector<BulkEntry>& entries,
                 size_t* unreadableCount) {
    const std::byte* p = buffer;
    size_t left = size;
    for (int i = 0; i < count; ++i) {
        uint32_t recordLength = 0;
        if (left < 4)
            throwMalformed();
        std::memcpy(&recordLength, p, 4);
        // A length that does not cover its own word would never move on.
        if (recordLength < 4 || recordLength > left)
            throwMalformed();
        // Decoded in its place in the list, and taken back when it is not kept: moving
        // every entry in afterwards was a measurable part of a scan.
        BulkEntry& e = entries.emplace_back();
        uint32_t error = 0;
        switch (decode(p + 4, recordLength - 4, e, error)) {
        case Decoded::malformed:
            entries.pop_back();
            throwMalformed();
        case Decoded::carriesError:
            entries.pop_back();
            // An entry removed between the listing and the look at it leaves nothing out.
            if (unreadableCount && error != ENOENT)
                ++*unreadableCount;
            break;
        case Decoded::entry:
            break;
        }
        p += recordLength;
        left -= recordLength;
    }
}

void roundEstimates(std::vector<BulkEntry>& entries, uint64_t blockSize) {
    if (blockSize == 0)
        return;
    constexpr uint64_t kMax = uint64_t(std::numeric_limits<int64_t>::max());
    for (BulkEntry& e : entries) {
        if (!e.allocatedSizeEstimated || e.allocatedSize < 1)
            continue;
        const uint64_t blocks = (uint64_t(e.allocatedSize) - 1) / blockSize + 1;
        e.allocatedSize = blocks > kMax / blockSize ? int64_t(kMax) : int64_t(blocks * blockSize);
    }
}

std::vector<BulkEntry> readEntries(const std::string& path) {
    return readListing(path).entries;
}

bool isGoneSinceListed(int code) {
    return code == ENOENT || code == ENOTDIR || code == ELOOP || code == ESTALE;
}

UniqueFd openFolder(const FolderLocation& at, struct stat* stat) {
    const std::string& path = at.path;
    // A path cut short at an embedded NUL would name another directory.
    if (path.find('\0') != std::string::npos)
        throw BulkParserError(BulkParserError::Kind::openFailed, EINVAL);
    UniqueFd fd;
    if (at.parentFd >= 0) {
        // By its name in the folder above: the kernel walks one component, not the whole
        // path again, paths longer than PATH_MAX still open, and a folder that was
        // replaced by a link to somewhere else since the listing is not followed.
        const size_t slash = path.rfind('/');
        const char* name = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        if (*name == '\0')
            throw BulkParserError(BulkParserError::Kind::openFailed, EINVAL);
        fd = UniqueFd(::openat(at.parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    } else {
        fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!fd)
        throw BulkParserError(BulkParserError::Kind::openFailed, errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        throw BulkParserError(BulkParserError::Kind::openFailed, errno);
    // Another folder moved in under the same name is not the one that was listed.
    if ((at.expected.inode != 0 && uint64_t(st.st_ino) != at.expected.inode) ||
        (at.expected.device != 0 && uint64_t(st.st_dev) != at.expected.device))
        throw BulkParserError(BulkParserError::Kind::openFailed, ESTALE);
    if (stat)
        *stat = st;
    return fd;
}

namespace {

// Moves the entries named in `untouched` from the entries to the untouched list.
void setApartUntouched(BulkListing& listing, std::span<const std::string> untouched) {
    if (untouched.empty())
        return;
    // Their records hold no more than a name and a type; they must not pass for entries
    // that were looked at.
    std::vector<BulkEntry>& entries = listing.entries;
    auto isUntouched = [&](const BulkEntry& e) {
        return std::find(untouched.begin(), untouched.end(), e.name) != untouched.end();
    };
    auto moved = std::stable_partition(entries.begin(), entries.end(),
                                       [&](const BulkEntry& e) { return !isUntouched(e); });
    for (auto it = moved; it != entries.end(); ++it)
        listing.untouched.push_back({.name = std::move(it->name), .objType = it->objType});
    entries.erase(moved, entries.end());
}

void roundEstimatesOf(std::vector<BulkEntry>& entries, int fd) {
    bool anyEstimated = false;
    for (const BulkEntry& e : entries)
        anyEstimated = anyEstimated || e.allocatedSizeEstimated;
    if (anyEstimated) {
        // f_frsize is the allocation unit; Linux's f_bsize is only the preferred I/O size.
        struct statvfs fs;
        if (::fstatvfs(fd, &fs) == 0)
            roundEstimates(entries, fs.f_frsize);
    }
}

// Reads a part of a large folder's listing under a lock, then looks at its entries
// outside it, so the parts can be looked at on several threads at once.
class DirectoryRest final : public ListingRest {
public:
    DirectoryRest(int fd, std::span<const std::string> untouched)
        : fd_(fd), untouched_(untouched.begin(), untouched.end()) {}

    std::optional<size_t> readNext(BulkListing& part) override {
        // About two thousand entries of ordinary names: enough to be worth a thread's
        // while, few enough that a part's entries stay small.
        alignas(8) char raw[kPartBytes];
        long got = 0;
        size_t place = 0;
        {
            std::lock_guard lock(mutex_);
            if (done_)
                return std::nullopt;
            got = pf::readDirectoryEntries(fd_, raw, sizeof raw);
            if (got <= 0) {
                done_ = true;
                if (got < 0)
                    throw BulkParserError(BulkParserError::Kind::readFailed, errno);
                return std::nullopt;
            }
            place = next_++;
        }
        // Looked at through a descriptor of its own: every look at an entry takes a
        // reference on the open folder it is relative to, and threads that all take it on
        // one would queue for it.
        const UniqueFd own(::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const int fd = own ? own.get() : fd_;
        const BufferLease buffer;
        size_t offset = 0;
        for (;;) {
            const int n = pf::getAttrListOfEntries(fd, kRequest, raw, size_t(got), &offset, buffer.get(),
                                                   BulkBufferPool::kBufferSize, kOptions, untouched_);
            if (n < 0)
                throw BulkParserError(BulkParserError::Kind::readFailed, errno);
            if (n == 0)
                break;
            decodeBatch(buffer.get(), BulkBufferPool::kBufferSize, n, part.entries, &part.unreadableCount);
        }
        setApartUntouched(part, untouched_);
        roundEstimatesOf(part.entries, fd_);
        return place;
    }

private:
    static constexpr size_t kPartBytes = 16 * 1024;
    const int fd_;
    const std::vector<std::string> untouched_;
    std::mutex mutex_;
    bool done_ = false;
    size_t next_ = 0;
};

} // namespace

BulkListing openListing(const FolderLocation& location, std::span<const std::string> untouched) {
    BulkListing listing;
    struct stat st;
    listing.directory = openFolder(location, &st);
    listing.identity = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    listing.ownAllocatedSize = st.st_blocks > std::numeric_limits<int64_t>::max() / 512
                                   ? std::numeric_limits<int64_t>::max()
                                   : int64_t(st.st_blocks) * 512;
    const int fd = listing.directory.get();
    {
        const BufferLease buffer;
        std::vector<BulkEntry>& entries = listing.entries;
        // Most folders are done in one call, and the next one says so. A folder that
        // fills a second buffer is large: what is left of it is read part by part.
        for (int call = 0;; ++call) {
            if (call == 2) {
                listing.rest = std::make_unique<DirectoryRest>(fd, untouched);
                break;
            }
            const int n = pf::getAttrListBulk(fd, kRequest, buffer.get(), BulkBufferPool::kBufferSize,
                                              kOptions, untouched);
            if (n < 0)
                throw BulkParserError(BulkParserError::Kind::readFailed, errno);
            if (n == 0)
                break;
            // Most folders arrive in one batch; sizing the list to it leaves no slack
            // behind while the scan holds many listings at once.
            if (entries.empty())
                entries.reserve(size_t(n));
            decodeBatch(buffer.get(), BulkBufferPool::kBufferSize, n, entries, &listing.unreadableCount);
        }
    }
    setApartUntouched(listing, untouched);
    roundEstimatesOf(listing.entries, fd);
    return listing;
}

BulkListing readListing(const std::string& path, std::span<const std::string> untouched) {
    BulkListing listing = openListing(FolderLocation{path}, untouched);
    while (listing.rest) {
        BulkListing part;
        if (!listing.rest->readNext(part))
            listing.rest.reset();
        for (BulkEntry& e : part.entries)
            listing.entries.push_back(std::move(e));
        for (BulkEntry& e : part.untouched)
            listing.untouched.push_back(std::move(e));
        listing.unreadableCount += part.unreadableCount;
    }
    return listing;
}

} // namespace BulkDirectoryReader

} // namespace qv

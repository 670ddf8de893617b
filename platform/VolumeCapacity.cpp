#include "platform/VolumeCapacity.h"

#include <limits>

namespace qv {

namespace {

constexpr uint64_t kMax = uint64_t(std::numeric_limits<int64_t>::max());

int64_t bytes(uint64_t blocks, uint64_t blockSize) {
    uint64_t r;
    if (__builtin_mul_overflow(blocks, blockSize, &r) || r > kMax)
        return std::numeric_limits<int64_t>::max();
    return int64_t(r);
}

} // namespace

VolumeCapacity volumeCapacityFrom(const struct statvfs& fs) {
    // f_frsize is the unit the block counts are in; f_bsize is only the preferred I/O size.
    uint64_t unit = fs.f_frsize ? uint64_t(fs.f_frsize) : uint64_t(fs.f_bsize);
    uint64_t blocks = fs.f_blocks;
    uint64_t freeBlocks = fs.f_bfree;
    uint64_t availBlocks = fs.f_bavail;
    // Used blocks plus what users may still take: the reserve for the superuser is neither.
    uint64_t used = blocks > freeBlocks ? blocks - freeBlocks : 0;
    uint64_t userTotal;
    if (__builtin_add_overflow(used, availBlocks, &userTotal))
        userTotal = std::numeric_limits<uint64_t>::max();
    return {.total = bytes(userTotal, unit), .available = bytes(availBlocks, unit)};
}

std::optional<VolumeCapacity> volumeCapacity(const std::string& path) {
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) != 0)
        return std::nullopt;
    return volumeCapacityFrom(fs);
}

} // namespace qv

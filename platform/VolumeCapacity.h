#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/statvfs.h>

namespace qv {

// The capacity figures of the volume that holds a path, in bytes.
struct VolumeCapacity {
    int64_t total = 0;
    int64_t available = 0;

    friend bool operator==(const VolumeCapacity&, const VolumeCapacity&) = default;
};

// Reads the volume that holds `path` (raw bytes). `available` is what an ordinary user can
// still write (f_bavail); `total` leaves out the blocks reserved for the superuser, so that
// total minus available minus what a scan finds is space that really is out of reach.
// None when statvfs fails. Figures beyond the 64-bit range saturate.
std::optional<VolumeCapacity> volumeCapacity(const std::string& path);

// The arithmetic behind volumeCapacity, for figures read elsewhere.
VolumeCapacity volumeCapacityFrom(const struct statvfs& fs);

} // namespace qv

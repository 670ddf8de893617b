#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// The same figures, read by a small process of their own (the system's `stat -f`) while
// this thread waits for its answer. A file system that stops answering can hold the
// thread that asks it for good, and in a way that not even the end of the process can
// interrupt (a FUSE request its server has taken and never answers): asked in this process,
// such a read keeps the whole program alive after it quits. Asked by another process, only
// that process waits, holding none of this one's memory, and the waiting thread here can be
// ended with the program. Falls back to volumeCapacity() where no such process can be
// started. Blocks until the answer comes; call it off the GUI thread.
std::optional<VolumeCapacity> volumeCapacityFromHelper(const std::string& path);

// The programs volumeCapacityFromHelper() tries, in order, and how it reads their answer:
// "<fragment size> <blocks> <free blocks> <blocks available to users>".
inline constexpr const char* kCapacityHelperPrograms[] = {"/usr/bin/stat", "/bin/stat"};
std::optional<VolumeCapacity> parseCapacityHelperAnswer(std::string_view answer);

} // namespace qv

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// One line of /proc/self/mountinfo, its text fields with the kernel's octal escapes
// (\040 for a space, \011, \012, \134) decoded. Paths stay raw bytes.
struct MountInfoEntry {
    int mountId = 0;
    int parentId = 0;
    unsigned major = 0;
    unsigned minor = 0;
    std::string root;       // the path inside the file system that is mounted ("/" unless a bind)
    std::string mountPoint; // where it is mounted
    std::string fileSystemType;
    std::string source;       // the mount source ("/dev/sda1", "server:/export", "tmpfs"…)
    std::string superOptions; // the file system's own options ("rw,subvol=/@home"…)

    bool operator==(const MountInfoEntry&) const = default;
};

// Where a volume lives, as far as the kernel tells.
enum class VolumeLocation { internal, external, network };

// A mounted volume a user would recognise.
struct MountedVolume {
    std::string mountPoint; // raw bytes
    std::string name;       // last path component of the mount point; "/" for the root
    VolumeLocation location = VolumeLocation::external;
    bool isStartupDisk = false; // mounted at "/"
    std::string fileSystemType;

    bool operator==(const MountedVolume&) const = default;
};

// Decodes the octal escapes of one mountinfo field. A backslash that does not start a
// three-digit octal escape of a byte is kept as it is.
std::string decodeMountInfoField(std::string_view field);

// Parses the text of a mountinfo file; malformed lines are skipped.
std::vector<MountInfoEntry> parseMountInfo(std::string_view text);

// The mount whose mount point is the longest one at or above `path` (absolute, without
// links), the later one of two at the same place, since it hides the earlier; none when no
// mount point is above it. Over-mounts of a parent folder can hide it: compare its device.
const MountInfoEntry* mountHolding(const std::vector<MountInfoEntry>& entries, std::string_view path);

// The mounted volumes, read from the kernel's mount table and classified from sysfs.
//
// Only /proc, /sys and /dev are read, never the mount points themselves: touching a dead
// network mount can hang, so this is safe to call on the GUI thread. Capacities are not read
// here for the same reason.
class MountTable {
public:
    struct Roots {
        std::string mountInfo = "/proc/self/mountinfo";
        std::string sysfs = "/sys";
        std::string dev = "/dev";
    };

    MountTable() = default;
    explicit MountTable(Roots roots) : roots_(std::move(roots)) {}

    // The startup disk first (when the table has a mount at "/"), then every other volume in
    // the order of the table. Left out: pseudo and virtual file systems, bind mounts, second
    // mounts of a device, mounts hidden under a later mount at the same place, and system
    // mount points (/proc, /sys, /dev, /run except /run/media, /boot, /efi and below).
    // An unreadable table gives an empty list.
    std::vector<MountedVolume> volumes() const;

    // The same from entries already parsed.
    std::vector<MountedVolume> volumes(const std::vector<MountInfoEntry>& entries) const;

    // Every line of the kernel's mount table, in its order; empty when it can't be read.
    std::vector<MountInfoEntry> entries() const;

    // Every mount point of the table, bind mounts and pseudo file systems included, escapes
    // decoded, in the order of the table; empty when the table cannot be read.
    std::vector<std::string> mountPoints() const;

    // The location of a volume of that file system on that device (major:minor from the
    // mount table, `source` as the table names it).
    VolumeLocation locate(const MountInfoEntry& entry) const;

    // The file-system label of that volume's device, as /dev/disk/by-label names it;
    // none when the device has no label.
    std::optional<std::string> label(const MountInfoEntry& entry) const;
    // The label of the volume mounted at "/".
    std::optional<std::string> startupDiskLabel() const;

    const Roots& roots() const { return roots_; }

private:
    std::filesystem::path blockDirectory(const MountInfoEntry& entry,
                                         const std::filesystem::path& sysfs) const;

    Roots roots_;
};

// A /dev/disk/by-label link name with udev's \xHH escapes decoded.
std::string decodeDeviceLinkName(std::string_view name);

} // namespace qv

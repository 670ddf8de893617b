/*
 * Turns the kernel's mount table into the volumes worth showing and tells from sysfs where each
 * one lives. entries() reads and parses the table anew on each call; volumes() filters the result
 * and asks locate() about what is left. locate() and label() both use blockDirectory() to get from
 * a mount to its device's sysfs folder. The object keeps no state but its roots, so other trees
 * can stand in for /proc, /sys and /dev.
 */
#include "platform/MountTable.h"

#include "platform/ItemPath.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

namespace qv {

namespace fs = std::filesystem;

namespace {

// File systems that hold no user data: kernel interfaces, memory-backed scratch space,
// container and snap plumbing, and the desktop's own helper mounts.
// clang-format off
constexpr std::string_view kPseudoTypes[] = {
    "proc", "sysfs", "cgroup", "cgroup2", "tmpfs", "devtmpfs", "devpts", "mqueue", "overlay", "squashfs",
    "autofs", "debugfs", "tracefs", "securityfs", "pstore", "bpf", "configfs", "fusectl", "hugetlbfs",
    "binfmt_misc", "efivarfs", "nsfs", "ramfs", "rpc_pipefs", "fuse.gvfsd-fuse", "fuse.portal",
    "fuse.snapfuse", "fuse.lxcfs", "selinuxfs", "nfsd", "devfs", "usbfs", "sockfs", "pipefs",
    "anon_inodefs", "cpuset", "fuse.xdg-document-portal", "fuse.gvfs-fuse-daemon"
};
// clang-format on

// File systems whose data lives on another machine.
// clang-format off
constexpr std::string_view kNetworkTypes[] = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "ceph", "afs", "glusterfs", "lustre", "coda",
    "davfs", "sshfs", "fuse.sshfs", "fuse.davfs", "fuse.davfs2", "fuse.ceph", "fuse.ceph-fuse",
    "fuse.glusterfs", "fuse.rclone", "fuse.s3fs", "fuse.gcsfuse", "fuse.curlftpfs", "fuse.cephfs",
    "fuse.smbnetfs"
};
// clang-format on

template <size_t N> bool contains(const std::string_view (&list)[N], std::string_view value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

bool isSystemMountPoint(std::string_view path) {
    for (std::string_view prefix : {"/proc", "/sys", "/dev", "/boot", "/efi"})
        if (isAtOrUnder(path, prefix))
            return true;
    // Desktops mount removable media below /run/media, so /run/media/ann/STICK passes while
    // /run/user/1000 is left out.
    return isAtOrUnder(path, "/run") && !isAtOrUnder(path, "/run/media");
}

// Gives the value of a key=value option as a view into `options`, or an empty view when the key is
// missing. The '=' must follow the key directly: in "rw,subvolid=256,subvol=/@home" the key
// "subvol" passes over subvolid, whose next character is 'i', and gives "/@home".
std::string_view superOption(std::string_view options, std::string_view key) {
    while (!options.empty()) {
        size_t comma = options.find(',');
        std::string_view option = options.substr(0, comma);
        if (option.size() > key.size() && option.starts_with(key) && option[key.size()] == '=')
            return option.substr(key.size() + 1);
        if (comma == std::string_view::npos)
            break;
        options.remove_prefix(comma + 1);
    }
    return {};
}

// A btrfs subvolume is mounted with its own path as the root field; that is the volume
// itself, not a bind mount of a folder inside it.
bool isBindMount(const MountInfoEntry& entry) {
    if (entry.root == "/")
        return false;
    // A folder bound from inside a subvolume still counts as a bind: its root is "/@home/docs"
    // while the option says "/@home".
    if (entry.fileSystemType == "btrfs" && superOption(entry.superOptions, "subvol") == entry.root)
        return false;
    return true;
}

// Trailing slashes are ignored: in "/media/usb/" the last other character is at 9 and the slash
// before it at 6, which gives "usb". A path that is empty or all slashes gives "/".
std::string lastComponent(std::string_view path) {
    size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos)
        return "/";
    size_t start = path.find_last_of('/', end);
    start = start == std::string_view::npos ? 0 : start + 1;
    return std::string(path.substr(start, end + 1 - start));
}

// The path with links followed, or an empty path when it doesn't exist or can't be read; callers
// test for empty rather than for an error.
fs::path resolved(const fs::path& path) {
    std::error_code ec;
    fs::path result = fs::canonical(path, ec);
    return ec ? fs::path() : result;
}

// Prefixes are enough because sysfs adds numbers and suffixes, as in "usb1" or "mmc0". The short
// "fw" must be followed by a digit, or unrelated names that start with it would match.
bool isRemovableBusComponent(std::string_view part) {
    for (std::string_view prefix : {"usb", "ieee1394", "firewire", "thunderbolt", "mmc"})
        if (part.starts_with(prefix))
            return true;
    // FireWire devices appear as fw0, fw0.0, …
    return part.size() > 2 && part.starts_with("fw") && part[2] >= '0' && part[2] <= '9';
}

// Splits at runs of spaces, so no field is empty, and returns false for a blank line. The fields
// are views into `line` and last only as long as its text.
bool splitFields(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i == line.size())
            break;
        size_t end = line.find(' ', i);
        if (end == std::string_view::npos)
            end = line.size();
        fields.push_back(line.substr(i, end - i));
        i = end;
    }
    return !fields.empty();
}

// The whole text has to be a number in the range of T: "8" passes, while "8x" and an empty text
// fail.
template <typename T> bool parseNumber(std::string_view text, T& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

std::string decodeMountInfoField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // The bound makes sure that three characters follow the backslash. The first digit stops
        // at 3 because \377 is 255, the largest byte. For \040 the sum is 0, 4 << 3 and 0, which
        // is 32, a space.
        if (field[i] == '\\' && i + 3 < field.size()) {
            char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(char(((a - '0') << 6) | ((b - '0') << 3) | (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<MountInfoEntry> parseMountInfo(std::string_view text) {
    std::vector<MountInfoEntry> entries;
    std::vector<std::string_view> fields;
    while (!text.empty()) {
        size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (!splitFields(line, fields))
            continue;
        // id parent major:minor root mount-point options [optional…] - type source super-options
        auto separator = std::find(fields.begin() + std::min<size_t>(6, fields.size()), fields.end(),
                                   std::string_view("-"));
        // Optional fields vary in number, so the dash is searched for after the six fixed ones,
        // and type and source must follow it. In "29 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw"
        // the dash is field 7 of 11, a distance of 4, so there are super options too.
        if (fields.size() < 6 || separator == fields.end() || fields.end() - separator < 3)
            continue;
        MountInfoEntry entry;
        std::string_view device = fields[2];
        size_t colon = device.find(':');
        // The colon is checked before the device is cut at it: npos + 1 would wrap to 0 and take
        // the whole text as the minor number.
        if (!parseNumber(fields[0], entry.mountId) || !parseNumber(fields[1], entry.parentId) ||
            colon == std::string_view::npos || !parseNumber(device.substr(0, colon), entry.major) ||
            !parseNumber(device.substr(colon + 1), entry.minor))
            continue;
        // Decoding comes after the split, or a mount point with an escaped space would fall apart
        // into two fields.
        entry.root = decodeMountInfoField(fields[3]);
        entry.mountPoint = decodeMountInfoField(fields[4]);
        entry.fileSystemType = decodeMountInfoField(separator[1]);
        entry.source = decodeMountInfoField(separator[2]);
        if (fields.end() - separator > 3)
            entry.superOptions = decodeMountInfoField(separator[3]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<MountInfoEntry> MountTable::entries() const {
    // /proc files report a size of 0; the read goes on to the end whatever they report.
    const std::optional<std::string> text = readRegularFile(roots_.mountInfo, SIZE_MAX);
    if (!text)
        return {};
    return parseMountInfo(*text);
}

// The result points into `entries` and is good only while that vector lives unchanged. With mounts
// at "/" and "/home", the path "/home/ann" gives "/home"; the >= lets a later mount at the same
// place win.
const MountInfoEntry* mountHolding(const std::vector<MountInfoEntry>& entries, std::string_view path) {
    const MountInfoEntry* holding = nullptr;
    for (const MountInfoEntry& entry : entries)
        if (isAtOrUnder(path, entry.mountPoint) &&
            (!holding || entry.mountPoint.size() >= holding->mountPoint.size()))
            holding = &entry;
    return holding;
}

std::vector<MountedVolume> MountTable::volumes() const {
    return volumes(entries());
}

std::vector<std::string> MountTable::mountPoints() const {
    std::vector<std::string> points;
    // The list is a temporary that lives until the loop ends, so its strings can be moved out.
    for (MountInfoEntry& entry : entries())
        points.push_back(std::move(entry.mountPoint));
    return points;
}

std::vector<MountedVolume> MountTable::volumes(const std::vector<MountInfoEntry>& entries) const {
    // A later mount at the same place hides the earlier one.
    std::unordered_map<std::string_view, size_t> topmost;
    // Each later index overwrites the earlier one. The keys are views into `entries`, which
    // outlives the map.
    for (size_t i = 0; i < entries.size(); ++i)
        topmost[entries[i].mountPoint] = i;

    std::vector<MountedVolume> result;
    std::set<std::pair<unsigned, unsigned>> devicesSeen;
    // The root passes none of the filters below, so it is listed even when its type is a pseudo
    // one such as overlay. Noting its device keeps further mounts of it out of the list.
    if (auto root = topmost.find("/"); root != topmost.end()) {
        const MountInfoEntry& entry = entries[root->second];
        result.push_back({.mountPoint = "/",
                          .name = "/",
                          .location = VolumeLocation::internal,
                          .isStartupDisk = true,
                          .fileSystemType = entry.fileSystemType});
        devicesSeen.insert({entry.major, entry.minor});
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const MountInfoEntry& entry = entries[i];
        // Every mount point was put into the map above, so this lookup adds nothing.
        if (entry.mountPoint == "/" || topmost[entry.mountPoint] != i)
            continue;
        if (contains(kPseudoTypes, entry.fileSystemType) || isSystemMountPoint(entry.mountPoint) ||
            isBindMount(entry))
            continue;
        // A device is noted only once a mount of it has passed the filters, so a bind mount
        // earlier in the table doesn't use it up. If 8:17 is mounted at /media/a and then at
        // /mnt/b, only /media/a is listed.
        if (!devicesSeen.insert({entry.major, entry.minor}).second)
            continue;
        result.push_back({.mountPoint = entry.mountPoint,
                          .name = lastComponent(entry.mountPoint),
                          .location = locate(entry),
                          .isStartupDisk = false,
                          .fileSystemType = entry.fileSystemType});
    }
    return result;
}

namespace {

// Whether the disk behind a block device's sysfs folder is external: removable media, a disk
// on a hot-plug bus, or (for device-mapper and RAID devices) any of the disks it is built on.
bool isExternalDisk(const fs::path& blockDir, const fs::path& sysfsRoot, int depth) {
    std::error_code ec;
    fs::path disk = blockDir;
    // A partition's sysfs folder lies inside its disk's, as in block/sdb/sdb1, and the removable
    // flag belongs to the disk.
    if (fs::exists(disk / "partition", ec))
        disk = disk.parent_path();

    // The attribute reads "1" with a line break after it, hence the test of the first character
    // only.
    const std::optional<std::string> removable = readRegularFile((disk / "removable").string(), SIZE_MAX);
    if (removable && removable->starts_with('1'))
        return true;

    // Only the part below the sysfs root is looked at, so that a root placed under a folder named
    // like a bus doesn't make every disk external. A disk on USB matches at a part such as "usb1".
    fs::path relative = disk.lexically_relative(sysfsRoot);
    for (const fs::path& part : relative.empty() ? disk : relative)
        if (isRemovableBusComponent(part.native()))
            return true;

    // Bounds the recursion through stacked devices. At depth 8 the device's own checks above have
    // still run, but what it is built on isn't followed.
    if (depth >= 8)
        return false;
    // The entries are links to the underlying devices, and resolving them gives the paths that
    // show their bus. An encrypted volume dm-0 on sdb1 is thus external when sdb is. A device
    // without this folder sets ec, which ends the loop at once.
    for (fs::directory_iterator it(disk / "slaves", ec), end; !ec && it != end; it.increment(ec)) {
        fs::path slave = resolved(it->path());
        if (!slave.empty() && isExternalDisk(slave, sysfsRoot, depth + 1))
            return true;
    }
    return false;
}

} // namespace

fs::path MountTable::blockDirectory(const MountInfoEntry& entry, const fs::path& sysfs) const {
    fs::path blockDir;
    // Major 0 marks a device number with no block device behind it. For 8:17 the link
    // dev/block/8:17 leads to the folder of that partition.
    if (entry.major != 0)
        blockDir = resolved(sysfs / "dev" / "block" /
                            (std::to_string(entry.major) + ":" + std::to_string(entry.minor)));
    // File systems such as btrfs report an anonymous device number; their source names the
    // device node, which may be a link (/dev/mapper/…, /dev/disk/by-…/…).
    if (blockDir.empty() && entry.source.starts_with("/dev/")) {
        // Cutting the 5 characters of "/dev/" lets the rest be looked up below the configured
        // root. /dev/mapper/home may resolve to dm-0, whose name is then found in class/block.
        fs::path node = resolved(fs::path(roots_.dev) / entry.source.substr(5));
        if (!node.empty())
            blockDir = resolved(sysfs / "class" / "block" / node.filename());
    }
    return blockDir;
}

VolumeLocation MountTable::locate(const MountInfoEntry& entry) const {
    // Network types are settled before sysfs is read, since there is no local disk to look for.
    if (contains(kNetworkTypes, entry.fileSystemType))
        return VolumeLocation::network;

    // Block folders are canonical paths, so the root must be canonical too for isExternalDisk() to
    // cut it off.
    fs::path sysfs = resolved(roots_.sysfs);
    if (sysfs.empty())
        return VolumeLocation::external;

    fs::path blockDir = blockDirectory(entry, sysfs);
    // Nothing behind it that the kernel calls a disk: treat it like a volume that says
    // nothing about itself.
    if (blockDir.empty())
        return VolumeLocation::external;
    return isExternalDisk(blockDir, sysfs, 0) ? VolumeLocation::external : VolumeLocation::internal;
}

std::optional<std::string> MountTable::label(const MountInfoEntry& entry) const {
    fs::path sysfs = resolved(roots_.sysfs);
    if (sysfs.empty())
        return std::nullopt;
    fs::path blockDir = blockDirectory(entry, sysfs);
    if (blockDir.empty())
        return std::nullopt;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(roots_.dev) / "disk" / "by-label", ec), end; !ec && it != end;
         it.increment(ec)) {
        fs::path target = resolved(it->path());
        // The link's target and the sysfs folder share the kernel's name for the device, such as
        // sdb1, so comparing the last components is enough.
        if (!target.empty() && target.filename() == blockDir.filename())
            return decodeDeviceLinkName(it->path().filename().native());
    }
    return std::nullopt;
}

// The search ends at the first hit from the back: when that mount has no label, an earlier one
// hidden under it isn't asked.
std::optional<std::string> MountTable::startupDiskLabel() const {
    std::vector<MountInfoEntry> all = entries();
    // The last mount at "/" is the one in view.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->mountPoint == "/")
            return label(*it);
    return std::nullopt;
}

std::string decodeDeviceLinkName(std::string_view name) {
    // udev writes unsafe bytes of a label as \xHH.
    std::string out;
    out.reserve(name.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < name.size(); ++i) {
        // The length is tested first, so the two digits are read only when they exist.
        // "My\x20Disk" gives 2 * 16 + 0 = 32, a space; an incomplete escape is kept as it is.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hex(name[i + 2]) >= 0 &&
            hex(name[i + 3]) >= 0) {
            out.push_back(char(hex(name[i + 2]) * 16 + hex(name[i + 3])));
            i += 3;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

} // namespace qv

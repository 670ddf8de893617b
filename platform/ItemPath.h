#pragma once

#include "platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <variant>
#include <vector>

namespace qv {

// An item named by the folder that holds it and its own name, as raw bytes. The file
// operations work on the folder's descriptor and the name, so that every step acts on the
// entry that was checked, not on whatever a path resolves to a moment later.
struct ItemPath {
    std::string folder; // absolute, without "." components or repeated and trailing slashes
    std::string name;   // one component, never "." or ".."

    std::string full() const { return folder == "/" ? "/" + name : folder + "/" + name; }

    // Splits a path; a relative one is taken from the current folder first. None for "/"
    // itself and for a path with a ".." component, which only the kernel can resolve.
    static std::optional<ItemPath> from(std::string_view path);
};

// A folder found by its absolute path, following links as the kernel does, however long the
// path: the kernel takes no path longer than PATH_MAX in one call, but a scan reads trees far
// deeper than that, and an item the scan shows must be one the operations can act on.
struct ResolvedFolder {
    UniqueFd fd;           // O_PATH
    std::string canonical; // the folder's path without links, "." or ".."

    // The folder, or the errno of the component that couldn't be opened.
    static std::variant<ResolvedFolder, int> of(std::string_view path);
};

// Whether `path` is `folder` or lies under it, comparing whole components of two paths in
// the form ItemPath keeps them.
bool isAtOrUnder(std::string_view path, std::string_view folder);

// Whether the entry `name` of the folder `parentFd`, as `entry` describes it, is a folder
// where a volume is mounted: one of another device than `around` (the device it is met on),
// or a mount root.
bool isWhereAVolumeIsMounted(int parentFd, const char* name, const struct stat& entry, dev_t around);

// Why an operation refuses such a folder.
inline constexpr std::string_view kVolumeMountedThere = "It is where a volume is mounted";

// What tells one file apart from every other while it exists, whatever the path to it.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;

    static FileId of(const struct stat& status) { return {status.st_dev, status.st_ino}; }
    bool operator==(const FileId&) const = default;
};
struct FileIdHash {
    size_t operator()(const FileId& id) const noexcept {
        return size_t(uint64_t(id.inode) * 0x9E3779B97F4A7C15ull ^ uint64_t(id.device));
    }
};

// The folder open at `folderFd` and every folder above it by "..", up to the root. A mount's
// root leads to the folder it is mounted on, so the chain goes on through every volume above;
// a bind mount shows a folder a second time elsewhere, and only its identity gives it away.
std::vector<FileId> folderChain(int folderFd);

// Whether the folder open at `folderFd`, or any folder above it, is the item `item` (by
// device and inode, so a second route through a link or a bind mount is seen too).
bool folderLiesInside(int folderFd, const struct stat& item);

} // namespace qv

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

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

// Whether `path` is `folder` or lies under it, comparing whole components of two paths in
// the form ItemPath keeps them.
bool isAtOrUnder(std::string_view path, std::string_view folder);

// Whether the entry `name` of the folder `parentFd` is where a volume is mounted. A bind
// mount keeps the device number of the file system it shows; only the kernel's mount flag
// tells it apart.
bool isMountRoot(int parentFd, const char* name);

// Whether the folder open at `folderFd`, or any folder above it, is the item `item` (by
// device and inode, so a second route through a link or a bind mount is seen too).
bool folderLiesInside(int folderFd, const struct stat& item);

} // namespace qv

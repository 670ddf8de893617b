#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

// The mount points below one scan root, taken from the kernel's table before the scan
// starts, so that the scan can leave them alone without touching them: any stat of the
// mount point of a hard-mounted network share that has gone away blocks for good, and
// no device check can be made without one.
class ScanMountPoints {
public:
    ScanMountPoints() = default;
    // `root` is the scan root as the scan names it (scanRootPath form). `mountPoints` are
    // absolute and free of symbolic links, as the table lists them (raw bytes, escapes
    // decoded). The root's own location is resolved once here, so a root reached through
    // a symbolic link still finds the mount points inside the folder it leads to; they
    // are named below the root as given.
    ScanMountPoints(const std::string& root, const std::vector<std::string>& mountPoints);

    bool empty() const { return byFolder_.empty(); }

    // The names of the mount points directly inside `folder`, a path the scan built from
    // its root; empty for most folders.
    std::span<const std::string> namesIn(const std::string& folder) const;

    // Whether `path`, built from the scan root, is one of the mount points.
    bool contains(std::string_view path) const;

private:
    std::unordered_map<std::string, std::vector<std::string>> byFolder_;
};

} // namespace qv

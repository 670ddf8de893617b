/*
 * Sorts the kernel's mount points by containing folder once, in the constructor, so that lookups
 * during a scan need only the map. Points are matched against the root's resolved location but
 * stored under the root as given, because the scan builds its paths from that spelling. Both
 * queries therefore expect paths in the same spelling and answer at once when the map is empty.
 */
#include "model/core/ScanMountPoints.h"

#include "model/core/FileNode.h"
#include "model/core/Paths.h"
#include "model/core/ScanEngine.h"

#include <algorithm>
#include <cstdlib>

namespace qv {

namespace {

// The root's real location: where the table's mount points are named.
std::string realLocation(const std::string& root) {
    // With a null buffer realpath allocates the result, so it is copied and then freed here.
    char* resolved = ::realpath(root.c_str(), nullptr);
    if (!resolved)
        return standardizedPath(root);
    std::string out = resolved;
    std::free(resolved);
    return out;
}

} // namespace

ScanMountPoints::ScanMountPoints(const std::string& root, const std::vector<std::string>& mountPoints) {
    const std::string real = realLocation(root);
    const std::string base = joinPath(real, {});
    for (const std::string& point : mountPoints) {
        if (point.size() <= base.size() || !point.starts_with(base))
            continue;
        std::string_view relative = std::string_view(point).substr(base.size());
        while (relative.ends_with('/'))
            relative.remove_suffix(1);
        const size_t slash = relative.rfind('/');
        // With root /link leading to /data, the point /data/a/b is filed under /link/a as b, and
        // /data/c under /link as c.
        std::string folder =
            slash == std::string_view::npos ? root : joinPath(root, relative.substr(0, slash));
        std::string name(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
        if (name.empty())
            continue;
        std::vector<std::string>& names = byFolder_[std::move(folder)];
        // A place mounted over more than once is still one mount point.
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
}

std::span<const std::string> ScanMountPoints::namesIn(const std::string& folder) const {
    if (byFolder_.empty())
        return {};
    auto it = byFolder_.find(folder);
    if (it == byFolder_.end())
        return {};
    // The span views the stored vector, so it must not outlive this object.
    return it->second;
}

bool ScanMountPoints::contains(std::string_view path) const {
    if (byFolder_.empty())
        return false;
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return false;
    // For /mnt the slash is at 0 and the part before it is empty, so the folder looked up is /
    // itself.
    auto it = byFolder_.find(std::string(slash == 0 ? std::string_view("/") : path.substr(0, slash)));
    if (it == byFolder_.end())
        return false;
    const std::string_view name = path.substr(slash + 1);
    return std::find(it->second.begin(), it->second.end(), name) != it->second.end();
}

} // namespace qv

#include "model/core/ScanEngine.h"

#include "platform/BulkAttributeCall.h"
#include "platform/MountTable.h"

#include <algorithm>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace qv {

ScanEngine::ScanEngine(std::unique_ptr<ScanBackend> backend) : backend_(std::move(backend)) {}

ScanResult ScanEngine::scan(const std::string& root, const CancellationToken& cancel) {
    std::lock_guard lock(mutex_);
    return backend_->scan(root, cancel);
}

std::optional<int32_t> defaultDeviceIDProvider(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return int32_t(platform::deviceIDOf(st.st_dev));
}

std::vector<std::string> defaultMountPoints() {
    return MountTable().mountPoints();
}

size_t defaultOpenFolderLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1024;
    return std::clamp<size_t>(size_t(limit.rlim_cur) / 4, 16, 1024);
}

bool isRootPath(const std::string& path) {
    return standardizedPath(path) == "/";
}

std::string scanRootPath(std::string_view root) {
    while (root.size() > 1 && root.back() == '/')
        root.remove_suffix(1);
    return std::string(root);
}

std::string standardizedPath(std::string_view path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> parts;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view part = path.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
                continue;
            }
            if (absolute)
                continue; // nothing above the root
        }
        parts.push_back(part);
    }
    std::string out;
    out.reserve(path.size());
    for (std::string_view part : parts) {
        if (absolute || !out.empty())
            out.push_back('/');
        out.append(part);
    }
    if (out.empty())
        return absolute ? "/" : ".";
    return out;
}

} // namespace qv

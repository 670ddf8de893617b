/*
 * Runs scans on one owned backend under a mutex, and supplies system-backed defaults for device
 * lookup, mount points and the open-folder limit.
 */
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
    // The guard also unlocks when the backend throws, so a cancelled scan does not block the next
    // one.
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
    // A limit of 1024 gives 256; 40 gives 10, raised to 16.
    return std::clamp<size_t>(size_t(limit.rlim_cur) / 4, 16, 1024);
}

} // namespace qv

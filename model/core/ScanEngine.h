#pragma once

#include "model/core/Paths.h" // isRootPath, the system-root test the engines default to
#include "model/core/ScanBackend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Gives the device that holds a path (raw bytes), none when it cannot tell. Called from
// any scan thread.
using DeviceIDProvider = std::function<std::optional<int32_t>(const std::string& path)>;
// True when a path is the root of the file system. Called from any scan thread.
using SystemRootTest = std::function<bool(const std::string& path)>;
// Every mount point of the system (absolute, raw bytes). Called once at the start of a
// scan, on the scanning thread.
using MountPointProvider = std::function<std::vector<std::string>()>;

// Holds the backend chosen for a source and runs its scans one at a time: a second
// caller waits until the running scan has returned or thrown.
class ScanEngine {
public:
    explicit ScanEngine(std::unique_ptr<ScanBackend> backend);

    // The backend's result, or its exception unchanged (ScanCancelled).
    ScanResult scan(const std::string& root, const CancellationToken& cancel);

    ScanBackend& backend() const { return *backend_; }

private:
    std::mutex mutex_;
    const std::unique_ptr<ScanBackend> backend_;
};

// stat (following a symbolic link at the end) of the path; the device in the same
// 32-bit encoding the bulk directory reader reports, or none when stat fails.
std::optional<int32_t> defaultDeviceIDProvider(const std::string& path);

// The mount points of the kernel's table for this process.
std::vector<std::string> defaultMountPoints();

// How many folders one scan keeps open at a time by default: a quarter of the
// descriptors the process may open, between 16 and 1024, so the rest stay for other scans
// and everything else the application opens.
size_t defaultOpenFolderLimit();

} // namespace qv

#pragma once

#include "model/CloudStatusDetector.h"
#include "model/ScanBackend.h"
#include "model/ScanEngine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

// The scan backend for network volumes, where the bulk reader is not used: every item
// costs one lstat, every folder one plain directory listing, and the whole scan runs
// synchronously on the calling thread. It follows the bulk engine's rules for the
// system root, mount points, other devices and restricted folders, but does no
// shared-storage accounting (hard links are charged every time they are met) and caches
// every node's location. The walk keeps its own stack of open folders, so tree depth
// costs heap, not call stack, and only one directory is open at a time.
class FileManagerScanEngine : public ScanBackend {
public:
    // One folder's listing: its entry names in the file system's order ("." and ".."
    // left out) and the errors met on the way, each a restricted event.
    struct DirectoryListing {
        bool opened = false; // false when the folder could not be opened at all
        std::vector<std::string> names;
        // The listing's own type of each name (DT_DIR, DT_REG…); a name past the end of
        // this list has DT_UNKNOWN. Only entries that are never looked at need it.
        std::vector<unsigned char> types;
        int64_t errorCount = 0;
    };
    using DirectoryLister = std::function<DirectoryListing(const std::string& path)>;

    // Empty functions stand for defaultDeviceIDProvider, isRootPath, listDirectory and
    // defaultMountPoints. The device provider is asked about the root only; every other
    // item is checked by the device its lstat reports.
    FileManagerScanEngine(DeviceIDProvider deviceIDProvider, SystemRootTest isSystemRoot,
                          DirectoryLister lister = {}, MountPointProvider mountPoints = {});

    // Scans the tree under `root` (an absolute path, raw bytes) on the calling thread and
    // prints the summary line to stdout. Throws ScanCancelled when `cancel` fires;
    // prints nothing then.
    ScanResult scan(const std::string& root, const CancellationToken& cancel) override;

    // The default lister: opendir/readdir over an O_DIRECTORY descriptor. A failing
    // readdir counts one error and ends the listing, since reading on after it could
    // repeat the same error forever.
    static DirectoryListing listDirectory(const std::string& path);

private:
    CloudStatusDetector cloudStatusDetector_;
    DeviceIDProvider deviceIDProvider_;
    SystemRootTest isSystemRoot_;
    DirectoryLister lister_;
    MountPointProvider mountPoints_;
};

} // namespace qv

#pragma once

#include "model/core/BulkDirectoryReader.h"
#include "model/core/CloudStatusDetector.h"
#include "model/core/ScanBackend.h"
#include "model/core/ScanEngine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

// The scan backend for network volumes, where the bulk reader is not used: every item
// costs one lstat, every folder one plain directory listing, and the whole scan runs
// synchronously on the calling thread. It follows the bulk engine's rules for the
// system root, mount points, other devices, restricted folders, folders gone since they
// were listed and folders' own blocks, but does no shared-storage accounting (hard links
// are charged every time they are met) and caches every node's location. Items are
// looked at and folders opened relative to the folder they are in, never through a
// link; the walk keeps its own stack of open folders, so tree depth costs heap, not call
// stack, and no path has to fit in PATH_MAX. At most a bounded number of the folders on
// the stack stay open; one that was closed is opened again through ".." of the folder
// below it when the walk comes back to it.
class FileManagerScanEngine : public ScanBackend {
public:
    // One folder's listing: its entry names in the file system's order ("." and ".."
    // left out) and the errors met on the way, each a restricted event.
    struct DirectoryListing {
        bool opened = false; // false when the folder could not be opened at all
        int openError = 0;   // then the errno of the failed open, when known
        // The open folder, which its items are looked at and its subfolders opened
        // relative to; none from listers of trees that are not on disk, whose items are
        // then looked at by path.
        UniqueFd directory;
        FolderIdentity identity; // of the folder opened, when known
        std::vector<std::string> names;
        // The listing's own type of each name (DT_DIR, DT_REG…); a name past the end of
        // this list has DT_UNKNOWN. Only entries that are never looked at need it.
        std::vector<unsigned char> types;
        int64_t errorCount = 0;
    };
    using DirectoryLister = std::function<DirectoryListing(const FolderLocation& location)>;

    // Empty functions stand for defaultDeviceIDProvider, isRootPath, listDirectory and
    // defaultMountPoints. The device provider is asked about the root only; every other
    // item is checked by the device its lstat reports.
    FileManagerScanEngine(DeviceIDProvider deviceIDProvider, SystemRootTest isSystemRoot,
                          DirectoryLister lister = {}, MountPointProvider mountPoints = {});

    // Scans the tree under `root` (an absolute path, raw bytes) on the calling thread and
    // prints the summary line to stdout. Throws ScanCancelled when `cancel` fires;
    // prints nothing then.
    ScanResult scan(const std::string& root, const CancellationToken& cancel) override;

    // The most folders on the walk's stack kept open at a time (at least 2). By default
    // the same bound as the bulk engine's.
    void setOpenFolderLimit(size_t limit);

    // The default lister: opens the folder (see FolderLocation) and reads its names with
    // getdents64. A failing read counts one error and ends the listing, since reading on
    // after it could repeat the same error forever.
    static DirectoryListing listDirectory(const FolderLocation& location);

private:
    CloudStatusDetector cloudStatusDetector_;
    DeviceIDProvider deviceIDProvider_;
    SystemRootTest isSystemRoot_;
    DirectoryLister lister_;
    MountPointProvider mountPoints_;
    size_t openFolderLimit_;
};

} // namespace qv

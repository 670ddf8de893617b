#pragma once

#include "model/core/BulkDirectoryReader.h"
#include "model/core/CloudStatusDetector.h"
#include "model/core/ScanBackend.h"
#include "model/core/ScanEngine.h"

#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace qv {

class WorkerPool;

// The scan backend for local volumes and folders. Each directory is read in one pass by
// the bulk directory reader, a large one in parts on several threads; subfolders are
// opened relative to their parent (never through a link, and only when still the folder
// that was listed) and scanned in parallel on the worker pool, at most
// maxConcurrentDirScans at a time per folder and started in listing order. Shared
// data streams (hard links) are charged once. Mount points below the root are left
// untouched, entries whose own record names another device than the root's are not
// counted (folders are not descended into), and when the root is "/" neither are the
// system folders that mirror other volumes; all of these stay in the tree as empty
// nodes and count as mount-skipped. Unreadable folders become restricted empty nodes,
// and a folder some of whose entries could not be looked at is restricted too; a folder
// gone since it was listed is left out. A folder's allocated size counts the blocks it
// takes itself, unless it is restricted.
//
// A folder's node lists its files, links and skipped entries in the reader's order,
// followed by its scanned subfolders in the order their scans finished.
class BulkScanEngine : public ScanBackend {
public:
    // Opens and lists one directory, leaving the entries named in `untouched` alone;
    // throws BulkParserError when it cannot be read, and may throw ScanCancelled; anything
    // else it throws ends the scan and comes out of scan(). A folder that is gone since
    // it was listed (ENOENT, ENOTDIR, ELOOP or ESTALE on opening) is left out of the tree.
    // The default is BulkDirectoryReader::openListing; a reader that goes by path alone
    // may take the location as its path.
    using DirectoryReader =
        std::function<BulkListing(const FolderLocation& location, std::span<const std::string> untouched)>;

    // Empty functions stand for defaultDeviceIDProvider, isRootPath, readListing and
    // defaultMountPoints. The device provider is asked about the root only; every other
    // entry is checked by the device in its own record. A maxConcurrentDirScans below 1
    // counts as 1. Without a pool the process-wide one is used; a given pool must
    // outlive the engine.
    BulkScanEngine(DeviceIDProvider deviceIDProvider, SystemRootTest isSystemRoot, int maxConcurrentDirScans,
                   DirectoryReader reader = {}, WorkerPool* pool = nullptr,
                   MountPointProvider mountPoints = {});

    // Scans the tree under `root` (an absolute path, raw bytes). Blocks the calling
    // thread, which reads the root itself and then waits for the subfolder jobs. Prints
    // the summary line to stdout when done. Throws ScanCancelled, after every job of the
    // scan has stopped, when `cancel` fires; prints nothing then.
    // Must not be called from a thread of the engine's own pool, which would then wait
    // for work queued behind it. Several scans may run at once.
    ScanResult scan(const std::string& root, const CancellationToken& cancel) override;

    // The tree under `root` as scan() reads it, without the summary line or the volume's
    // figures: for a folder that joins a tree already scanned, such as one a move put there.
    FileNodePtr readTree(const std::string& root, const CancellationToken& cancel);

    int maxConcurrentDirScans() const { return maxConcurrentDirScans_; }

    // The most folders one scan keeps open for their subfolders at a time (at least 1);
    // a folder beyond it is opened again when it is needed. By default a quarter of the
    // descriptors the process may open, between 16 and 1024.
    void setOpenFolderLimit(size_t limit);

    // Capacities of the volume holding `root` (0 when unreadable), the node's allocated
    // size and the restricted count.
    static SpaceAccounting spaceAccounting(const std::string& root, const FileNode& node,
                                           int64_t restrictedCount);

private:
    struct TreeRead {
        FileNodePtr root;
        int64_t restricted = 0;
        int64_t items = 0;
        int64_t mountSkipped = 0;
        int64_t sharedStreams = 0;
    };
    // The walk itself, of a root already in scanRootPath() form; throws as scan() does.
    TreeRead readWhole(const std::string& rootPath, const CancellationToken& cancel);

    CloudStatusDetector cloudStatusDetector_;
    DeviceIDProvider deviceIDProvider_;
    SystemRootTest isSystemRoot_;
    int maxConcurrentDirScans_;
    DirectoryReader reader_;
    WorkerPool* pool_;
    MountPointProvider mountPoints_;
    size_t openFolderLimit_;
};

// The folders a scan of the file system's root does not descend into: the standardized
// root with "Volumes", ".nofollow", "System/Volumes" and "System/Volumes/Data" appended.
std::set<std::string> systemRootSkipPaths(const std::string& root);

} // namespace qv

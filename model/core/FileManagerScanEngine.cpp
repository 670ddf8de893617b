#include "model/core/FileManagerScanEngine.h"

#include "model/core/BulkScanEngine.h"
#include "model/core/NodeAllocator.h"
#include "model/core/Paths.h"
#include "model/core/Saturating.h"
#include "model/core/ScanMountPoints.h"
#include "platform/BulkAttributeCall.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

// A folder whose listing is being worked through.
struct Frame {
    FileNodePtr node;
    std::string path;
    std::vector<std::string> names;
    std::vector<unsigned char> types;
    size_t next = 0;
    std::vector<FileNodePtr> children;
    int64_t logicalSum = 0;
    int64_t allocatedSum = 0;
    int64_t ownAllocatedSize = 0;
    bool hadError = false;
    bool isUnsearchable = false; // its items could be listed but not looked at
    // The open folder, or none: from a lister of a tree that is not on disk, or closed to
    // keep the number of open folders bounded (`reopens`).
    UniqueFd directory;
    FolderIdentity identity;
    bool reopens = false;
};

struct Walk {
    const CloudStatusDetector& detector;
    const FileManagerScanEngine::DirectoryLister& lister;
    const CancellationToken& cancel;
    size_t openFolderLimit;
    std::optional<int32_t> rootDevice;
    std::optional<std::set<std::string>> skipSet;
    std::vector<std::string> cloudPrefixes;
    ScanMountPoints mountPoints;
    int64_t itemCount = 0;
    int64_t restrictedCount = 0;
    std::vector<Frame> stack;
    size_t openFolders = 0;
    size_t lowestOpen = 0; // no frame below this one holds its folder open

    void checkCancelled() const {
        if (cancel.isCancelled())
            throw ScanCancelled();
    }

    // Keeps the folder of the frame just pushed open, closing the shallowest one that is
    // open when that makes too many: the walk comes back to it last.
    void holdOpen() {
        if (!stack.back().directory)
            return;
        if (++openFolders <= openFolderLimit)
            return;
        for (size_t i = lowestOpen; i + 1 < stack.size(); ++i) {
            if (stack[i].directory) {
                stack[i].directory.reset();
                stack[i].reopens = true;
                --openFolders;
                lowestOpen = i + 1;
                return;
            }
        }
    }

    // Opens the folder of the top frame again through ".." of the folder just done below
    // it, checked to be the same folder. Its remaining items cannot be reached otherwise;
    // without it the folder is restricted.
    void reopenTop(const Frame& below) {
        Frame& top = stack.back();
        if (below.directory) {
            try {
                const std::string dotDot = "..";
                top.directory = BulkDirectoryReader::openFolder(
                    {.path = dotDot, .parentFd = below.directory.get(), .expected = top.identity});
            } catch (const BulkParserError&) {
            }
        }
        top.reopens = false;
        if (!top.directory) {
            // Moved away while it was scanned: what is left of it is not accounted for.
            top.next = top.names.size();
            top.isUnsearchable = true;
            return;
        }
        lowestOpen = std::min(lowestOpen, stack.size() - 1);
        holdOpen();
    }

    // Makes the node for one item; `type` is the listing's own type of it (DT_UNKNOWN for
    // the root). A file, a skipped, restricted or unopenable folder comes back finished;
    // a folder to descend into is pushed as a frame instead and none comes back. An item
    // of a folder that can be listed but not searched marks that folder and makes no
    // node, and neither does a folder gone since it was listed.
    FileNodePtr visit(const std::string& path, FileNode* parent, unsigned char type) {
        checkCancelled();
        std::string_view name = lastPathComponent(path);
        bool hidden = name.starts_with('.');
        // Linux keeps no BSD flags, so only the path can make an item a cloud item.
        CloudStatus cloud = detector.status(0, path, cloudPrefixes);

        if (parent && mountPoints.contains(path)) {
            // Not even looked at: a dead network share would block the stat for good.
            itemCount = satAdd(itemCount, 1);
            return FileNode::create({.name = name,
                                     .isDirectory = type == DT_DIR || type == DT_UNKNOWN,
                                     .cloudStatus = cloud,
                                     .isHidden = hidden,
                                     .cachedUrl = path,
                                     .parent = parent});
        }
        // Looked at relative to the folder it is in, by name, when that is open.
        const int folderFd = parent && stack.back().directory ? stack.back().directory.get() : -1;
        struct stat st {};
        int status = 0;
        if (!parent)
            status = ::stat(path.c_str(), &st); // a root that is a link to a folder is that folder
        else if (folderFd >= 0)
            status =
                ::fstatat(folderFd, path.c_str() + (path.size() - name.size()), &st, AT_SYMLINK_NOFOLLOW);
        else
            status = ::lstat(path.c_str(), &st);
        if (status != 0) {
            if (parent && errno == EACCES) {
                stack.back().isUnsearchable = true;
                return nullptr;
            }
            itemCount = satAdd(itemCount, 1);
            restrictedCount = satAdd(restrictedCount, 1);
            return FileNode::create(
                {.name = name, .isRestricted = true, .cachedUrl = path, .parent = parent});
        }
        Timestamp date = timestampOf(st.st_mtim);
        int64_t logical = int64_t(st.st_size);
        int64_t allocated = satMul(int64_t(st.st_blocks), 512);

        const bool isDirectory = S_ISDIR(st.st_mode);
        const bool isOnOtherDevice =
            parent && rootDevice && platform::deviceIDOf(st.st_dev) != uint32_t(*rootDevice);
        if (!isDirectory && isOnOtherDevice) {
            // A file bind-mounted from elsewhere: its data is not on this volume.
            logical = 0;
            allocated = 0;
        }
        // A file, and a folder that is not entered, keep their own entry's sizes.
        const bool skip = isDirectory && parent &&
                          ((skipSet && skipSet->contains(standardizedPath(path))) || isOnOtherDevice);
        if (!isDirectory || skip) {
            itemCount = satAdd(itemCount, 1);
            return FileNode::create({.name = name,
                                     .isDirectory = isDirectory,
                                     .logicalSize = logical,
                                     .allocatedSize = allocated,
                                     .cloudStatus = cloud,
                                     .isHidden = hidden,
                                     .modificationDate = date,
                                     .cachedUrl = path,
                                     .parent = parent});
        }
        const FolderIdentity identity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
        FileManagerScanEngine::DirectoryListing listing =
            lister({.path = path, .parentFd = folderFd, .expected = identity});
        if (!listing.opened && parent && BulkDirectoryReader::isGoneSinceListed(listing.openError))
            return nullptr; // removed or replaced since it was looked at
        itemCount = satAdd(itemCount, 1);
        restrictedCount = satAdd(restrictedCount, listing.errorCount);
        FileNodePtr node = FileNode::create({.name = name,
                                             .isDirectory = true,
                                             .cloudStatus = cloud,
                                             .isHidden = hidden,
                                             .modificationDate = date,
                                             .cachedUrl = path,
                                             .parent = parent});
        if (!listing.opened) {
            restrictedCount = satAdd(restrictedCount, 1);
            node->setRestricted(true);
            return node;
        }
        stack.push_back({.node = std::move(node),
                         .path = path,
                         .names = std::move(listing.names),
                         .types = std::move(listing.types),
                         .ownAllocatedSize = allocated,
                         .hadError = listing.errorCount > 0,
                         .directory = std::move(listing.directory),
                         .identity = identity});
        stack.back().children.reserve(stack.back().names.size());
        holdOpen();
        return nullptr;
    }

    static void addChild(Frame& frame, FileNodePtr child) {
        frame.logicalSum = satAdd(frame.logicalSum, child->logicalSize());
        frame.allocatedSum = satAdd(frame.allocatedSum, child->allocatedSize());
        frame.children.push_back(std::move(child));
    }

    FileNodePtr run(const std::string& rootPath) {
        if (FileNodePtr root = visit(rootPath, nullptr, DT_UNKNOWN))
            return root;
        for (;;) {
            Frame& top = stack.back();
            if (top.next < top.names.size()) {
                checkCancelled();
                const size_t index = top.next++;
                std::string name = std::move(top.names[index]);
                FileNode* parent = top.node.get();
                const unsigned char type =
                    index < top.types.size() ? top.types[index] : (unsigned char)DT_UNKNOWN;
                // `top` may move when visit pushes a frame; it is not used past this call.
                FileNodePtr child = visit(joinPath(top.path, name), parent, type);
                if (child)
                    addChild(stack.back(), std::move(child));
                continue;
            }
            Frame done = std::move(top);
            stack.pop_back();
            lowestOpen = std::min(lowestOpen, stack.size());
            if (done.directory)
                --openFolders;
            if (done.hadError && done.children.empty())
                done.node->setRestricted(true);
            if (done.isUnsearchable) {
                // Content that could not be looked at is never left out silently.
                done.node->setRestricted(true);
                restrictedCount = satAdd(restrictedCount, 1);
            }
            done.node->setLogicalSize(done.logicalSum);
            // The folder's own blocks count too, unless its content is not all known.
            done.node->setAllocatedSize(done.node->isRestricted()
                                            ? done.allocatedSum
                                            : satAdd(done.allocatedSum, done.ownAllocatedSize));
            done.node->adoptChildren(std::move(done.children));
            if (stack.empty())
                return done.node;
            if (stack.back().reopens && stack.back().next < stack.back().names.size())
                reopenTop(done);
            addChild(stack.back(), std::move(done.node));
        }
    }
};

} // namespace

FileManagerScanEngine::FileManagerScanEngine(DeviceIDProvider deviceIDProvider, SystemRootTest isSystemRoot,
                                             DirectoryLister lister, MountPointProvider mountPoints)
    : deviceIDProvider_(deviceIDProvider ? std::move(deviceIDProvider) : defaultDeviceIDProvider),
      isSystemRoot_(isSystemRoot ? std::move(isSystemRoot) : isRootPath),
      lister_(lister ? std::move(lister) : listDirectory),
      mountPoints_(mountPoints ? std::move(mountPoints) : defaultMountPoints),
      openFolderLimit_(std::max<size_t>(defaultOpenFolderLimit(), 2)) {}

ScanResult FileManagerScanEngine::scan(const std::string& root, const CancellationToken& cancel) {
    const auto startTime = std::chrono::steady_clock::now();

    const std::string rootPath = scanRootPath(root);
    NodeAllocator::startTree();

    Walk walk{.detector = cloudStatusDetector_,
              .lister = lister_,
              .cancel = cancel,
              .openFolderLimit = openFolderLimit_};
    walk.rootDevice = deviceIDProvider_(rootPath);
    if (isSystemRoot_(rootPath))
        walk.skipSet = systemRootSkipPaths(rootPath);
    walk.cloudPrefixes = CloudStatusDetector::currentUserCloudPrefixes();
    walk.mountPoints = ScanMountPoints(rootPath, mountPoints_());

    FileNodePtr rootNode = walk.run(rootPath);
    walk.stack.clear();
    SpaceAccounting accounting = BulkScanEngine::spaceAccounting(rootPath, *rootNode, walk.restrictedCount);

    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
    char line[192];
    std::snprintf(line, sizeof line,
                  "[FileManagerScanEngine] scan complete: %lld items in %.1fs, %lld cloud IPC queries, "
                  "%lld restricted\n",
                  (long long)walk.itemCount, elapsed, 0LL, (long long)walk.restrictedCount);
    std::fputs(line, stdout);
    std::fflush(stdout);

    return {.root = rootNode, .accounting = accounting};
}

void FileManagerScanEngine::setOpenFolderLimit(size_t limit) {
    openFolderLimit_ = std::max<size_t>(limit, 2);
}

FileManagerScanEngine::DirectoryListing FileManagerScanEngine::listDirectory(const FolderLocation& location) {
    DirectoryListing listing;
    struct stat st {};
    try {
        listing.directory = BulkDirectoryReader::openFolder(location, &st);
    } catch (const BulkParserError& e) {
        listing.openError = e.code;
        return listing;
    }
    listing.identity = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    // A listing of its own, so the descriptor stays where it is for the items.
    const int fd = ::fcntl(listing.directory.get(), F_DUPFD_CLOEXEC, 0);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        listing.openError = errno;
        listing.directory.reset();
        return listing;
    }
    listing.opened = true;
    for (;;) {
        errno = 0;
        const struct dirent* d = ::readdir(dir);
        if (!d) {
            if (errno != 0)
                listing.errorCount = 1;
            break;
        }
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        listing.names.emplace_back(d->d_name);
        listing.types.push_back(d->d_type);
    }
    ::closedir(dir);
    return listing;
}

} // namespace qv

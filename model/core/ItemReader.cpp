/*
 * Turns one path into nodes, and duplicates an existing tree node by node. Reading first takes the
 * path's own record, which decides between a bulk scan for a folder and a single node for anything
 * else; failures come back as a state with no node. Copying walks the source iteratively and
 * attaches a folder's children only once their own subtrees are complete.
 */
#include "model/core/ItemReader.h"

#include "model/core/BulkScanEngine.h"
#include "model/core/Paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <thread>
#include <vector>

namespace qv {

ItemReader::Result ItemReader::read(const std::string& path, const CancellationToken& cancel) {
    // lstat does not follow a link, so a link to a folder takes the single-node branch below and
    // its target is not scanned.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return {errno == ENOENT || errno == ENOTDIR ? State::absent : State::unreadable, {}};
    if (S_ISDIR(status.st_mode)) {
        try {
            BulkScanEngine engine(defaultDeviceIDProvider, isRootPath,
                                  int(std::max(1u, std::thread::hardware_concurrency())));
            FileNodePtr root = engine.readTree(path, cancel);
            // Braced initializers run left to right, so root is tested before it is moved from.
            return {root ? State::read : State::unreadable, std::move(root)};
        } catch (const std::exception&) {
            return {State::unreadable, {}};
        }
    }
    const std::string name(lastPathComponent(path));
    const FileNodePtr node = FileNode::create({.name = name,
                                               .logicalSize = int64_t(status.st_size),
                                               .allocatedSize = int64_t(status.st_blocks) * 512,
                                               .isHidden = name.starts_with('.'),
                                               .modificationDate = timestampOf(status.st_mtim)});
    return {State::read, node};
}

FileNodePtr ItemReader::copy(const FileNode& root) {
    auto copyOne = [](const FileNode& node, std::string_view cachedUrl) {
        FileNodePtr made = FileNode::create({.name = node.name(),
                                             .isDirectory = node.isDirectory(),
                                             .logicalSize = node.logicalSize(),
                                             .allocatedSize = node.allocatedSize(),
                                             .cloudStatus = node.cloudStatus(),
                                             .isHidden = node.isHidden(),
                                             .isRestricted = node.isRestricted(),
                                             .modificationDate = node.modificationDate(),
                                             .cachedUrl = cachedUrl});
        // Attributes has no field for this flag, so it is carried over after creation.
        made->setSharesStorage(node.sharesStorage());
        return made;
    };
    // Must outlive the copyOne call for the root, which receives only a view into this string.
    const std::optional<std::string> rootUrl = root.cachedUrl();
    // Depth first with an explicit stack: a tree can be nested deeper than the call stack
    // could follow. Each folder's children are filled in once all of them are made.
    struct Pending {
        const FileNode* original;
        FileNodePtr made;
        std::vector<FileNodePtr> children;
        size_t next = 0;
    };
    std::vector<Pending> stack;
    stack.push_back({&root, copyOne(root, rootUrl ? std::string_view(*rootUrl) : std::string_view()), {}});
    FileNodePtr result;
    while (!stack.empty()) {
        Pending& top = stack.back();
        const auto children = top.original->children();
        if (top.next < children.size()) {
            // next advances before any push_back below, which may reallocate the stack and leave
            // top dangling.
            const FileNode& child = *children[top.next++];
            FileNodePtr made = copyOne(child, {});
            // Sibling order survives the detour: with children a, B (holding x) and c, B joins the
            // list after a once x is done, and only then is c visited.
            if (child.isDirectory() && child.childCount() > 0) {
                stack.push_back({&child, std::move(made), {}});
            } else {
                top.children.push_back(std::move(made));
            }
            continue;
        }
        // Moved out first, because pop_back destroys the entry top refers to.
        Pending done = std::move(top);
        stack.pop_back();
        done.made->adoptChildren(std::move(done.children));
        if (stack.empty())
            result = std::move(done.made);
        else
            stack.back().children.push_back(std::move(done.made));
    }
    return result;
}

} // namespace qv

#pragma once

#include "model/core/Ref.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class CloudStatus : uint8_t { notApplicable, cloudPlaceholder, cloudDownloaded };

// Seconds since 1 January 1970, with the fraction the file system reports.
using Timestamp = double;

// A file system's time as a Timestamp.
inline Timestamp timestampOf(const struct timespec& t) {
    return Timestamp(t.tv_sec) + Timestamp(t.tv_nsec) * 1e-9;
}

class FileNode;
using FileNodePtr = Ref<FileNode>;

// One file or folder of a scan. Nodes are shared by reference: a folder holds its
// children strongly, a child's parent link is weak (it reads as none once the parent
// is gone). Names and locations are the file system's raw bytes, never re-encoded.
//
// The node is sized for trees of millions of entries: the reference count lives in
// the node, the name is stored inline behind it, only folders carry a children slot,
// the kind label is derived from the name when read, and a location is only kept once
// it has been asked for.
class FileNode {
public:
    struct Attributes {
        std::string_view name;
        bool isDirectory = false;
        int64_t logicalSize = 0;
        int64_t allocatedSize = 0;
        CloudStatus cloudStatus = CloudStatus::notApplicable;
        bool isHidden = false;
        bool isRestricted = false;
        std::optional<Timestamp> modificationDate;
        // The item's location when the creator already knows it (scan roots).
        std::string_view cachedUrl;
        // The containing folder's node, if it exists already.
        FileNode* parent = nullptr;
    };

    static FileNodePtr create(const Attributes& attributes);

    FileNode(const FileNode&) = delete;
    FileNode& operator=(const FileNode&) = delete;

    int64_t id() const { return id_; }
    std::string_view name() const { return {nameBytes(), nameLength_}; }
    bool isDirectory() const { return flags_ & kDirectory; }
    // "Folder", the upper-cased extension, or "File".
    std::string kindLabel() const;

    int64_t logicalSize() const { return logicalSize_; }
    void setLogicalSize(int64_t v) { logicalSize_ = v; }
    int64_t allocatedSize() const { return allocatedSize_; }
    void setAllocatedSize(int64_t v) { allocatedSize_ = v; }

    CloudStatus cloudStatus() const { return CloudStatus((flags_ >> kCloudShift) & 3); }
    void setCloudStatus(CloudStatus s) {
        flags_ = uint8_t((flags_ & ~(3 << kCloudShift)) | (uint8_t(s) << kCloudShift));
    }
    bool isHidden() const { return flags_ & kHidden; }
    void setHidden(bool v) { setFlag(kHidden, v); }
    bool isRestricted() const { return flags_ & kRestricted; }
    void setRestricted(bool v) { setFlag(kRestricted, v); }

    // Set by the shared-storage tracker from other scan threads while the node's own
    // scan may read it, hence atomic.
    bool sharesStorage() const { return atomicFlags_.load(std::memory_order_acquire) & kSharesStorage; }
    void setSharesStorage(bool v) {
        if (v)
            atomicFlags_.fetch_or(kSharesStorage, std::memory_order_acq_rel);
        else
            atomicFlags_.fetch_and(uint8_t(~kSharesStorage), std::memory_order_acq_rel);
    }

    std::optional<Timestamp> modificationDate() const;
    void setModificationDate(std::optional<Timestamp> date);

    std::span<const FileNodePtr> children() const;
    size_t childCount() const;
    // Replaces the children and points each one's parent link at this node. The children
    // must not be in use on another thread yet (a tree being built): their parent links
    // are set without the lock that guards them against readers.
    void adoptChildren(std::vector<FileNodePtr>&& children);
    // The same for children that come in several lists, taken in the order given; the
    // lists are emptied one by one as they are taken, so a folder of hundreds of thousands
    // of entries never holds its children twice over.
    void adoptChildLists(std::span<std::vector<FileNodePtr>> lists);
    // Removes every entry that is `child` itself (identity, not id); the others keep
    // their order. Returns whether anything was removed. Leaves the child's parent link.
    bool removeChild(const FileNode* child);

    // The containing folder while it is alive, otherwise none.
    FileNodePtr parent() const;
    // Whether the containing folder is `folder`, which the caller holds: parent() without
    // taking a reference, for a million nodes of one folder in a row.
    bool isChildOf(const FileNode* folder) const;
    void setParent(FileNode* parent);

    // The node's absolute location as raw path bytes. Built from the parent chain and
    // cached on first read; a node with no parent and nothing cached answers "/" + name.
    std::string url() const;
    // The location stored on this node itself, if any.
    std::optional<std::string> cachedUrl() const;
    bool hasCachedUrl() const { return atomicFlags_.load(std::memory_order_acquire) & kHasUrl; }
    void cacheUrl(std::string_view path);

    // The highest id any thread has taken from the counter so far (threads take them in
    // blocks); for tests of id allocation.
    static int64_t lastIssuedID();

    void retain() const { refCount_.fetch_add(1, std::memory_order_relaxed); }
    void release() const {
        if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy(const_cast<FileNode*>(this));
    }

private:
    enum : uint8_t { kDirectory = 1, kHidden = 2, kRestricted = 4, kHasDate = 8, kCloudShift = 4 };
    // Bits of atomicFlags_, which other threads may touch while the owner reads.
    enum : uint8_t { kSharesStorage = 1, kHasUrl = 2 };
    static constexpr size_t kMaxCachedAncestorPathLength = 4096;

    struct ChildBlock;

    FileNode() = default;
    ~FileNode() = default;
    void setFlag(uint8_t bit, bool v) { flags_ = v ? uint8_t(flags_ | bit) : uint8_t(flags_ & ~bit); }
    // Folders carry one extra word behind the object for their children; files, most of
    // a tree, do not pay for it. The name's bytes follow.
    ChildBlock*& childSlot() const {
        return *reinterpret_cast<ChildBlock**>(const_cast<FileNode*>(this) + 1);
    }
    ChildBlock* childBlock() const { return isDirectory() ? childSlot() : nullptr; }
    const char* nameBytes() const {
        return reinterpret_cast<const char*>(this + 1) + (isDirectory() ? sizeof(ChildBlock*) : 0);
    }
    bool tryRetain() const;
    void clearChildren();
    void storeUrl(std::string path) const;
    static void destroy(FileNode* node);

    mutable std::atomic<uint32_t> refCount_{0};
    uint16_t nameLength_ = 0;
    uint8_t flags_ = 0;
    mutable std::atomic<uint8_t> atomicFlags_{0};
    int64_t id_ = 0;
    int64_t logicalSize_ = 0;
    int64_t allocatedSize_ = 0;
    Timestamp modificationDate_ = 0;
    FileNode* parent_ = nullptr; // weak: cleared by the parent when it goes
    // Cached locations live in a side table (few nodes ever have one), flagged by kHasUrl.
};

// Whether `node` still lies in the tree under `root`: its parent chain reaches `root`
// itself (identity, not id); a node is in its own tree. A node taken out of the tree (its
// parent link cleared) or of a tree that was freed (its parent reads none) answers false,
// as does a node of another tree. Walks up without recursion, however deep the chain.
bool isInTree(const FileNode& node, const FileNode& root);

// The given nodes without those that lie inside another given node (and without repeats of
// one node), in the order given. A folder and a file inside it both on the cleanup list
// are one item to act on: the file goes with its folder, and its bytes are already part of
// the folder's.
std::vector<FileNodePtr> outermostNodes(std::span<const FileNodePtr> nodes);

// The root of the node's tree: the last node up its parent chain (a node without a parent
// is its own root).
FileNodePtr treeRoot(const FileNodePtr& node);

// The root of each node's tree, in the order given: the last node up its parent chain (a node
// without a parent is its own root; none for none). The trees must not change meanwhile.
std::vector<FileNodePtr> treeRoots(std::span<const FileNodePtr> nodes);

} // namespace qv

#include "model/core/FileNode.h"

#include "model/core/NodeAllocator.h"
#include "model/core/Paths.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace qv {

namespace {

std::atomic<int64_t> gNodeCounter{0};

// Freeing at least this many nodes at once hands free memory back to the system.
constexpr size_t kLargeTreeNodes = 100000;

// A parent link is read by one thread while another may be dropping the parent (a
// replaced tree is freed in the background while the cleanup list still holds some of
// its nodes). Both sides take the lock of the child's stripe, so a reader either sees
// the parent alive and takes a reference, or sees none.
constexpr size_t kStripeCount = 64;
std::mutex gParentStripes[kStripeCount];

size_t stripeIndex(const FileNode* node) {
    return (reinterpret_cast<uintptr_t>(node) >> 4) % kStripeCount;
}

std::mutex& stripeFor(const FileNode* node) {
    return gParentStripes[stripeIndex(node)];
}

// Cached locations, kept beside the nodes: a tree of a million nodes has a handful of
// them (its root, nodes shown or listed for cleanup), so a pointer in every node would
// cost more than the table.
struct UrlStripe {
    std::mutex mutex;
    std::unordered_map<const FileNode*, std::string> urls;
};
// Never destroyed, like the nodes' other shared state: a tree may still be freed on a
// background thread while the process exits.
UrlStripe& urlStripeFor(const FileNode* node) {
    static UrlStripe* stripes = new UrlStripe[kStripeCount];
    return stripes[stripeIndex(node)];
}

int64_t nextID() {
    // Each thread takes its ids from the process-wide counter in blocks: bumping the one
    // counter for every node made the scan threads queue for its cache line.
    constexpr int64_t kBlock = 256;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    thread_local int64_t next = 1;
    thread_local int64_t last = 0;
    if (next > last) {
        int64_t v = gNodeCounter.load(std::memory_order_relaxed);
        int64_t end = 0;
        do {
            // Ids are never reused; at the end of the range the counter stays put rather
            // than wrapping into ids that earlier nodes hold or ending the process.
            end = v > kMax - kBlock ? kMax : v + kBlock;
        } while (!gNodeCounter.compare_exchange_weak(v, end, std::memory_order_relaxed));
        if (v == kMax)
            return kMax;
        next = v + 1;
        last = end;
    }
    return next < kMax ? next++ : next;
}

char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

} // namespace

// Kept pointer-aligned so the references that follow it are too.
struct alignas(alignof(FileNodePtr)) FileNode::ChildBlock {
    uint32_t size;
    FileNodePtr* items() { return reinterpret_cast<FileNodePtr*>(this + 1); }

    static ChildBlock* make(size_t n) {
        static_assert(sizeof(ChildBlock) % alignof(FileNodePtr) == 0);
        void* mem = std::malloc(sizeof(ChildBlock) + n * sizeof(FileNodePtr));
        if (!mem)
            throw std::bad_alloc();
        auto* b = new (mem) ChildBlock{uint32_t(n)};
        return b;
    }
};
static_assert(sizeof(FileNodePtr) == sizeof(void*));
// Every byte here is paid a million times over on a large disk.
static_assert(sizeof(FileNode) == 48);

FileNodePtr FileNode::create(const Attributes& a) {
    size_t len = std::min<size_t>(a.name.size(), std::numeric_limits<uint16_t>::max());
    size_t slot = a.isDirectory ? sizeof(ChildBlock*) : 0;
    void* mem = NodeAllocator::allocate(sizeof(FileNode) + slot + len);
    auto* n = new (mem) FileNode();
    n->flags_ = uint8_t((a.isDirectory ? kDirectory : 0) | (a.isHidden ? kHidden : 0) |
                        (a.isRestricted ? kRestricted : 0));
    if (a.isDirectory)
        n->childSlot() = nullptr;
    char* name = const_cast<char*>(n->nameBytes());
    std::memcpy(name, a.name.data(), len);
    n->nameLength_ = uint16_t(len);
    n->id_ = nextID();
    n->setCloudStatus(a.cloudStatus);
    n->logicalSize_ = a.logicalSize;
    n->allocatedSize_ = a.allocatedSize;
    n->setModificationDate(a.modificationDate);
    if (!a.cachedUrl.empty())
        n->storeUrl(std::string(a.cachedUrl));
    n->parent_ = a.parent;
    n->refCount_.store(1, std::memory_order_relaxed);
    return FileNodePtr::adopt(n);
}

std::string FileNode::kindLabel() const {
    if (isDirectory())
        return "Folder";
    std::string ext(pathExtension(name()));
    if (ext.empty())
        return "File";
    std::transform(ext.begin(), ext.end(), ext.begin(), asciiUpper);
    return ext;
}

std::optional<Timestamp> FileNode::modificationDate() const {
    if (!(flags_ & kHasDate))
        return std::nullopt;
    return modificationDate_;
}

void FileNode::setModificationDate(std::optional<Timestamp> date) {
    setFlag(kHasDate, date.has_value());
    modificationDate_ = date.value_or(0);
}

std::span<const FileNodePtr> FileNode::children() const {
    ChildBlock* b = childBlock();
    if (!b)
        return {};
    return {b->items(), b->size};
}

size_t FileNode::childCount() const {
    ChildBlock* b = childBlock();
    return b ? b->size : 0;
}

void FileNode::clearChildren() {
    if (!childBlock())
        return;
    ChildBlock* b = std::exchange(childSlot(), nullptr);
    FileNodePtr* items = b->items();
    for (uint32_t i = 0; i < b->size; ++i)
        items[i].~FileNodePtr();
    std::free(b);
}

void FileNode::adoptChildren(std::vector<FileNodePtr>&& children) {
    adoptChildLists(std::span<std::vector<FileNodePtr>>(&children, 1));
}

void FileNode::adoptChildLists(std::span<std::vector<FileNodePtr>> lists) {
    clearChildren();
    size_t total = 0;
    for (const std::vector<FileNodePtr>& list : lists)
        total += list.size();
    // Only folders have room for children; a file handed some keeps none.
    if (total == 0 || !isDirectory()) {
        for (std::vector<FileNodePtr>& list : lists)
            std::vector<FileNodePtr>().swap(list);
        return;
    }
    ChildBlock* b = ChildBlock::make(total);
    FileNodePtr* items = b->items();
    for (std::vector<FileNodePtr>& list : lists) {
        for (FileNodePtr& child : list) {
            new (items) FileNodePtr(std::move(child));
            // One lock per child was a tenth of a scan's own work; no reader can be there yet.
            (*items)->parent_ = this;
            ++items;
        }
        std::vector<FileNodePtr>().swap(list);
    }
    childSlot() = b;
}

bool FileNode::removeChild(const FileNode* child) {
    ChildBlock* block = childBlock();
    if (!block)
        return false;
    FileNodePtr* items = block->items();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < block->size; ++i) {
        if (items[i].get() == child)
            continue;
        if (kept != i)
            items[kept] = std::move(items[i]);
        ++kept;
    }
    if (kept == block->size)
        return false;
    for (uint32_t i = kept; i < block->size; ++i)
        items[i].~FileNodePtr();
    block->size = kept;
    return true;
}

bool FileNode::tryRetain() const {
    uint32_t n = refCount_.load(std::memory_order_relaxed);
    while (n != 0) {
        if (refCount_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

FileNodePtr FileNode::parent() const {
    std::lock_guard lock(stripeFor(this));
    if (parent_ && parent_->tryRetain())
        return FileNodePtr::adopt(parent_);
    return {};
}

bool FileNode::isChildOf(const FileNode* folder) const {
    std::lock_guard lock(stripeFor(this));
    return parent_ == folder;
}

void FileNode::setParent(FileNode* parent) {
    std::lock_guard lock(stripeFor(this));
    parent_ = parent;
}

std::optional<std::string> FileNode::cachedUrl() const {
    if (!hasCachedUrl())
        return std::nullopt;
    UrlStripe& stripe = urlStripeFor(this);
    std::lock_guard lock(stripe.mutex);
    auto it = stripe.urls.find(this);
    if (it == stripe.urls.end())
        return std::nullopt;
    return it->second;
}

std::string FileNode::url() const {
    if (std::optional<std::string> cached = cachedUrl())
        return *std::move(cached);
    // A loop, not recursion: a tree can be nested deeper than the stack could follow.
    // `chain` runs from this node up to the last one whose location is not known yet.
    std::vector<const FileNode*> chain{this};
    std::vector<FileNodePtr> keepAlive;
    std::string path;
    bool anchored = false;
    for (;;) {
        FileNodePtr p = chain.back()->parent();
        if (!p)
            break;
        if (std::optional<std::string> known = p->cachedUrl()) {
            path = *std::move(known);
            anchored = true;
            break;
        }
        chain.push_back(p.get());
        keepAlive.push_back(std::move(p));
    }
    size_t level = chain.size();
    if (!anchored) {
        // The chain ends at a node with neither parent nor known location: "/" + name,
        // which is a guess and so is not kept.
        --level;
        path = joinPath("/", chain[level]->name());
    }
    while (level-- > 0) {
        if (path.empty() || path.back() != '/')
            path.push_back('/');
        path.append(chain[level]->name());
        // Ancestors' locations speed up their other descendants; past the longest path
        // the system accepts they would only cost memory (quadratic in the depth).
        if (level == 0 || path.size() <= kMaxCachedAncestorPathLength)
            chain[level]->storeUrl(path);
    }
    return path;
}

void FileNode::cacheUrl(std::string_view path) {
    storeUrl(std::string(path));
}

void FileNode::storeUrl(std::string path) const {
    UrlStripe& stripe = urlStripeFor(this);
    std::lock_guard lock(stripe.mutex);
    stripe.urls.insert_or_assign(this, std::move(path));
    atomicFlags_.fetch_or(kHasUrl, std::memory_order_acq_rel);
}

int64_t FileNode::lastIssuedID() {
    return gNodeCounter.load();
}

void FileNode::destroy(FileNode* node) {
    // Freeing a tree walks it with an explicit list instead of recursion, so a tree
    // thousands of levels deep cannot exhaust the stack. Nodes released while the
    // list is being worked through join it rather than starting a nested walk.
    thread_local std::vector<FileNode*>* pending = nullptr;
    if (pending) {
        pending->push_back(node);
        return;
    }
    std::vector<FileNode*> list{node};
    pending = &list;
    size_t freed = 0;
    while (!list.empty()) {
        ++freed;
        FileNode* n = list.back();
        list.pop_back();
        if (n->childBlock()) {
            for (const FileNodePtr& c : n->children())
                c->setParent(nullptr);
            n->clearChildren();
        }
        if (n->hasCachedUrl()) {
            UrlStripe& stripe = urlStripeFor(n);
            std::lock_guard lock(stripe.mutex);
            stripe.urls.erase(n);
        }
        const size_t size = sizeof(FileNode) + (n->isDirectory() ? sizeof(ChildBlock*) : 0) + n->nameLength_;
        n->~FileNode();
        NodeAllocator::deallocate(n, size);
    }
    pending = nullptr;
    // A whole tree went (a rescan replaced it): its memory goes back to the system rather
    // than staying beside the next tree.
    if (freed >= kLargeTreeNodes)
        NodeAllocator::releaseFreeMemory();
}

bool isInTree(const FileNode& node, const FileNode& root) {
    if (&node == &root)
        return true;
    for (FileNodePtr ancestor = node.parent(); ancestor; ancestor = ancestor->parent())
        if (ancestor.get() == &root)
            return true;
    return false;
}

std::vector<FileNodePtr> outermostNodes(std::span<const FileNodePtr> nodes) {
    std::unordered_set<const FileNode*> given;
    given.reserve(nodes.size());
    for (const FileNodePtr& node : nodes)
        if (node)
            given.insert(node.get());
    // Whether a folder passed on the way up is a given node or lies inside one: the nodes of
    // one folder walk up once between them, not once each. The folders are held meanwhile, so
    // no other node takes the address of one.
    std::unordered_map<const FileNode*, bool> covered;
    std::vector<FileNodePtr> passed;
    std::vector<FileNodePtr> held;
    std::vector<FileNodePtr> result;
    result.reserve(nodes.size());
    std::unordered_set<const FileNode*> taken;
    for (const FileNodePtr& node : nodes) {
        if (!node || !taken.insert(node.get()).second)
            continue;
        bool inside = false;
        passed.clear();
        for (FileNodePtr up = node->parent(); up; up = up->parent()) {
            if (const auto known = covered.find(up.get()); known != covered.end()) {
                inside = known->second;
                break;
            }
            if (given.count(up.get())) {
                inside = true;
                break;
            }
            passed.push_back(up);
        }
        // Those passed are not given themselves: they are covered exactly when what was met
        // above them is.
        for (FileNodePtr& folder : passed) {
            covered.emplace(folder.get(), inside);
            held.push_back(std::move(folder));
        }
        if (!inside)
            result.push_back(node);
    }
    return result;
}

FileNodePtr treeRoot(const FileNodePtr& node) {
    FileNodePtr top = node;
    for (FileNodePtr up = node->parent(); up; up = up->parent())
        top = up;
    return top;
}

std::vector<FileNodePtr> treeRoots(std::span<const FileNodePtr> nodes) {
    // The root above each folder passed on the way up, so the nodes of one folder walk up
    // once between them; the folders are held meanwhile, as in outermostNodes().
    std::unordered_map<const FileNode*, FileNodePtr> rootAbove;
    std::vector<FileNodePtr> passed;
    std::vector<FileNodePtr> held;
    std::vector<FileNodePtr> roots;
    roots.reserve(nodes.size());
    for (const FileNodePtr& node : nodes) {
        if (!node) {
            roots.emplace_back();
            continue;
        }
        FileNodePtr top = node;
        passed.clear();
        for (FileNodePtr up = node->parent(); up; up = up->parent()) {
            if (const auto known = rootAbove.find(up.get()); known != rootAbove.end()) {
                top = known->second;
                break;
            }
            top = up;
            passed.push_back(up);
        }
        for (FileNodePtr& folder : passed) {
            rootAbove.emplace(folder.get(), top);
            held.push_back(std::move(folder));
        }
        roots.push_back(std::move(top));
    }
    return roots;
}

} // namespace qv

#include "panels/BiggestFilesViewModel.h"

#include "model/core/TreeWalk.h"

#include <algorithm>

namespace qv {

namespace {

// A bounded min-heap of candidates. The order puts, among equal sizes, the file met later
// below the one met earlier, so the smallest kept file is the last met of the smallest size:
// a file as large as it does not enter, and a larger one pushes out the latest of the ties.
// What is kept is then exactly the first `limit` files by size, largest first, and ties in
// the order of the walk.
class Winners {
public:
    explicit Winners(size_t limit) : limit_(limit) {}

    // Empty again, with room for the winners.
    void reset() {
        heap_.clear();
        heap_.reserve(std::min<size_t>(limit_, BiggestFilesViewModel::kMaxReserved));
        seq_ = 0;
    }

    void offer(FileNode* node) {
        const Candidate c{node, node->allocatedSize(), seq_++};
        if (heap_.size() < limit_) {
            heap_.push_back(c);
            siftUp(heap_.size() - 1);
        } else if (!heap_.empty() && below(heap_[0], c)) {
            heap_[0] = c;
            siftDown(0);
        }
    }

    // Largest first, ties in the order they were met.
    std::vector<FileNode*> ranked() {
        std::sort(heap_.begin(), heap_.end(),
                  [](const Candidate& a, const Candidate& b) { return below(b, a); });
        std::vector<FileNode*> nodes;
        nodes.reserve(heap_.size());
        for (const Candidate& c : heap_)
            nodes.push_back(c.node);
        return nodes;
    }

private:
    struct Candidate {
        FileNode* node;
        int64_t size;
        uint64_t seq;
    };

    // Whether `a` ranks below `b`: smaller, or as large and met later.
    static bool below(const Candidate& a, const Candidate& b) {
        return a.size < b.size || (a.size == b.size && a.seq > b.seq);
    }

    void siftUp(size_t i) {
        while (i > 0) {
            size_t parent = (i - 1) / 2;
            if (!below(heap_[i], heap_[parent]))
                break;
            std::swap(heap_[i], heap_[parent]);
            i = parent;
        }
    }

    void siftDown(size_t i) {
        for (;;) {
            size_t least = i;
            const size_t left = 2 * i + 1, right = left + 1;
            if (left < heap_.size() && below(heap_[left], heap_[least]))
                least = left;
            if (right < heap_.size() && below(heap_[right], heap_[least]))
                least = right;
            if (least == i)
                return;
            std::swap(heap_[i], heap_[least]);
            i = least;
        }
    }

    std::vector<Candidate> heap_;
    size_t limit_;
    uint64_t seq_ = 0;
};

} // namespace

BiggestFilesViewModel::BiggestFilesViewModel(QObject* parent)
    : QObject(parent), refresh_([this] { Q_EMIT updatingChanged(); }) {}

BiggestFilesViewModel::~BiggestFilesViewModel() = default;

std::string BiggestFilesViewModel::relativePath(const FileNode& node, const FileNode& root) {
    std::vector<FileNodePtr> folders;
    for (FileNodePtr folder = node.parent(); folder && folder.get() != &root; folder = folder->parent())
        folders.push_back(folder);
    std::string path;
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (!path.empty())
            path += '/';
        path += (*it)->name();
    }
    return path;
}

void BiggestFilesViewModel::refresh(const FileNodePtr& root, int64_t limit) {
    if (!root || limit <= 0) {
        refresh_.stop();
        setEntries({});
        return;
    }
    struct State {
        Winners winners;
        std::vector<Entry> entries;
    };
    auto state = std::make_shared<State>(State{Winners{size_t(limit)}, {}});
    PanelRefresh::Steps steps;
    steps.walk = [root, state](BackgroundTreeWalk::Control& control) {
        state->winners.reset();
        state->entries.clear();
        const bool done = walkDepthFirstWhile(
            *root,
            [&](FileNode& node) {
                if (node.isDirectory())
                    return true;
                state->winners.offer(&node);
                return false;
            },
            [&] { return control.keepGoing(); });
        if (!done)
            return false;
        // While the tree cannot change: the winners become references, with their paths.
        for (FileNode* node : state->winners.ranked())
            state->entries.push_back({node->id(), FileNodePtr(node), relativePath(*node, *root),
                                      node->allocatedSize(), node->logicalSize()});
        return true;
    };
    steps.publish = [this, state] { setEntries(std::move(state->entries)); };
    steps.clear = [this] { setEntries({}); };
    refresh_.start(root, std::move(steps));
}

void BiggestFilesViewModel::setEntries(std::vector<Entry> entries) {
    entries_ = std::move(entries);
    Q_EMIT entriesChanged();
}

} // namespace qv

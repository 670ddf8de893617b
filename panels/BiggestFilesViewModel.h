#pragma once

#include "model/core/FileNode.h"
#include "panels/PanelRefresh.h"

#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The largest files of the scanned tree by allocated size. Every folder is entered,
// application bundles and other packages too, so the files inside compete one by one;
// folders themselves never are entries. GUI thread only; a large tree is walked on a worker
// (PanelRefresh), meanwhile the entries stay those of the last refresh of the same tree, or
// none.
class BiggestFilesViewModel : public QObject {
    Q_OBJECT

public:
    // An entry's id, path and sizes are copied from the node at the refresh and keep those
    // values until the next one, also after the node left the tree.
    struct Entry {
        int64_t id = 0; // the node's id
        FileNodePtr node;
        std::string relativePath; // raw bytes, from the scan root
        int64_t allocatedSize = 0;
        int64_t logicalSize = 0;
    };

    // Room reserved up front for the winners at most; a larger limit grows as files come.
    static constexpr int64_t kMaxReserved = 4096;

    explicit BiggestFilesViewModel(QObject* parent = nullptr);
    ~BiggestFilesViewModel() override;

    // Largest first; files of equal size in the order the walk met them.
    const std::vector<Entry>& entries() const { return entries_; }
    // The `limit` largest files under `root`; none, or a limit of 0 or less, gives no
    // entries. A file as large as the smallest kept one does not displace it. Announces
    // entriesChanged on every assignment: once when the refresh is done here, or when the
    // walk went to a worker, once its result is in (and once before, when the entries of
    // another tree make way). A later refresh drops an earlier one still under way.
    void refresh(const FileNodePtr& root, int64_t limit);
    // Whether a refresh is under way on a worker.
    bool isUpdating() const { return refresh_.isUpdating(); }
    // See PanelRefresh::setForegroundBudget().
    void setForegroundBudget(size_t nodes) { refresh_.setForegroundBudget(nodes); }

    // The names of the folders between `root` and `node`, top down, joined by "/": empty for
    // a child of the root. Stops at a node without parent when `root` is not an ancestor.
    static std::string relativePath(const FileNode& node, const FileNode& root);

Q_SIGNALS:
    void entriesChanged();
    void updatingChanged();

private:
    void setEntries(std::vector<Entry> entries);

    std::vector<Entry> entries_;
    PanelRefresh refresh_;
};

} // namespace qv

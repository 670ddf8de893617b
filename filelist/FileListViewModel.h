#pragma once

#include "filelist/FileListSorter.h"
#include "model/core/FileNode.h"

#include <QObject>

#include <memory>
#include <vector>

namespace qv {

// What the folder list shows of the focused folder: its children split into the sorted
// table rows, the "Smaller objects" summary and the "Hidden items" summary, and the table's
// sort order. Pure: it reads the nodes and the values it is given, never a widget or a
// store. GUI thread only.
//
// Every rebuild publishes displayRows, smallerNodes and hiddenNodes in that order, each
// announced whether or not it changed, then rowsChanged once.
//
// The focused folder is held strongly between updates: the tree has no weak references.
// The view hands every focus change on at once, so a replaced tree is let go at the update
// that replaces it; until then the rows hold the folder's children anyway.
class FileListViewModel : public QObject {
    Q_OBJECT

public:
    explicit FileListViewModel(QObject* parent = nullptr);
    ~FileListViewModel() override;

    // Size, largest first.
    static std::vector<FileListSortComparator> initialSortOrder();

    const std::vector<FileListSortComparator>& sortOrder() const { return sortOrder_; }
    // Rebuilds the rows in every case; announces sortOrderAboutToChange before the rebuild
    // and sortOrderChanged after it only when the order differs from the one held.
    void setSortOrder(std::vector<FileListSortComparator> order);

    const std::vector<FileNodePtr>& displayRows() const { return *displayRows_; }
    // The same rows, shared: a holder keeps them as they were published without copying a
    // reference per row. A large list a rebuild replaced lets go of its references on a
    // background thread: a million of them, in display order, cost a frame.
    std::shared_ptr<const std::vector<FileNodePtr>> sharedDisplayRows() const { return displayRows_; }
    const std::vector<FileNodePtr>& smallerNodes() const { return smallerNodes_; }
    const std::vector<FileNodePtr>& hiddenNodes() const { return hiddenNodes_; }

    // Stores the inputs and rebuilds. `thresholdPercent` is a fraction of the folder's
    // allocated size (0.01 is one percent).
    void update(const FileNodePtr& focusedNode, double thresholdPercent, bool groupHiddenItems,
                bool sortFoldersToTop);
    // Recomputes the rows from the current children of the folder shown last, with the
    // settings used last; the cleanup operations call it after changing the tree.
    void rebuild();

    // The rows ordered by sortOrder, folders before files when asked.
    std::vector<FileNodePtr> sortRows(std::vector<FileNodePtr> rows, bool foldersFirst);

    const FileNodePtr& lastFocusedNode() const { return lastFocusedNode_; }
    double lastThresholdPercent() const { return lastThresholdPercent_; }
    bool lastGroupHiddenItems() const { return lastGroupHiddenItems_; }
    bool lastSortFoldersToTop() const { return lastSortFoldersToTop_; }

    // Hidden children under 1 GiB are grouped when grouping is on and their folder's size is
    // 0 or less or they are below 2 % of it.
    static bool isHiddenGroupMember(const FileNode& child, int64_t folderSize, bool groupHiddenItems);
    static constexpr int64_t kHiddenGroupLimit = 1073741824;

Q_SIGNALS:
    void sortOrderAboutToChange();
    void sortOrderChanged();
    void displayRowsChanged();
    void smallerNodesChanged();
    void hiddenNodesChanged();
    // After the three lists of one rebuild are published.
    void rowsChanged();

private:
    std::vector<FileListSortComparator> sortOrder_ = initialSortOrder();
    std::shared_ptr<const std::vector<FileNodePtr>> displayRows_;
    std::vector<FileNodePtr> smallerNodes_;
    std::vector<FileNodePtr> hiddenNodes_;
    FileNodePtr lastFocusedNode_;
    double lastThresholdPercent_ = 0;
    bool lastGroupHiddenItems_ = false;
    bool lastSortFoldersToTop_ = false;
    FileListSorter sorter_;
};

} // namespace qv

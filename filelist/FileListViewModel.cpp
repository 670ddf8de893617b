/*
 * Splits a folder's children into three lists and publishes them. Both update and setSortOrder
 * store their input in members and then run rebuild, which takes its settings from those members
 * and so can also be called alone. Each child lands in exactly one list: the hidden group is
 * tested first, then the size threshold, and what is left is sorted for the table.
 */
#include "filelist/FileListViewModel.h"

#include "model/ScanCoordinator.h"

namespace qv {

namespace {

// The deleter runs when the last holder lets go, which may be a holder of sharedDisplayRows long
// after the rebuild that replaced the list. It moves the references out first, so the delete frees
// only an emptied vector.
std::shared_ptr<const std::vector<FileNodePtr>> share(std::vector<FileNodePtr> rows) {
    return std::shared_ptr<std::vector<FileNodePtr>>(new std::vector<FileNodePtr>(std::move(rows)),
                                                     [](std::vector<FileNodePtr>* list) {
                                                         releaseReferences(std::move(*list));
                                                         delete list;
                                                     });
}

} // namespace

FileListViewModel::FileListViewModel(QObject* parent) : QObject(parent), displayRows_(share({})) {}

FileListViewModel::~FileListViewModel() = default;

std::vector<FileListSortComparator> FileListViewModel::initialSortOrder() {
    return {{FileListSortKey::allocatedSize, true}};
}

void FileListViewModel::setSortOrder(std::vector<FileListSortComparator> order) {
    if (order == sortOrder_) {
        sortOrder_ = std::move(order);
        rebuild();
        return;
    }
    // Listeners still see the old order together with the old rows here; at sortOrderChanged both
    // are new.
    Q_EMIT sortOrderAboutToChange();
    sortOrder_ = std::move(order);
    rebuild();
    Q_EMIT sortOrderChanged();
}

void FileListViewModel::update(const FileNodePtr& focusedNode, double thresholdPercent, bool groupHiddenItems,
                               bool sortFoldersToTop) {
    lastFocusedNode_ = focusedNode;
    lastThresholdPercent_ = thresholdPercent;
    lastGroupHiddenItems_ = groupHiddenItems;
    lastSortFoldersToTop_ = sortFoldersToTop;
    rebuild();
}

bool FileListViewModel::isHiddenGroupMember(const FileNode& child, int64_t folderSize,
                                            bool groupHiddenItems) {
    if (!groupHiddenItems || !child.isHidden() || child.allocatedSize() >= kHiddenGroupLimit)
        return false;
    // The 2 % bound is the tighter one for folders under 50 GiB; above that the 1 GiB limit
    // decides. In a folder of 1000 bytes a hidden child of 19 is grouped and one of 20 is not.
    return folderSize <= 0 || double(child.allocatedSize()) < 0.02 * double(folderSize);
}

void FileListViewModel::rebuild() {
    // With no folder the span stays empty, and the three lists are still published, all empty.
    const FileNodePtr folder = lastFocusedNode_;
    std::span<const FileNodePtr> children;
    int64_t folderSize = 0;
    double threshold = 0;
    if (folder) {
        children = folder->children();
        folderSize = folder->allocatedSize();
        // The comparison below is strict: with 0.01 and a folder of 1000 bytes the threshold is
        // 10, so a child of 9 is folded and one of 10 keeps its row.
        threshold = lastThresholdPercent_ * double(folderSize);
        sorter_.setFolder(folder->id());
    }

    // Folded children are marked by their place among the children: the same test as a set
    // of their ids, without hashing every child.
    std::vector<FileNodePtr> smaller;
    std::vector<FileNodePtr> hidden;
    std::vector<bool> isFolded(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        const FileNodePtr& child = children[i];
        if (isHiddenGroupMember(*child, folderSize, lastGroupHiddenItems_))
            hidden.push_back(child);
        else if (double(child->allocatedSize()) < threshold)
            smaller.push_back(child);
        else
            continue;
        isFolded[i] = true;
    }
    std::vector<FileNodePtr> display;
    display.reserve(children.size() - smaller.size() - hidden.size());
    for (size_t i = 0; i < children.size(); ++i)
        if (!isFolded[i])
            display.push_back(children[i]);

    displayRows_ = share(sortRows(std::move(display), lastSortFoldersToTop_));
    // A slot on this signal sees the new rows beside the smaller and hidden lists of the previous
    // rebuild; only from hiddenNodesChanged on do the three match.
    Q_EMIT displayRowsChanged();
    smallerNodes_ = std::move(smaller);
    Q_EMIT smallerNodesChanged();
    hiddenNodes_ = std::move(hidden);
    Q_EMIT hiddenNodesChanged();
    Q_EMIT rowsChanged();
}

std::vector<FileNodePtr> FileListViewModel::sortRows(std::vector<FileNodePtr> rows, bool foldersFirst) {
    return sorter_.sorted(std::move(rows), sortOrder_, foldersFirst);
}

} // namespace qv

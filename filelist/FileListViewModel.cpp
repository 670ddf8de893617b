#include "filelist/FileListViewModel.h"

#include <unordered_set>

namespace qv {

FileListViewModel::FileListViewModel(QObject* parent) : QObject(parent) {}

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
    return folderSize <= 0 || double(child.allocatedSize()) < 0.02 * double(folderSize);
}

void FileListViewModel::rebuild() {
    const FileNodePtr folder = lastFocusedNode_;
    std::span<const FileNodePtr> children;
    int64_t folderSize = 0;
    double threshold = 0;
    if (folder) {
        children = folder->children();
        folderSize = folder->allocatedSize();
        threshold = lastThresholdPercent_ * double(folderSize);
        sorter_.setFolder(folder->id());
    }

    std::vector<FileNodePtr> smaller;
    std::vector<FileNodePtr> hidden;
    for (const FileNodePtr& child : children) {
        if (isHiddenGroupMember(*child, folderSize, lastGroupHiddenItems_))
            hidden.push_back(child);
        else if (double(child->allocatedSize()) < threshold)
            smaller.push_back(child);
    }
    std::unordered_set<int64_t> folded;
    folded.reserve(smaller.size() + hidden.size());
    for (const auto* list : {&smaller, &hidden})
        for (const FileNodePtr& node : *list)
            folded.insert(node->id());
    std::vector<FileNodePtr> display;
    display.reserve(children.size() - std::min(children.size(), folded.size()));
    for (const FileNodePtr& child : children)
        if (folded.empty() || !folded.count(child->id()))
            display.push_back(child);

    displayRows_ = sortRows(std::move(display), lastSortFoldersToTop_);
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

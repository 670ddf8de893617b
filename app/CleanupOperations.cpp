#include "app/CleanupOperations.h"

#include "app/CleanupTotals.h"
#include "filelist/FileListViewModel.h"
#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/Saturating.h"
#include "model/SettingsStore.h"
#include "model/TreeMutator.h"
#include "panels/BiggestFilesViewModel.h"
#include "panels/CategoriesViewModel.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace qv {

QString ActiveSheet::id() const {
    switch (kind) {
    case Kind::trash:
        return QStringLiteral("trash");
    case Kind::move:
        return QStringLiteral("move");
    case Kind::itemInfo:
        return QStringLiteral("itemInfo");
    }
    return {};
}

struct CleanupOperations::Removal {
    std::vector<OperationError> errors;
    // Allocated bytes of the removed nodes that own their storage.
    int64_t reclaimed = 0;
};

CleanupOperations::CleanupOperations(Models models, FileOperations* fileOperations,
                                     FolderChooser chooseFolder, QObject* parent)
    : QObject(parent), models_(models), fileOperations_(fileOperations),
      chooseFolder_(std::move(chooseFolder)) {}

CleanupOperations::~CleanupOperations() = default;

QString CleanupOperations::detachedMessage() {
    return QStringLiteral("It is no longer part of a scanned tree. Rescan its source to act on it.");
}

bool CleanupOperations::isInLiveTree(const FileNode& node) const {
    const FileNodePtr& shown = models_.map->rootNode();
    if (shown && isInTree(node, *shown))
        return true;
    if (!models_.holdsTree)
        return false;
    const FileNode* top = &node;
    FileNodePtr holder;
    for (FileNodePtr up = node.parent(); up; up = up->parent())
        holder = up;
    if (holder)
        top = holder.get();
    return models_.holdsTree(*top);
}

OperationError CleanupOperations::errorFor(const FileNode& node, std::string message) {
    return {QUuid::createUuid(), std::string(node.name()), std::move(message)};
}

OperationError CleanupOperations::detachedError(const FileNode& node) {
    return errorFor(node, detachedMessage().toStdString());
}

void CleanupOperations::setActiveSheet(std::optional<ActiveSheet> sheet) {
    const bool wasShown = activeSheet_.has_value();
    activeSheet_ = std::move(sheet);
    if (wasShown || activeSheet_)
        Q_EMIT activeSheetChanged();
}

void CleanupOperations::requestSheet(ActiveSheet::Kind kind, const std::vector<FileNodePtr>& nodes) {
    std::vector<FileNodePtr> shown;
    std::vector<OperationError> refused;
    for (const FileNodePtr& node : nodes) {
        if (isInLiveTree(*node))
            shown.push_back(node);
        else
            refused.push_back(detachedError(*node));
    }
    // Stale items on the list are simply not offered; only a request left with nothing to
    // offer says why.
    if (shown.empty()) {
        if (!refused.empty())
            report(std::move(refused));
        return;
    }
    setActiveSheet(ActiveSheet{kind, outermostNodes(shown)});
}

void CleanupOperations::requestTrashOfCleanupList() {
    requestSheet(ActiveSheet::Kind::trash, models_.cleanupList->trashableItems());
}

void CleanupOperations::requestMoveOfCleanupList() {
    requestSheet(ActiveSheet::Kind::move, models_.cleanupList->items());
}

void CleanupOperations::requestTrash(const FileNodePtr& node) {
    if (node)
        requestSheet(ActiveSheet::Kind::trash, {node});
}

void CleanupOperations::requestMove(const FileNodePtr& node) {
    if (node)
        requestSheet(ActiveSheet::Kind::move, {node});
}

void CleanupOperations::showItemInfo(const FileNodePtr& node) {
    if (node)
        setActiveSheet(ActiveSheet{ActiveSheet::Kind::itemInfo, {node}});
}

void CleanupOperations::dismissSheet() {
    setActiveSheet(std::nullopt);
}

void CleanupOperations::confirmTrash() {
    if (!activeSheet_ || activeSheet_->kind != ActiveSheet::Kind::trash)
        return;
    const std::vector<FileNodePtr> nodes = std::move(activeSheet_->nodes);
    setActiveSheet(std::nullopt);

    Removal removal = removeFromTree(nodes, [this](const FileNode&, const std::string& path) {
        return fileOperations_->moveToTrash(path, {});
    });
    refreshAfterTreeChange();
    if (!removal.errors.empty())
        report(std::move(removal.errors));
    if (removal.reclaimed >= kReclaimedBannerThreshold && !coffeeMomentShownThisSession_) {
        coffeeMomentShownThisSession_ = true;
        coffeeMomentBytes_ = removal.reclaimed;
        Q_EMIT coffeeMomentBytesChanged();
    }
}

void CleanupOperations::confirmMove() {
    if (!activeSheet_ || activeSheet_->kind != ActiveSheet::Kind::move)
        return;
    std::vector<FileNodePtr> nodes = std::move(activeSheet_->nodes);
    setActiveSheet(std::nullopt);
    // The sheet closes first; the folder chooser follows once it is gone.
    QTimer::singleShot(0, this, [this, nodes = std::move(nodes)] { moveItems(nodes); });
}

void CleanupOperations::moveItems(const std::vector<FileNodePtr>& nodes) {
    const std::optional<std::string> folder = chooseDestinationFolder();
    if (!folder)
        return;
    Removal removal = removeFromTree(nodes, [this, &folder](const FileNode& node, const std::string& path) {
        return fileOperations_->moveItem(path, joinPath(*folder, node.name()), {});
    });
    refreshAfterTreeChange();
    if (!removal.errors.empty())
        report(std::move(removal.errors));
}

void CleanupOperations::copyCleanupList() {
    std::vector<FileNodePtr> nodes = models_.cleanupList->items();
    if (nodes.empty())
        return;
    QTimer::singleShot(0, this, [this, nodes = std::move(nodes)] { copyItems(nodes); });
}

void CleanupOperations::copyItemToChosenFolder(const FileNodePtr& node) {
    if (!node)
        return;
    QTimer::singleShot(0, this, [this, node] { copyItems({node}); });
}

void CleanupOperations::copyItems(const std::vector<FileNodePtr>& nodes) {
    const std::optional<std::string> folder = chooseDestinationFolder();
    if (!folder)
        return;
    std::vector<OperationError> errors;
    for (const FileNodePtr& node : outermostNodes(nodes)) {
        // Checked after the chooser: the tree may have been replaced while it was open.
        if (!isInLiveTree(*node)) {
            errors.push_back(detachedError(*node));
            continue;
        }
        const FileOperationResult result =
            fileOperations_->copyItem(node->url(), joinPath(*folder, node->name()), {});
        if (!result.succeeded())
            errors.push_back(errorFor(*node, result.message));
    }
    if (!errors.empty())
        report(std::move(errors));
}

std::optional<std::string> CleanupOperations::chooseDestinationFolder() {
    const ChosenFolder chosen =
        chooseFolder_ ? chooseFolder_({QStringLiteral("Choose Destination"), {}}) : ChosenFolder::cancelled();
    switch (chosen.outcome) {
    case ChosenFolder::Outcome::chosen:
        return chosen.path;
    case ChosenFolder::Outcome::cancelled:
        return std::nullopt;
    case ChosenFolder::Outcome::unusable:
        report({OperationError{QUuid::createUuid(), chosen.path, chosen.message.toStdString()}});
        return std::nullopt;
    }
    return std::nullopt;
}

CleanupOperations::Removal CleanupOperations::removeFromTree(
    const std::vector<FileNodePtr>& nodes,
    const std::function<FileOperationResult(const FileNode&, const std::string&)>& operation) {
    Removal removal;
    std::vector<FileNodePtr> removed;
    for (const FileNodePtr& node : outermostNodes(nodes)) {
        if (!isInLiveTree(*node)) {
            removal.errors.push_back(detachedError(*node));
            continue;
        }
        // The location is read while the node still hangs in the tree.
        const FileOperationResult result = operation(*node, node->url());
        if (!result.succeeded()) {
            removal.errors.push_back(errorFor(*node, result.message));
            continue;
        }
        moveFocusOutOf(*node);
        if (!node->sharesStorage())
            removal.reclaimed = satAdd(removal.reclaimed, node->allocatedSize());
        removed.push_back(node);
    }
    if (!removed.empty()) {
        // Once for the whole operation: the tree loses all of them in one pass (thousands
        // from one folder would otherwise cost a pass over its children each), the map
        // lays itself out again once, the history loses every removed folder at once, and
        // the cleanup list announces one change. Until then every removed node still
        // hangs in the tree, so the focus repair above saw their real parents.
        TreeMutator::remove(removed);
        models_.map->refreshSpaceAccounting();
        models_.map->bumpTreeRevision();
        models_.map->pruneHistory();
        std::vector<const FileNode*> gone;
        gone.reserve(removed.size());
        for (const FileNodePtr& node : removed)
            gone.push_back(node.get());
        forgetListedItemsInside(std::move(gone));
    }
    return removal;
}

void CleanupOperations::moveFocusOutOf(const FileNode& node) {
    const FileNodePtr focused = models_.map->focusedNode();
    for (FileNodePtr up = focused; up; up = up->parent()) {
        if (up.get() != &node)
            continue;
        FileNodePtr parent = node.parent();
        models_.map->setFocusedNode(parent ? parent : models_.map->rootNode());
        return;
    }
}

void CleanupOperations::forgetListedItemsInside(std::vector<const FileNode*> removed) {
    std::sort(removed.begin(), removed.end());
    std::vector<FileNodePtr> done;
    for (const FileNodePtr& item : models_.cleanupList->items())
        if (liesInAny(*item, removed))
            done.push_back(item);
    models_.cleanupList->remove(done);
}

void CleanupOperations::removeDownloadsOfCleanupList() {
    const std::vector<FileNodePtr> downloaded = models_.cleanupList->downloadedItems();
    if (!downloaded.empty())
        evict(outermostNodes(downloaded));
}

void CleanupOperations::removeDownload(const FileNodePtr& node) {
    if (node)
        evict({node});
}

void CleanupOperations::evict(const std::vector<FileNodePtr>& nodes) {
    std::vector<OperationError> errors;
    std::vector<const FileNode*> evicted;
    for (const FileNodePtr& node : nodes) {
        if (!isInLiveTree(*node)) {
            errors.push_back(detachedError(*node));
            continue;
        }
        const FileOperationResult result = fileOperations_->evictItem(node->url());
        if (!result.succeeded()) {
            errors.push_back(errorFor(*node, result.message));
            continue;
        }
        TreeMutator::evict(*node);
        evicted.push_back(node.get());
    }
    // Without an eviction the tree is as it was, and so are the views of it.
    if (!evicted.empty()) {
        models_.map->refreshSpaceAccounting();
        models_.map->bumpTreeRevision();
        forgetListedItemsInside(std::move(evicted));
        refreshAfterTreeChange();
    }
    if (!errors.empty())
        report(std::move(errors));
}

void CleanupOperations::refreshAfterTreeChange() {
    if (models_.fileList)
        models_.fileList->rebuild();
    if (models_.biggestFiles)
        models_.biggestFiles->refresh(models_.map->rootNode(), models_.settings->biggestFilesLimit());
    if (models_.categories)
        models_.categories->refresh(models_.map->rootNode());
}

void CleanupOperations::report(std::vector<OperationError> errors) {
    operationErrors_ = std::move(errors);
    showingErrorAlert_ = true;
    Q_EMIT errorAlertChanged();
}

QString CleanupOperations::errorAlertMessage() const {
    QStringList lines;
    lines.reserve(qsizetype(operationErrors_.size()));
    for (const OperationError& error : operationErrors_)
        lines << QString::fromUtf8(error.nodeName.data(), qsizetype(error.nodeName.size())) +
                     QStringLiteral(": ") + QString::fromStdString(error.message);
    return lines.join(u'\n');
}

void CleanupOperations::acknowledgeErrorAlert() {
    operationErrors_.clear();
    if (std::exchange(showingErrorAlert_, false))
        Q_EMIT errorAlertChanged();
}

void CleanupOperations::dismissCoffeeMoment() {
    if (std::exchange(coffeeMomentBytes_, std::nullopt))
        Q_EMIT coffeeMomentBytesChanged();
}

} // namespace qv

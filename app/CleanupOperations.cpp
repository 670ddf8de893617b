#include "app/CleanupOperations.h"

#include "app/CleanupTexts.h"
#include "app/CleanupTotals.h"
#include "filelist/FileListViewModel.h"
#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/ScanCoordinator.h"
#include "model/ScanSource.h"
#include "model/SettingsStore.h"
#include "model/core/Paths.h"
#include "model/core/Saturating.h"
#include "model/core/TreeLock.h"
#include "model/core/TreeMutator.h"
#include "model/core/TreePathIndex.h"
#include "panels/BiggestFilesViewModel.h"
#include "panels/CategoriesViewModel.h"
#include "platform/ErrorText.h"

#include <QMetaObject>
#include <QStringList>

#include <algorithm>
#include <deque>
#include <iterator>
#include <system_error>
#include <unordered_set>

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

namespace {

// How often the worker's finished items are taken in at most: items that finish in a burst
// are applied to the trees together, so thousands of quick ones cost a few passes over
// their folders, not one pass each.
constexpr int kDrainIntervalMs = 50;
constexpr int kProgressIntervalMs = 100;

} // namespace

// The GUI thread's side of a running batch. The worker holds the paths; the nodes stay here.
struct CleanupOperations::RunningBatch {
    FileBatch::Kind kind = FileBatch::Kind::trash;
    // One per item of the worker, in its order: the node the user picked.
    std::vector<FileNodePtr> nodes;
    // Trash: whether the item's bytes stay on its volume until the Trash is emptied.
    std::vector<bool> keepsSpace;
    std::vector<bool> answered;
    // Move and copy: the roots of the trees holding the destination folder, in the order
    // the worker reads the item back for them.
    std::vector<FileNodePtr> landingRoots;
    // Move and copy: the folder every item goes into.
    std::string destinationFolder;
    std::unique_ptr<FileBatch> worker;
    std::vector<OperationError> errors;
    size_t done = 0;
    // Items the file layer stopped in the middle and put back.
    size_t stoppedInside = 0;
    int64_t reclaimed = 0;
    bool treesChanged = false;
    // A slice changed the tree on screen and brought the folder list up to date with it.
    bool listFollowed = false;
    // Nodes that left a tree, let go of in the background at the end.
    std::vector<FileNodePtr> released;
    QElapsedTimer running;
    // Items the worker has finished that are not applied yet, oldest first.
    std::deque<FileBatch::Outcome> pending;
    // The worker has answered for every item; the batch ends once `pending` is applied.
    bool workerFinished = false;
    std::vector<std::pair<std::string, std::optional<VolumeCapacity>>> capacities;
    // The lookups by path into the held trees, kept from one slice to the next, so a large
    // folder's names are read once per batch.
    std::vector<TreePathIndex> trees;
};

// What one slice does to the trees, gathered before any of them changes: lookups by path
// read the trees as they were.
struct CleanupOperations::SliceChange {
    std::vector<FileNodePtr> leaving;
    std::unordered_set<const FileNode*> leavingSet;
    // Of `leaving`, the nodes whose going gives their space back (one node an item, in the
    // tree it was picked from where that tree is still held): the rest leave for nothing.
    std::unordered_set<const FileNode*> reclaiming;
    std::vector<std::pair<FileNodePtr, FileNodePtr>> arriving;  // folder, new child
    std::vector<std::pair<FileNodePtr, FileNodePtr>> refreshed; // node, its fresh content
    std::vector<FileNodePtr> evicted;
    std::vector<FileNodePtr> changedRoots;

    void touched(const FileNodePtr& root) {
        if (std::find(changedRoots.begin(), changedRoots.end(), root) == changedRoots.end())
            changedRoots.push_back(root);
    }
};

CleanupOperations::CleanupOperations(Models models, FileOperations* fileOperations,
                                     FolderChooser chooseFolder, QObject* parent)
    : QObject(parent), models_(models), fileOperations_(fileOperations),
      chooseFolder_(std::move(chooseFolder)) {
    progressTimer_.setInterval(kProgressIntervalMs);
    connect(&progressTimer_, &QTimer::timeout, this, &CleanupOperations::updateBatchProgress);
    drainTimer_.setSingleShot(true);
    connect(&drainTimer_, &QTimer::timeout, this, &CleanupOperations::drainBatch);
    sliceTimer_.setSingleShot(true);
    sliceTimer_.setInterval(0);
    connect(&sliceTimer_, &QTimer::timeout, this, &CleanupOperations::applySlice);
}

CleanupOperations::~CleanupOperations() {
    if (!batch_)
        return;
    // Waits for the item in the works: the file layer finishes it or puts it back.
    batch_->worker.reset();
    std::vector<FileNodePtr> released = std::move(batch_->nodes);
    released.insert(released.end(), batch_->released.begin(), batch_->released.end());
    batch_.reset();
    models_.cleanupList->unlock();
    releaseInBackground(std::move(released));
}

QString CleanupOperations::detachedMessage() {
    return tr("It is no longer part of a scanned tree. Rescan its source to act on it.");
}

std::vector<FileNodePtr> CleanupOperations::heldRoots() const {
    std::vector<FileNodePtr> roots;
    if (const FileNodePtr& shown = models_.map->rootNode())
        roots.push_back(shown);
    if (models_.heldTrees)
        for (FileNodePtr& root : models_.heldTrees())
            if (root && std::find(roots.begin(), roots.end(), root) == roots.end())
                roots.push_back(std::move(root));
    return roots;
}

bool CleanupOperations::isInLiveTree(const FileNode& node) const {
    const FileNodePtr held[] = {FileNodePtr(const_cast<FileNode*>(&node))};
    return bool(liveRootsOf(held).front());
}

std::vector<FileNodePtr> CleanupOperations::liveRootsOf(std::span<const FileNodePtr> nodes) const {
    std::vector<FileNodePtr> roots = treeRoots(nodes);
    const std::vector<FileNodePtr> held = heldRoots();
    const FileNodePtr& shown = models_.map->rootNode();
    // The tree on screen may be rooted inside a larger one: it holds what lies under its root.
    const bool shownIsInside = shown && shown->parent();
    for (size_t i = 0; i < roots.size(); ++i) {
        if (!roots[i])
            continue;
        if (shownIsInside && isInTree(*nodes[i], *shown))
            continue;
        if (std::find(held.begin(), held.end(), roots[i]) == held.end())
            roots[i] = nullptr;
    }
    return roots;
}

bool CleanupOperations::trashKeepsSpace(const FileNode& node) const {
    return models_.trashKeepsSpace ? models_.trashKeepsSpace(node) : true;
}

QString CleanupOperations::trashSheetMessage(const std::vector<FileNodePtr>& nodes) const {
    QString message = reclaimMessage(nodes);
    if (std::any_of(nodes.begin(), nodes.end(), [this](const FileNodePtr& n) { return trashKeepsSpace(*n); }))
        message += u' ' + trashKeepsSpaceNote();
    return message;
}

// Copies the name into the error, so the alert can still be written after the node itself is gone.
OperationError CleanupOperations::errorFor(const FileNode& node, std::string message) {
    return {QUuid::createUuid(), std::string(node.name()), std::move(message)};
}

OperationError CleanupOperations::detachedError(const FileNode& node) {
    return errorFor(node, detachedMessage().toStdString());
}

// Signals whenever a sheet was open or is open now, so replacing one sheet with another is
// announced too; only clearing when there was none stays silent.
void CleanupOperations::setActiveSheet(std::optional<ActiveSheet> sheet) {
    const bool wasShown = activeSheet_.has_value();
    activeSheet_ = std::move(sheet);
    if (wasShown || activeSheet_)
        Q_EMIT activeSheetChanged();
}

void CleanupOperations::requestSheet(ActiveSheet::Kind kind, const std::vector<FileNodePtr>& nodes) {
    // One operation at a time: the next one could act on items the running one is moving.
    if (batch_)
        return;
    std::vector<FileNodePtr> shown;
    std::vector<OperationError> refused;
    const std::vector<FileNodePtr> roots = liveRootsOf(nodes);
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (roots[i])
            shown.push_back(nodes[i]);
        else
            refused.push_back(detachedError(*nodes[i]));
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

// Showing information changes no file, so the node goes straight to the sheet without the
// live-tree check.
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
    startBatch(FileBatch::Kind::trash, nodes, {});
}

void CleanupOperations::confirmMove() {
    if (!activeSheet_ || activeSheet_->kind != ActiveSheet::Kind::move)
        return;
    // The deferred lambda needs its own copy of the nodes, because the sheet is gone by the time
    // it runs.
    std::vector<FileNodePtr> nodes = std::move(activeSheet_->nodes);
    setActiveSheet(std::nullopt);
    // The sheet closes first; the folder chooser follows once it is gone.
    QTimer::singleShot(0, this, [this, nodes = std::move(nodes)] { moveItems(nodes); });
}

void CleanupOperations::moveItems(const std::vector<FileNodePtr>& nodes) {
    if (batch_)
        return;
    if (const std::optional<std::string> folder = chooseDestinationFolder())
        startBatch(FileBatch::Kind::move, nodes, *folder);
}

void CleanupOperations::copyCleanupList() {
    std::vector<FileNodePtr> nodes = models_.cleanupList->items();
    if (nodes.empty() || batch_)
        return;
    QTimer::singleShot(0, this, [this, nodes = std::move(nodes)] { copyItems(nodes); });
}

void CleanupOperations::copyItemToChosenFolder(const FileNodePtr& node) {
    if (!node || batch_)
        return;
    QTimer::singleShot(0, this, [this, node] { copyItems({node}); });
}

void CleanupOperations::copyItems(const std::vector<FileNodePtr>& nodes) {
    if (batch_)
        return;
    if (const std::optional<std::string> folder = chooseDestinationFolder())
        startBatch(FileBatch::Kind::copy, nodes, *folder);
}

std::optional<std::string> CleanupOperations::chooseDestinationFolder() {
    const ChosenFolder chosen =
        chooseFolder_ ? chooseFolder_({tr("Choose Destination"), {}}) : ChosenFolder::cancelled();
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

void CleanupOperations::startBatch(FileBatch::Kind kind, const std::vector<FileNodePtr>& nodes,
                                   const std::string& chosenFolder) {
    if (batch_)
        return;
    auto batch = std::make_unique<RunningBatch>();
    batch->kind = kind;
    const std::string folder = lexicallyNormalPath(chosenFolder);
    batch->destinationFolder = folder;
    const bool transfers = kind == FileBatch::Kind::move || kind == FileBatch::Kind::copy;

    // The trees that take in what lands in the destination folder, and the volumes whose
    // figures change: those of every held tree the operation reaches.
    const std::vector<FileNodePtr> roots = heldRoots();
    std::vector<TreePathIndex> trees(roots.begin(), roots.end());
    std::vector<bool> reached(trees.size(), false);
    if (transfers)
        for (size_t t = 0; t < trees.size(); ++t)
            if (trees[t].find(folder)) {
                batch->landingRoots.push_back(roots[t]);
                reached[t] = true;
            }

    std::vector<FileBatch::Item> items;
    // Checked here and not only when the sheet opened: the tree may have been replaced while
    // the folder chooser was up.
    const std::vector<FileNodePtr> outermost = outermostNodes(nodes);
    const std::vector<FileNodePtr> itemRoots = liveRootsOf(outermost);
    std::vector<std::pair<const FileNode*, std::string>> rootPaths;
    for (size_t i = 0; i < outermost.size(); ++i) {
        const FileNodePtr& node = outermost[i];
        if (!itemRoots[i]) {
            batch->errors.push_back(detachedError(*node));
            continue;
        }
        FileBatch::Item item;
        // The location is read while the node still hangs in the tree.
        item.path = node->url();
        if (transfers)
            item.destination = joinPath(folder, node->name());
        auto rootPath = std::find_if(rootPaths.begin(), rootPaths.end(),
                                     [&](const auto& known) { return known.first == itemRoots[i].get(); });
        if (rootPath == rootPaths.end())
            rootPath = rootPaths.emplace(rootPaths.end(), itemRoots[i].get(), itemRoots[i]->url());
        item.scanRoot = rootPath->second;
        item.bytes = node->logicalSize();
        item.landingTrees = int(batch->landingRoots.size());
        for (size_t t = 0; t < trees.size(); ++t) {
            if (!trees[t].covers(item.path))
                continue;
            reached[t] = true;
            if (kind == FileBatch::Kind::move)
                ++item.sourceTrees;
        }
        batch->nodes.push_back(node);
        batch->keepsSpace.push_back(kind == FileBatch::Kind::trash && trashKeepsSpace(*node));
        items.push_back(std::move(item));
    }

    if (items.empty()) {
        // Nothing to hand over: the operation ends here as it would after its last item.
        if (kind == FileBatch::Kind::trash || kind == FileBatch::Kind::move)
            refreshAfterTreeChange();
        if (!batch->errors.empty())
            report(std::move(batch->errors));
        return;
    }

    std::vector<std::string> capacityPaths;
    for (size_t t = 0; t < roots.size(); ++t)
        if (reached[t])
            capacityPaths.push_back(roots[t]->url());

    batch->answered.assign(items.size(), false);
    // The first slice goes on from the lookups made here.
    batch->trees = std::move(trees);
    batch->worker = std::make_unique<FileBatch>(
        kind, std::move(items), *fileOperations_,
        [this] { QMetaObject::invokeMethod(this, &CleanupOperations::scheduleDrain, Qt::QueuedConnection); },
        std::move(capacityPaths));
    batch_ = std::move(batch);
    models_.cleanupList->lock();
    batch_->running.start();
    sinceDrain_.invalidate();
    try {
        batch_->worker->start();
    } catch (const std::system_error& e) {
        // Nothing was done: every item stays where it is, and the alert says why.
        for (const FileNodePtr& node : batch_->nodes)
            batch_->errors.push_back(errorFor(
                *node,
                tr("It could not be started: %1").arg(QString::fromStdString(e.what())).toStdString()));
        std::fill(batch_->answered.begin(), batch_->answered.end(), true);
        Q_EMIT batchRunningChanged();
        finishBatch();
        return;
    }
    progressTimer_.start();
    Q_EMIT batchRunningChanged();
}

void CleanupOperations::cancelBatch() {
    if (!batch_)
        return;
    batch_->worker->cancel();
    updateBatchProgress();
}

void CleanupOperations::updateBatchProgress() {
    if (!batch_)
        return;
    if (!batchProgress_ && batch_->running.elapsed() < kProgressDelayMs &&
        !batch_->worker->isCancelRequested())
        return;
    const FileBatch::Progress progress = batch_->worker->progress();
    BatchProgress shown{.kind = batch_->kind,
                        .itemsDone = progress.itemsDone,
                        .itemCount = batch_->worker->items().size(),
                        .bytesDone = progress.bytesDone,
                        .bytesTotal = batch_->worker->totalBytes(),
                        .stopping = batch_->worker->isCancelRequested()};
    if (batchProgress_ == shown)
        return;
    batchProgress_ = shown;
    Q_EMIT batchProgressChanged();
}

void CleanupOperations::scheduleDrain() {
    if (!batch_ || drainTimer_.isActive())
        return;
    const qint64 since = sinceDrain_.isValid() ? sinceDrain_.elapsed() : kDrainIntervalMs;
    drainTimer_.start(int(std::max<qint64>(0, kDrainIntervalMs - since)));
}

void CleanupOperations::drainBatch() {
    if (!batch_)
        return;
    sinceDrain_.start();
    FileBatch::Taken taken = batch_->worker->take();
    std::move(taken.outcomes.begin(), taken.outcomes.end(), std::back_inserter(batch_->pending));
    if (taken.finished) {
        batch_->workerFinished = true;
        batch_->capacities = std::move(taken.capacities);
    }
    if (!sliceTimer_.isActive())
        applySlice();
}

void CleanupOperations::applySlice() {
    if (!batch_)
        return;
    if (!batch_->pending.empty()) {
        applyPending();
        // What is left, and the end, come in later events: the window paints in between.
        if (!batch_->pending.empty() || batch_->workerFinished)
            sliceTimer_.start();
        return;
    }
    if (batch_->workerFinished)
        finishBatch();
}

void CleanupOperations::applyPending() {
    RunningBatch& batch = *batch_;
    QElapsedTimer slice;
    slice.start();

    // The held trees as they are now (a scan may have ended meanwhile), each with the lookups
    // it had in the last slice.
    const std::vector<FileNodePtr> roots = heldRoots();
    std::vector<TreePathIndex> trees;
    trees.reserve(roots.size());
    for (const FileNodePtr& root : roots) {
        const auto kept = std::find_if(batch.trees.begin(), batch.trees.end(),
                                       [&](const TreePathIndex& tree) { return tree.root() == root; });
        trees.push_back(kept != batch.trees.end() ? std::move(*kept) : TreePathIndex(root));
    }
    SliceChange change;

    // The node at `path` in every held tree: the picked node itself in its own tree, the
    // node of the same place in the others.
    auto forEachHolder = [&](const std::string& path, const FileNodePtr& picked, auto&& act) {
        const FileNodePtr pickedRoot = treeRoot(picked);
        for (size_t t = 0; t < trees.size(); ++t) {
            FileNodePtr found = roots[t] == pickedRoot ? picked : trees[t].find(path);
            if (found)
                act(found, roots[t]);
        }
    };
    auto leave = [&](const std::string& path, const FileNodePtr& picked, bool reclaims) {
        const FileNode* reclaimer = nullptr;
        forEachHolder(path, picked, [&](const FileNodePtr& node, const FileNodePtr& root) {
            if (!node->parent() || !change.leavingSet.insert(node.get()).second)
                return;
            change.leaving.push_back(node);
            change.touched(root);
            if (reclaims && (!reclaimer || node == picked))
                reclaimer = node.get();
        });
        if (reclaimer)
            change.reclaiming.insert(reclaimer);
    };
    auto land = [&](const std::optional<FileBatch::ReadBack>& landed) {
        if (!landed || landed->state != ItemReader::State::read)
            return;
        const std::string& folder = batch.destinationFolder;
        for (size_t k = 0; k < landed->copies.size() && k < batch.landingRoots.size(); ++k) {
            const auto t =
                size_t(std::find(roots.begin(), roots.end(), batch.landingRoots[k]) - roots.begin());
            if (t == roots.size())
                continue;
            if (FileNodePtr target = trees[t].find(folder)) {
                change.arriving.emplace_back(std::move(target), landed->copies[k]);
                change.touched(roots[t]);
            }
        }
    };
    auto refresh = [&](const std::string& path, const FileNodePtr& picked,
                       const std::optional<FileBatch::ReadBack>& remainder) {
        if (!remainder || remainder->state == ItemReader::State::unreadable)
            return;
        if (remainder->state == ItemReader::State::absent) {
            leave(path, picked, false);
            return;
        }
        size_t k = 0;
        forEachHolder(path, picked, [&](const FileNodePtr& node, const FileNodePtr& root) {
            if (k >= remainder->copies.size())
                return;
            change.refreshed.emplace_back(node, remainder->copies[k++]);
            change.touched(root);
        });
    };

    // At least one item a slice, however slow, so the batch always moves on.
    for (bool first = true; !batch.pending.empty() && (first || slice.nsecsElapsed() < sliceBudgetNs_);
         first = false) {
        const FileBatch::Outcome outcome = std::move(batch.pending.front());
        batch.pending.pop_front();
        const FileBatch::Item& item = batch.worker->items()[outcome.index];
        const FileNodePtr& node = batch.nodes[outcome.index];
        batch.answered[outcome.index] = true;
        switch (outcome.result.outcome) {
        case FileOperationResult::Outcome::succeeded:
            ++batch.done;
            switch (batch.kind) {
            case FileBatch::Kind::trash:
                leave(item.path, node, !batch.keepsSpace[outcome.index]);
                break;
            case FileBatch::Kind::move:
                leave(item.path, node, false);
                land(outcome.landed);
                break;
            case FileBatch::Kind::copy:
                land(outcome.landed);
                break;
            case FileBatch::Kind::evict:
                forEachHolder(item.path, node, [&](const FileNodePtr& held, const FileNodePtr& root) {
                    change.evicted.push_back(held);
                    change.touched(root);
                });
                break;
            }
            break;
        case FileOperationResult::Outcome::partlyDone:
            // The item is at its new place, and part of it still at the old one: the node
            // stays, showing what is left, and the alert says what happened.
            ++batch.done;
            batch.errors.push_back(errorFor(*node, outcome.result.message));
            land(outcome.landed);
            refresh(item.path, node, outcome.remainder);
            break;
        case FileOperationResult::Outcome::cancelled:
            ++batch.stoppedInside;
            batch.errors.push_back(errorFor(*node, outcome.result.message.empty()
                                                       ? notDoneMessage().toStdString()
                                                       : outcome.result.message));
            break;
        case FileOperationResult::Outcome::failed:
            batch.errors.push_back(errorFor(*node, outcome.result.message));
            break;
        }
    }

    if (change.changedRoots.empty()) {
        batch.trees = std::move(trees);
        return;
    }
    batch.treesChanged = true;

    // Every lookup is done; now the trees change. The focus leaves what goes first, while
    // the removed nodes still hang in the tree and show their real parents.
    std::unordered_set<const FileNode*> replaced = change.leavingSet;
    for (const auto& [node, fresh] : change.refreshed)
        if (node->isDirectory() != fresh->isDirectory())
            replaced.insert(node.get());
    moveFocusOutOf(replaced);
    {
        // One change for walks on other threads: none of them sees a tree halfway through.
        const qv::TreeChange treeChange;
        // Once for all of them: the folders lose their items in one pass each. What a move to
        // the Trash gives back is what the tree frees of the nodes that reclaim their space.
        std::vector<FileNodePtr> reclaiming, others;
        for (const FileNodePtr& node : change.leaving)
            (change.reclaiming.count(node.get()) ? reclaiming : others).push_back(node);
        batch.reclaimed = satAdd(batch.reclaimed, TreeMutator::remove(reclaiming).allocated);
        TreeMutator::remove(others);
        for (const auto& [folder, node] : change.arriving) {
            TreeMutator::insert(*folder, node);
            for (TreePathIndex& tree : trees)
                tree.forget(*folder);
        }
        for (const auto& [node, fresh] : change.refreshed) {
            if (node->isDirectory() == fresh->isDirectory()) {
                TreeMutator::replaceContent(*node, *fresh);
                for (TreePathIndex& tree : trees)
                    tree.forget(*node);
            } else if (FileNodePtr parent = node->parent()) {
                TreeMutator::insert(*parent, fresh);
                change.leaving.push_back(node);
                for (TreePathIndex& tree : trees)
                    tree.forget(*parent);
            }
        }
        for (const FileNodePtr& node : change.evicted)
            TreeMutator::evict(*node);
    }
    batch.trees = std::move(trees);

    const FileNodePtr shown = models_.map->rootNode();
    bool shownChanged = false;
    for (const FileNodePtr& root : change.changedRoots) {
        if (root == shown) {
            shownChanged = true;
            models_.map->refreshSpaceAccounting();
            models_.map->bumpTreeRevision();
            models_.map->pruneHistory();
        }
        if (models_.treeChanged)
            models_.treeChanged(*root, std::nullopt);
    }
    std::vector<FileNodePtr> gone;
    gone.reserve(change.leaving.size() + change.evicted.size());
    gone.insert(gone.end(), change.leaving.begin(), change.leaving.end());
    gone.insert(gone.end(), change.evicted.begin(), change.evicted.end());
    forgetListedItemsInside(gone);
    // Only the folder list follows at once (it shows the removed rows otherwise); the
    // panels are recomputed once at the end.
    if (models_.fileList && shownChanged) {
        models_.fileList->rebuild();
        batch.listFollowed = true;
    }
    batch.released.insert(batch.released.end(), change.leaving.begin(), change.leaving.end());
}

void CleanupOperations::finishBatch() {
    std::unique_ptr<RunningBatch> batch = std::move(batch_);
    progressTimer_.stop();
    drainTimer_.stop();
    sliceTimer_.stop();
    batch->worker.reset();

    // The volumes' figures as they are now: a move off a volume gave it space back.
    const std::vector<FileNodePtr> roots = heldRoots();
    for (const auto& [path, capacity] : batch->capacities) {
        if (!capacity)
            continue;
        for (const FileNodePtr& root : roots) {
            if (root->url() != path)
                continue;
            if (root == models_.map->rootNode() && models_.map->spaceAccounting()) {
                SpaceAccounting accounting = *models_.map->spaceAccounting();
                accounting.volumeTotalCapacity = capacity->total;
                accounting.volumeAvailableCapacity = capacity->available;
                models_.map->setSpaceAccounting(accounting);
            }
            if (models_.treeChanged)
                models_.treeChanged(*root, capacity);
        }
    }

    // Items never handed to the file layer after a Cancel stay where they were.
    size_t notDone = 0;
    for (size_t i = 0; i < batch->nodes.size(); ++i)
        if (!batch->answered[i]) {
            batch->errors.push_back(errorFor(*batch->nodes[i], notDoneMessage().toStdString()));
            ++notDone;
        }
    QString summary;
    if (notDone > 0 || batch->stoppedInside > 0)
        summary = stoppedSummary(batch->kind, batch->done, batch->nodes.size());

    models_.cleanupList->unlock();
    std::vector<FileNodePtr> released = std::move(batch->nodes);
    released.insert(released.end(), batch->released.begin(), batch->released.end());
    const bool trash = batch->kind == FileBatch::Kind::trash;
    if (trash || batch->kind == FileBatch::Kind::move || batch->treesChanged) {
        // Nothing but the slices changes the trees while a batch runs: a folder list that
        // followed them is up to date.
        if (batch->listFollowed)
            refreshPanels();
        else
            refreshAfterTreeChange();
    }
    if (!batch->errors.empty())
        report(std::move(batch->errors), summary);
    if (trash && batch->reclaimed >= kReclaimedBannerThreshold && !coffeeMomentShownThisSession_) {
        coffeeMomentShownThisSession_ = true;
        coffeeMomentBytes_ = batch->reclaimed;
        Q_EMIT coffeeMomentBytesChanged();
    }
    batch.reset();
    // The last references to what left the trees go on another thread.
    releaseInBackground(std::move(released));
    if (std::exchange(batchProgress_, std::nullopt))
        Q_EMIT batchProgressChanged();
    Q_EMIT batchRunningChanged();
    Q_EMIT batchFinished();
}

void CleanupOperations::moveFocusOutOf(const std::unordered_set<const FileNode*>& leaving) {
    // To the folder around the outermost of them that holds the focus: the focus is in the
    // tree on screen, so only nodes of that tree are met on the way up.
    FileNodePtr outermost;
    for (FileNodePtr up = models_.map->focusedNode(); up; up = up->parent())
        if (leaving.count(up.get()))
            outermost = up;
    if (!outermost)
        return;
    FileNodePtr parent = outermost->parent();
    models_.map->setFocusedNode(parent ? parent : models_.map->rootNode());
}

void CleanupOperations::forgetListedItemsInside(const std::vector<FileNodePtr>& removed) {
    const CleanupListStore& list = *models_.cleanupList;
    // The listed items that left are found by id; only a folder can hold other items, and
    // only then are the items' parent links followed (a slice of files costs its own size).
    std::vector<FileNodePtr> done;
    bool folders = false;
    for (const FileNodePtr& node : removed) {
        folders = folders || node->isDirectory();
        if (list.includedIDs().contains(node->id()))
            done.push_back(node);
    }
    if (folders) {
        std::vector<const FileNode*> sorted;
        sorted.reserve(removed.size());
        for (const FileNodePtr& node : removed)
            if (node->isDirectory())
                sorted.push_back(node.get());
        std::sort(sorted.begin(), sorted.end());
        for (const FileNodePtr& item : list.items())
            if (liesInAny(*item, sorted))
                done.push_back(item);
    }
    if (!done.empty())
        models_.cleanupList->removeDone(done);
}

void CleanupOperations::removeDownloadsOfCleanupList() {
    const std::vector<FileNodePtr> downloaded = models_.cleanupList->downloadedItems();
    if (!downloaded.empty() && !batch_)
        evict(downloaded);
}

void CleanupOperations::removeDownload(const FileNodePtr& node) {
    if (node && !batch_)
        evict({node});
}

void CleanupOperations::evict(const std::vector<FileNodePtr>& nodes) {
    startBatch(FileBatch::Kind::evict, nodes, {});
}

void CleanupOperations::refreshAfterTreeChange() {
    if (models_.fileList)
        models_.fileList->rebuild();
    refreshPanels();
}

void CleanupOperations::refreshPanels() {
    if (models_.biggestFiles)
        models_.biggestFiles->refresh(models_.map->rootNode(), models_.settings->biggestFilesLimit());
    if (models_.categories)
        models_.categories->refresh(models_.map->rootNode());
}

void CleanupOperations::report(std::vector<OperationError> errors, QString summary) {
    operationErrors_ = std::move(errors);
    operationSummary_ = std::move(summary);
    showingErrorAlert_ = true;
    Q_EMIT errorAlertChanged();
}

QString CleanupOperations::errorAlertMessage() const {
    QStringList lines;
    lines.reserve(qsizetype(operationErrors_.size()) + 1);
    if (!operationSummary_.isEmpty())
        lines << operationSummary_;
    // A name may hold any byte but "/", a line break among them: each failure stays on its
    // own line.
    for (const OperationError& error : operationErrors_)
        lines << tr("%1: %2").arg(QString::fromStdString(oneLineText(error.nodeName)),
                                  QString::fromStdString(error.message));
    return lines.join(u'\n');
}

void CleanupOperations::acknowledgeErrorAlert() {
    operationErrors_.clear();
    operationSummary_.clear();
    if (std::exchange(showingErrorAlert_, false))
        Q_EMIT errorAlertChanged();
}

void CleanupOperations::dismissCoffeeMoment() {
    // The test is whether a value was present, not how large it was; the exchange empties it in
    // the same step, so a second dismissal signals nothing.
    if (std::exchange(coffeeMomentBytes_, std::nullopt))
        Q_EMIT coffeeMomentBytesChanged();
}

} // namespace qv

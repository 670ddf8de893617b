#pragma once

#include "app/FolderChooser.h"
#include "model/core/FileBatch.h"
#include "model/core/FileNode.h"
#include "platform/FileOperations.h"
#include "platform/VolumeCapacity.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace qv {

class BiggestFilesViewModel;
class CategoriesViewModel;
class CleanupListStore;
class FileListViewModel;
class QuorvaViewModel;
class SettingsStore;

// One item a file operation could not process.
struct OperationError {
    QUuid id;
    std::string nodeName; // raw bytes
    std::string message;
};

// The sheet the main window shows: a move to the Trash or to a folder waiting for the
// user's confirmation, or one item's information.
struct ActiveSheet {
    enum class Kind { trash, move, itemInfo };

    Kind kind = Kind::trash;
    // Captured when the sheet was asked for; later changes of the cleanup list leave them.
    std::vector<FileNodePtr> nodes;

    // "trash", "move" or "itemInfo": the sheet's identity depends on its kind only.
    QString id() const;
};

// How far a running batch of file operations has come, as the progress bar shows it.
struct BatchProgress {
    FileBatch::Kind kind = FileBatch::Kind::trash;
    size_t itemsDone = 0;
    size_t itemCount = 0;
    int64_t bytesDone = 0;
    int64_t bytesTotal = 0;
    // Cancel was pressed: the batch stops once the item in the works is finished or put back.
    bool stopping = false;

    friend bool operator==(const BatchProgress&, const BatchProgress&) = default;
};

// The file-changing side of the main window: moves items of the cleanup list or single rows
// to the Trash or to a chosen folder, copies them, or evicts downloaded cloud items, then
// brings the trees, the map, the cleanup list and the panels up to date without a rescan.
//
// The file work of an operation runs on a worker thread of its own (FileBatch), one item
// after another; everything else stays on the GUI thread, which hands the worker plain paths
// only. Each item is applied to the trees as it comes back (items that come back together
// are applied together), and the panels are recomputed once at the end, with the failures
// shown in one alert. Once a batch has run for a moment its progress is shown, with a
// Cancel that stops between items and, through the file layer, inside a large copy. While
// it runs the cleanup list is locked, no other operation starts, and the window keeps the
// commands that change the trees from running (see isBatchRunning()).
//
// A change reaches every tree the window holds of the place it was made in, not only the
// tree the item was picked from: an item trashed from a scan of Documents also leaves the
// scan of the home folder, and an item moved or copied into a folder of a held tree is read
// back from its new place and added there, so the totals stay right without a rescan.
//
// Every operation acts only on nodes that still lie in a tree the window holds (the one on
// screen or one of its cached scans): a node trashed earlier, or one from a tree a rescan
// replaced, has no trustworthy place any more (a node cut loose answers "/" + its name as
// its location), and its tree no longer takes the bookkeeping. Such a node is refused when
// the sheet is asked for and again when the operation starts (a folder chooser is modal, and
// a scan can end while it is open). A node listed together with a folder that holds it is
// done with that folder: it is neither offered nor processed twice, and its bytes count
// once.
class CleanupOperations : public QObject {
    Q_OBJECT

public:
    struct Models {
        QuorvaViewModel* map = nullptr;
        CleanupListStore* cleanupList = nullptr;
        SettingsStore* settings = nullptr;
        FileListViewModel* fileList = nullptr;
        BiggestFilesViewModel* biggestFiles = nullptr;
        CategoriesViewModel* categories = nullptr;
        // The roots of the trees the window holds besides the one on screen (its cached
        // scans); empty: only the tree on screen counts.
        std::function<std::vector<FileNodePtr>()> heldTrees;
        // A held tree changed under a file operation; at the end of the operation its
        // volume's figures may come along, read again.
        std::function<void(const FileNode& root, std::optional<VolumeCapacity> capacity)> treeChanged;
        // Whether a node moved to the Trash keeps taking its space on the volume its tree
        // measures until the Trash is emptied; empty: always, as with this system's Trash,
        // which keeps every item on the item's own volume (the home Trash when it shares the
        // device, otherwise the volume's own Trash folder).
        std::function<bool(const FileNode& node)> trashKeepsSpace;
    };

    // A move to the Trash that frees this much shows the reclaimed-space banner.
    static constexpr int64_t kReclaimedBannerThreshold = 1073741824;
    // A batch that runs longer than this shows its progress.
    static constexpr int kProgressDelayMs = 300;

    // The models and the file layer must outlive the operations.
    CleanupOperations(Models models, FileOperations* fileOperations, FolderChooser chooseFolder,
                      QObject* parent = nullptr);
    ~CleanupOperations() override;

    const std::optional<ActiveSheet>& activeSheet() const { return activeSheet_; }

    // The cleanup bar's actions.
    void requestTrashOfCleanupList();
    void requestMoveOfCleanupList();
    // Copies every item into a chosen folder, one event-loop turn later.
    void copyCleanupList();
    void removeDownloadsOfCleanupList();

    // The rows' actions.
    void requestTrash(const FileNodePtr& node);
    void requestMove(const FileNodePtr& node);
    void removeDownload(const FileNodePtr& node);
    // Asks for a folder and copies the node there, one event-loop turn later.
    void copyItemToChosenFolder(const FileNodePtr& node);
    void showItemInfo(const FileNodePtr& node);

    // The sheet's buttons. The trash starts its batch and returns.
    void confirmTrash();
    // Closes the sheet, then asks for the destination one event-loop turn later.
    void confirmMove();
    void dismissSheet();

    // The bodies of the deferred operations: ask for a folder, then start the batch that
    // moves or copies.
    void moveItems(const std::vector<FileNodePtr>& nodes);
    void copyItems(const std::vector<FileNodePtr>& nodes);

    // Whether a batch of file operations runs. Announced by batchRunningChanged().
    bool isBatchRunning() const { return batch_ != nullptr; }
    // The running batch's progress once it has run for kProgressDelayMs; none otherwise.
    // Announced by batchProgressChanged().
    const std::optional<BatchProgress>& batchProgress() const { return batchProgress_; }
    // The progress bar's Cancel: no item is started after the one in the works, which the
    // file layer finishes or puts back. The end is reported as usual.
    void cancelBatch();

    // The trash sheet's message: how much comes back, and when the Trash keeps it for now.
    QString trashSheetMessage(const std::vector<FileNodePtr>& nodes) const;

    // Rebuilds the file list and recomputes Biggest Files and Categories.
    void refreshAfterTreeChange();

    // Whether the node still lies in a tree the window holds.
    bool isInLiveTree(const FileNode& node) const;

    // The failures of the last operation that had any.
    const std::vector<OperationError>& operationErrors() const { return operationErrors_; }
    bool showingErrorAlert() const { return showingErrorAlert_; }
    // One line per failure: the item's name, ": " and the reason; after a Cancel, first a
    // line that says how far the operation got.
    QString errorAlertMessage() const;
    // The alert's OK: forgets the failures and closes the alert.
    void acknowledgeErrorAlert();

    // Bytes shown by the reclaimed-space banner; none hides it.
    std::optional<int64_t> coffeeMomentBytes() const { return coffeeMomentBytes_; }
    bool coffeeMomentShownThisSession() const { return coffeeMomentShownThisSession_; }
    void dismissCoffeeMoment();

    // How long one event spends on applying finished items to the trees, at most; at least
    // one item is applied per event whatever the budget (0: one item an event).
    void setSliceBudget(std::chrono::nanoseconds budget) { sliceBudgetNs_ = budget.count(); }

    // Why a node no longer in a tree the window holds is refused.
    static QString detachedMessage();

Q_SIGNALS:
    void activeSheetChanged();
    void errorAlertChanged();
    void coffeeMomentBytesChanged();
    void batchRunningChanged();
    void batchProgressChanged();
    // A batch ended and everything it changed has been applied and reported.
    void batchFinished();

private:
    struct RunningBatch;
    struct SliceChange;

    void requestSheet(ActiveSheet::Kind kind, const std::vector<FileNodePtr>& nodes);
    void setActiveSheet(std::optional<ActiveSheet> sheet);
    // The roots of every tree the window holds, the one on screen first.
    std::vector<FileNodePtr> heldRoots() const;
    // For each node that lies in a tree the window holds, the root of its tree (the top of its
    // parent chain); none for the others.
    std::vector<FileNodePtr> liveRootsOf(std::span<const FileNodePtr> nodes) const;
    bool trashKeepsSpace(const FileNode& node) const;
    // Hands the live nodes to a worker; the rest are refused.
    void startBatch(FileBatch::Kind kind, const std::vector<FileNodePtr>& nodes, const std::string& folder);
    void scheduleDrain();
    // Takes in what the worker has finished since the last time and applies a slice of it.
    void drainBatch();
    // Applies the next slice of the finished items, or ends the batch after its last.
    void applySlice();
    // Applies finished items, oldest first, for as long as a slice lasts, as one tree change.
    void applyPending();
    void finishBatch();
    void updateBatchProgress();
    // Recomputes Biggest Files and Categories.
    void refreshPanels();
    // Moves the focus out of the nodes about to leave the tree on screen.
    void moveFocusOutOf(const std::unordered_set<const FileNode*>& leaving);
    // Takes off the cleanup list every item that is, or lies inside, one of `removed`.
    void forgetListedItemsInside(const std::vector<FileNodePtr>& removed);
    // Evicts each node's download and reports the failures.
    void evict(const std::vector<FileNodePtr>& nodes);
    // Asks for the destination of a move or copy; none when cancelled or refused.
    std::optional<std::string> chooseDestinationFolder();
    void report(std::vector<OperationError> errors, QString summary = {});
    static OperationError errorFor(const FileNode& node, std::string message);
    // The refusal of a node no longer in a tree the window holds.
    static OperationError detachedError(const FileNode& node);

    Models models_;
    FileOperations* fileOperations_;
    FolderChooser chooseFolder_;

    std::optional<ActiveSheet> activeSheet_;
    std::vector<OperationError> operationErrors_;
    QString operationSummary_;
    bool showingErrorAlert_ = false;
    std::optional<int64_t> coffeeMomentBytes_;
    bool coffeeMomentShownThisSession_ = false;

    std::unique_ptr<RunningBatch> batch_;
    std::optional<BatchProgress> batchProgress_;
    QTimer progressTimer_;
    QTimer drainTimer_;
    QTimer sliceTimer_;
    // With the change itself and the views' updates after it, a slice of thousands of items
    // stays well inside a frame, and the window paints and answers between two slices.
    qint64 sliceBudgetNs_ = 1'500'000;
    QElapsedTimer sinceDrain_;
};

} // namespace qv

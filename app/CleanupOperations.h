#pragma once

#include "app/FolderChooser.h"
#include "model/FileNode.h"
#include "platform/FileOperations.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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

// The file-changing side of the main window: moves items of the cleanup list or single rows
// to the Trash or to a chosen folder, copies them, or evicts downloaded cloud items, then
// brings the tree, the map, the cleanup list and the panels up to date without a rescan.
// GUI thread only; the file operations run one item after another.
//
// Every operation acts only on nodes that still lie in a tree the window holds (the one on
// screen or one of its cached scans): a node trashed earlier, or one from a tree a rescan
// replaced, has no trustworthy place any more (a node cut loose answers "/" + its name as
// its location), and its tree no longer takes the bookkeeping. Such a node is refused when
// the sheet is asked for and again when the operation runs (a folder chooser is modal, and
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
        // Whether `root` is the root of a tree the window holds besides the one on screen
        // (its cached scans); empty: only the tree on screen counts.
        std::function<bool(const FileNode& root)> holdsTree;
    };

    // A move to the Trash that frees this much shows the reclaimed-space banner.
    static constexpr int64_t kReclaimedBannerThreshold = 1073741824;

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

    // The sheet's buttons.
    void confirmTrash();
    // Closes the sheet, then asks for the destination one event-loop turn later.
    void confirmMove();
    void dismissSheet();

    // The bodies of the deferred operations: ask for a folder, then move or copy.
    void moveItems(const std::vector<FileNodePtr>& nodes);
    void copyItems(const std::vector<FileNodePtr>& nodes);

    // Rebuilds the file list and recomputes Biggest Files and Categories.
    void refreshAfterTreeChange();

    // Whether the node still lies in a tree the window holds.
    bool isInLiveTree(const FileNode& node) const;

    // The failures of the last operation that had any.
    const std::vector<OperationError>& operationErrors() const { return operationErrors_; }
    bool showingErrorAlert() const { return showingErrorAlert_; }
    // One line per failure: the item's name, ": " and the reason.
    QString errorAlertMessage() const;
    // The alert's OK: forgets the failures and closes the alert.
    void acknowledgeErrorAlert();

    // Bytes shown by the reclaimed-space banner; none hides it.
    std::optional<int64_t> coffeeMomentBytes() const { return coffeeMomentBytes_; }
    bool coffeeMomentShownThisSession() const { return coffeeMomentShownThisSession_; }
    void dismissCoffeeMoment();

    // Why a node no longer in a tree the window holds is refused.
    static QString detachedMessage();

Q_SIGNALS:
    void activeSheetChanged();
    void errorAlertChanged();
    void coffeeMomentBytesChanged();

private:
    struct Removal;

    void requestSheet(ActiveSheet::Kind kind, const std::vector<FileNodePtr>& nodes);
    void setActiveSheet(std::optional<ActiveSheet> sheet);
    // Runs `operation` on each node and takes the successful ones out of the tree.
    Removal removeFromTree(const std::vector<FileNodePtr>& nodes,
                           const std::function<FileOperationResult(const FileNode&, const std::string&)>& op);
    void moveFocusOutOf(const FileNode& node);
    void forgetListedItemsInside(std::vector<const FileNode*> removed);
    // Evicts each node's download and reports the failures.
    void evict(const std::vector<FileNodePtr>& nodes);
    // Asks for the destination of a move or copy; none when cancelled or refused.
    std::optional<std::string> chooseDestinationFolder();
    void report(std::vector<OperationError> errors);
    static OperationError errorFor(const FileNode& node, std::string message);
    // The refusal of a node no longer in a tree the window holds.
    static OperationError detachedError(const FileNode& node);

    Models models_;
    FileOperations* fileOperations_;
    FolderChooser chooseFolder_;

    std::optional<ActiveSheet> activeSheet_;
    std::vector<OperationError> operationErrors_;
    bool showingErrorAlert_ = false;
    std::optional<int64_t> coffeeMomentBytes_;
    bool coffeeMomentShownThisSession_ = false;
};

} // namespace qv

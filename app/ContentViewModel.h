#pragma once

#include "app/CleanupOperations.h"
#include "app/FolderChooser.h"
#include "app/ShortcutRouter.h"
#include "app/WindowPresentation.h"
#include "app/WindowReactions.h"
#include "model/ScanCoordinator.h"
#include "model/core/FileNode.h"
#include "shell/InstallLocation.h"

#include <QObject>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>

namespace qv {

class BiggestFilesViewModel;
class CategoriesViewModel;
class CleanupListStore;
class FileListViewModel;
class FileOperations;
class FileRevealer;
class QuorvaViewModel;
class SettingsStore;
class SidebarViewModel;
class SystemJunkViewModel;

// Everything the main window does that is not drawing: its per-window models (scan
// coordinator, file list and panel models, cleanup operations), its state (active panel,
// selections, onboarding flags), the reactions to the shared models and the window's
// commands. ContentView shows it. GUI thread only.
class ContentViewModel : public QObject {
    Q_OBJECT

public:
    struct Environment {
        // The layer every cleanup operation goes through; must outlive the model.
        FileOperations* fileOperations = nullptr;
        // Asks the user for a folder (move, copy, add favourite).
        FolderChooser chooseFolder;
        // Shows items in the file manager; none leaves Show in File Manager out.
        FileRevealer* revealer = nullptr;
        // Empty: the engines a source's kind calls for.
        ScanCoordinator::BackendFactory backendFactory;
        // Where the program runs from, for the relocation notice and the access probe.
        InstallLocation installLocation = InstallLocation::other;
        // The user's home folder (raw bytes), for the access probe and System Junk, which
        // looks there; empty: $HOME.
        std::string homePath;
        // Opens a web address in the user's browser; empty: the desktop's handler.
        std::function<void(const QUrl&)> openUrl;
        // Whether the file layer's Trash keeps a trashed node's bytes on its volume until it
        // is emptied; empty: always, as this system's Trash does.
        std::function<bool(const FileNode& node)> trashKeepsSpace;
    };

    // The four shared models must outlive the window's model.
    ContentViewModel(SidebarViewModel& sidebar, QuorvaViewModel& map, CleanupListStore& cleanupList,
                     SettingsStore& settings, Environment environment, QObject* parent = nullptr);
    ~ContentViewModel() override;

    SidebarViewModel& sidebar() const { return sidebar_; }
    QuorvaViewModel& map() const { return map_; }
    CleanupListStore& cleanupList() const { return cleanupList_; }
    SettingsStore& settings() const { return settings_; }
    ScanCoordinator& coordinator() const { return *coordinator_; }
    FileListViewModel& fileList() const { return *fileList_; }
    BiggestFilesViewModel& biggestFiles() const { return *biggestFiles_; }
    CategoriesViewModel& categories() const { return *categories_; }
    SystemJunkViewModel& systemJunk() const { return *systemJunk_; }
    CleanupOperations& operations() const { return *operations_; }
    FileRevealer* revealer() const { return revealer_; }
    // Whether the file layer can evict downloaded cloud items (Remove Download is offered).
    bool canRemoveDownloads() const;

    // The window came on screen: shows the selected source and probes for file access.
    void start();

    Panel activePanel() const { return activePanel_; }
    void setActivePanel(Panel panel);
    // The row selected in the folder list or the Categories panel (a node id).
    std::optional<int64_t> selectedNodeID() const { return selectedNodeID_; }
    void setSelectedNodeID(std::optional<int64_t> id);
    std::optional<int64_t> biggestFilesSelectionID() const { return biggestFilesSelectionID_; }
    void setBiggestFilesSelectionID(std::optional<int64_t> id);

    // The item selected in the active panel (never one of System Junk).
    FileNodePtr selectedNode() const;
    bool isThisMacSelected() const;
    // The home folder System Junk looks in.
    const std::string& homePath() const { return homePath_; }
    // Whether the selected source's scan holds the home folder, so System Junk has
    // something to look at.
    bool selectedSourceHoldsHomeFolder() const;
    // The source to scan for the home folder's junk; none when no source holds it.
    std::optional<ScanSource> homeSource() const;
    DetailBranch detailBranch() const;
    QString windowTitle() const;
    ShortcutContext shortcutContext() const;

    bool showingFullDiskAccessOnboarding() const { return showingFDAOnboarding_; }
    bool showingRelocationNotice() const { return showingRelocationNotice_; }
    InstallLocation installLocation() const { return environment_.installLocation; }
    void dismissFullDiskAccessOnboarding();
    void dismissRelocationNotice();
    // Whether the folder the access probe lists can't be read for want of permission.
    static bool fullDiskAccessMissing(const std::string& homePath);

    // Toolbar, breadcrumb and progress view. Choosing another source and rescanning wait
    // for a running file operation: they would replace the trees it is changing.
    void showDriveGallery();
    void rescanSelectedSource();
    void rescan(const QUuid& sourceID);
    void cancelScan();
    // The drive gallery's junk button: selects the source that holds the home folder with
    // the System Junk panel.
    void scanHomeSourceForJunk();
    // System Junk's own button: selects that source; the panel stays.
    void selectHomeSource();
    void selectThisMac();

    // The reclaimed-space banner's link: the donation page, then the banner goes.
    void buyMeACoffee();

    // The lists and the map.
    void drillInto(const FileNodePtr& node);
    void revealInMap(const FileNodePtr& node);
    void selectNodeFromMap(const FileNodePtr& node);

    // The keyboard commands (and the menu and toolbar items that share them).
    void perform(WindowAction action);
    void addFavoriteFolder();
    void revealSelectionInFileManager();
    void showInfoForSelection();
    void goUp();
    void goToScanRoot();
    void trashSelection();

    // The reactions' work.
    void refreshPanelsForNewRoot();
    void refreshSystemJunk();
    void refreshBiggestFiles();

Q_SIGNALS:
    void activePanelChanged();
    void selectedNodeIDChanged();
    void biggestFilesSelectionIDChanged();
    // The detail branch, the title or the toolbar's states may have changed.
    void presentationChanged();
    // The selected item may have changed (selection, panel, focus or the panels' contents).
    void selectedNodeMayHaveChanged();
    void onboardingChanged();
    // A folder the user picked can't be used.
    void folderRefused(const QString& name, const QString& message);

private:
    SidebarViewModel& sidebar_;
    QuorvaViewModel& map_;
    CleanupListStore& cleanupList_;
    SettingsStore& settings_;
    Environment environment_;
    std::string homePath_;
    FileRevealer* revealer_;

    std::unique_ptr<FileListViewModel> fileList_;
    std::unique_ptr<BiggestFilesViewModel> biggestFiles_;
    std::unique_ptr<CategoriesViewModel> categories_;
    std::unique_ptr<SystemJunkViewModel> systemJunk_;
    std::unique_ptr<CleanupOperations> operations_;
    std::unique_ptr<WindowReactions> reactions_;
    std::unique_ptr<ScanCoordinator> coordinator_;

    Panel activePanel_ = Panel::folder;
    std::optional<int64_t> selectedNodeID_;
    std::optional<int64_t> biggestFilesSelectionID_;
    bool showingFDAOnboarding_ = false;
    bool showingRelocationNotice_ = false;
    bool started_ = false;
    // The selection changed while a file operation ran: shown once it ends.
    bool showSelectedAfterBatch_ = false;
};

} // namespace qv

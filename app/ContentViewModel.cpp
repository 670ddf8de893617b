/*
 * Turns changes in the shared sidebar, map and settings models into work for one window's panels,
 * scan coordinator and cleanup operations. A new source, root, focus or setting goes to
 * WindowReactions, whose callbacks come back here to show a source or refresh a panel. User
 * commands enter through perform() or the single methods and end in a call on one of the models.
 * While a cleanup batch runs, source changes and rescans are dropped or held back. The constructor
 * makes the connections; start() must follow to hand over the state that was there before them.
 */
#include "app/ContentViewModel.h"

#include "platform/FileOperations.h"

#include "app/SupportLinks.h"

#include "filelist/FileListViewModel.h"
#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/FavoritesStore.h"
#include "model/SettingsStore.h"
#include "model/SidebarViewModel.h"
#include "panels/BiggestFilesViewModel.h"
#include "panels/CategoriesViewModel.h"
#include "panels/SystemJunkViewModel.h"
#include "platform/FolderAccess.h"
#include "platform/InstalledApplications.h"
#include "platform/qt/FileRevealer.h"
#include "shell/SettingsControls.h"

#include <QCoreApplication>
#include <QDesktopServices>

#include <cstdlib>

namespace qv {

namespace {

// An empty optional stands for no node, so a missing root or focus can't be mistaken for a node
// whose id is 0.
std::optional<int64_t> idOf(const FileNodePtr& node) {
    return node ? std::optional<int64_t>(node->id()) : std::nullopt;
}

// System Junk looks in the window's home folder, and asks the applications installed there.
SystemJunkViewModel::Environment junkEnvironment(const std::string& home) {
    // The lambdas copy home because they live on in the returned environment after the parameter
    // is gone. XDG_CACHE_HOME is read each time the library lookup runs; when it is unset, forHome
    // gets a null pointer.
    return {.library = [home] { return JunkLibrary::forHome(home, std::getenv("XDG_CACHE_HOME")); },
            .orphanLookup = SystemJunkViewModel::installedApplicationsLookup(
                [home] { return ApplicationFolders::forUser(home); }),
            .now = {}};
}

} // namespace

// Members initialise in the order the class declares them, so environment_ has to stay declared
// ahead of homePath_ and revealer_, which read it, and homePath_ ahead of systemJunk_, whose
// lookups copy it.
ContentViewModel::ContentViewModel(SidebarViewModel& sidebar, QuorvaViewModel& map,
                                   CleanupListStore& cleanupList, SettingsStore& settings,
                                   Environment environment, QObject* parent)
    : QObject(parent), sidebar_(sidebar), map_(map), cleanupList_(cleanupList), settings_(settings),
      environment_(std::move(environment)),
      homePath_(lexicallyNormalPath(environment_.homePath.empty() ? FavoritesStore::homeFolderPath()
                                                                  : environment_.homePath)),
      revealer_(environment_.revealer), fileList_(std::make_unique<FileListViewModel>()),
      biggestFiles_(std::make_unique<BiggestFilesViewModel>()),
      categories_(std::make_unique<CategoriesViewModel>()),
      systemJunk_(std::make_unique<SystemJunkViewModel>(junkEnvironment(homePath_))) {
    // Set without a signal, since nobody can be connected yet; start() reads the flag to decide
    // whether the access probe may run.
    showingRelocationNotice_ = environment_.installLocation == InstallLocation::diskImage ||
                               environment_.installLocation == InstallLocation::translocated;

    // The operations keep plain pointers to the panel models. Those members are declared before
    // operations_, so they are destroyed after it and the pointers hold for its whole life.
    operations_ = std::make_unique<CleanupOperations>(
        CleanupOperations::Models{.map = &map_,
                                  .cleanupList = &cleanupList_,
                                  .settings = &settings_,
                                  .fileList = fileList_.get(),
                                  .biggestFiles = biggestFiles_.get(),
                                  .categories = categories_.get(),
                                  .heldTrees =
                                      [this] {
                                          // Gathered afresh on each call, so the list follows the
                                          // coordinator's cache as scans come and go; an empty
                                          // cache gives an empty list.
                                          std::vector<FileNodePtr> roots;
                                          for (const ScanCoordinator::CachedScan& scan :
                                               coordinator_->scanCache())
                                              roots.push_back(scan.root);
                                          return roots;
                                      },
                                  .treeChanged =
                                      [this](const FileNode& root, std::optional<VolumeCapacity> capacity) {
                                          coordinator_->cachedTreeChanged(root, capacity);
                                      },
                                  .trashKeepsSpace = environment_.trashKeepsSpace},
        environment_.fileOperations, environment_.chooseFolder);
    // shortcutContext() depends on whether a batch runs, so both its start and its end must make
    // the window read its states again.
    connect(operations_.get(), &CleanupOperations::batchRunningChanged, this,
            &ContentViewModel::presentationChanged);
    // The flag is cleared before the source is shown. Three source changes during one batch lead
    // to a single call here, and a batch without any leads to none.
    connect(operations_.get(), &CleanupOperations::batchFinished, this, [this] {
        if (std::exchange(showSelectedAfterBatch_, false))
            coordinator_->showSelectedSource();
    });

    reactions_ = std::make_unique<WindowReactions>(WindowReactions::Actions{
        .showSelectedSource =
            [this] {
                // Another tree now would leave the running operation's items without a
                // tree to show their removal in.
                if (operations_->isBatchRunning())
                    showSelectedAfterBatch_ = true;
                else
                    coordinator_->showSelectedSource();
            },
        .refreshPanelsForNewRoot = [this] { refreshPanelsForNewRoot(); },
        .refreshSystemJunk = [this] { refreshSystemJunk(); },
        .refreshBiggestFiles = [this] { refreshBiggestFiles(); },
        .focusChanged =
            [this] {
                // Categories shares selectedNodeID_ with the folder list, so the row is dropped
                // only while the folder panel is active; a focus change under Categories leaves
                // its selection alone.
                if (activePanel_ == Panel::folder)
                    setSelectedNodeID(std::nullopt);
                // Sent even when the id stayed the same, because selectedNode() also depends on
                // the map's focus. When the id was cleared just above, listeners hear this signal
                // twice and must cope with that.
                Q_EMIT selectedNodeMayHaveChanged();
            },
    });
    // Created after the operations and reactions whose lambdas use it. They reach it through the
    // member, so none of them may run before this line.
    coordinator_ =
        std::make_unique<ScanCoordinator>(sidebar_, map_, cleanupList_, environment_.backendFactory);

    // The reaction runs before presentationChanged, so listeners that read the window's state
    // again find the new source already handled, or its showing put off until the batch ends.
    connect(&sidebar_, &SidebarViewModel::selectedSourceIDChanged, this, [this] {
        reactions_->selectedSourceChanged(sidebar_.selectedSourceID());
        Q_EMIT presentationChanged();
    });
    // The loop works because the four signals have the same pointer type; one with other
    // parameters needs a connect of its own.
    for (auto signal : {&SidebarViewModel::scanningSourceIDChanged, &SidebarViewModel::thisComputerChanged,
                        &SidebarViewModel::volumesChanged, &SidebarViewModel::favoritesChanged})
        connect(&sidebar_, signal, this, &ContentViewModel::presentationChanged);
    // The panels are refreshed for the new root first, then the title, branch and toolbar states
    // are read again.
    connect(&map_, &QuorvaViewModel::rootNodeChanged, this, [this] {
        reactions_->rootChanged(idOf(map_.rootNode()));
        Q_EMIT presentationChanged();
    });
    connect(&map_, &QuorvaViewModel::focusedNodeChanged, this,
            [this] { reactions_->focusChanged(idOf(map_.focusedNode())); });
    // System Junk keeps its rows after a cleanup; its totals follow what is left.
    connect(&map_, &QuorvaViewModel::treeRevisionChanged, systemJunk_.get(),
            &SystemJunkViewModel::treeChanged);
    // Both age settings lead to the same reaction, as refreshSystemJunk() passes the two ages
    // together. With reactions_ as the receiver, Qt drops these connections when it is destroyed.
    connect(&settings_, &SettingsStore::diagnosticReportsAgeDaysChanged, reactions_.get(),
            &WindowReactions::junkAgesChanged);
    connect(&settings_, &SettingsStore::cacheStalenessAgeDaysChanged, reactions_.get(),
            &WindowReactions::junkAgesChanged);
    connect(&settings_, &SettingsStore::biggestFilesLimitChanged, reactions_.get(),
            &WindowReactions::biggestFilesLimitChanged);
    // The selected ids can stay the same while new contents make them resolve to another node or
    // to none, so a change in a panel's contents counts as a possible change of selection.
    connect(biggestFiles_.get(), &BiggestFilesViewModel::entriesChanged, this,
            &ContentViewModel::selectedNodeMayHaveChanged);
    connect(categories_.get(), &CategoriesViewModel::summariesChanged, this,
            &ContentViewModel::selectedNodeMayHaveChanged);
    connect(fileList_.get(), &FileListViewModel::rowsChanged, this,
            &ContentViewModel::selectedNodeMayHaveChanged);
}

// Defined here, where the model types the header only forward-declares are complete, as their
// unique_ptr members require.
ContentViewModel::~ContentViewModel() {
    // The coordinator goes first: it cancels its scan while the models it reports to stand.
    coordinator_.reset();
}

// Works once per window: a later call returns at once, so dismissing the relocation notice
// afterwards does not bring the access probe back. The probe stands last in its condition and
// lists the folder only if neither the saved dismissal nor the notice rules it out.
void ContentViewModel::start() {
    if (std::exchange(started_, true))
        return;
    // The connections report only later changes, so a source, root or focus set before this model
    // was built has to be passed on by hand.
    reactions_->start(sidebar_.selectedSourceID(), idOf(map_.rootNode()), idOf(map_.focusedNode()));
    // The access probe: the relocation notice takes precedence, and a dismissed onboarding
    // stays dismissed.
    if (!settings_.fdaOnboardingDismissed() && !showingRelocationNotice_ &&
        fullDiskAccessMissing(environment_.homePath)) {
        showingFDAOnboarding_ = true;
        Q_EMIT onboardingChanged();
    }
}

bool ContentViewModel::fullDiskAccessMissing(const std::string& homePath) {
    // Without a path there is nothing to probe, and the answer is that access is not missing, so
    // start() shows no onboarding.
    if (homePath.empty())
        return false;
    // Only a refusal counts; a folder that does not exist says nothing about access.
    return folderListingRefused(homePath + "/Library/Mail");
}

// The dismissal is saved even if the onboarding isn't showing, which keeps later windows from
// probing; the signal goes out only if it was on screen.
void ContentViewModel::dismissFullDiskAccessOnboarding() {
    settings_.setFdaOnboardingDismissed(true);
    if (std::exchange(showingFDAOnboarding_, false))
        Q_EMIT onboardingChanged();
}

void ContentViewModel::dismissRelocationNotice() {
    if (std::exchange(showingRelocationNotice_, false))
        Q_EMIT onboardingChanged();
}

// The active panel decides which selection selectedNode() resolves, so a switch can change the
// selected item although no id changed.
void ContentViewModel::setActivePanel(Panel panel) {
    if (activePanel_ == panel)
        return;
    activePanel_ = panel;
    Q_EMIT activePanelChanged();
    Q_EMIT selectedNodeMayHaveChanged();
}

// Setting the same id again, or clearing an empty selection, emits nothing, so a view may write
// back the value it has just received without starting a loop.
void ContentViewModel::setSelectedNodeID(std::optional<int64_t> id) {
    if (selectedNodeID_ == id)
        return;
    selectedNodeID_ = id;
    Q_EMIT selectedNodeIDChanged();
    Q_EMIT selectedNodeMayHaveChanged();
}

// Kept apart from selectedNodeID_, so moving between panels does not overwrite the row picked in
// the biggest files list.
void ContentViewModel::setBiggestFilesSelectionID(std::optional<int64_t> id) {
    if (biggestFilesSelectionID_ == id)
        return;
    biggestFilesSelectionID_ = id;
    Q_EMIT biggestFilesSelectionIDChanged();
    Q_EMIT selectedNodeMayHaveChanged();
}

// Resolved on each call instead of being stored, so the answer follows the panels' present
// contents. It can be null, and callers have to check.
FileNodePtr ContentViewModel::selectedNode() const {
    return resolveSelectedNode(activePanel_, selectedNodeID_, biggestFilesSelectionID_, map_.focusedNode(),
                               *biggestFiles_, *categories_);
}

// With no source selected the optional is empty and equals no id, so the drive gallery gives
// false.
bool ContentViewModel::isThisComputerSelected() const {
    return sidebar_.selectedSourceID() == sidebar_.thisComputer().id;
}

DetailBranch ContentViewModel::detailBranch() const {
    // The qv:: is needed: inside the class the plain name finds this member, which takes no
    // arguments, and hides the free function.
    return qv::detailBranch(sidebar_, map_.rootNode());
}

QString ContentViewModel::windowTitle() const {
    return qv::windowTitle(sidebar_);
}

// Trashing needs at least one trashable item, clearing just one item of any kind: a list of two
// items, neither trashable, can be cleared but not trashed. A running batch turns both off.
ShortcutContext ContentViewModel::shortcutContext() const {
    const bool idle = !operations_->isBatchRunning();
    return {.isMapAreaShown = detailBranch() == DetailBranch::map,
            .canTrashCleanupList = idle && !cleanupList_.trashableItems().empty(),
            .canClearCleanupList = idle && !cleanupList_.items().empty()};
}

bool ContentViewModel::canRemoveDownloads() const {
    return environment_.fileOperations && environment_.fileOperations->supportsEviction();
}

// The gallery is the state with no selected source. During a batch the request is dropped, not
// remembered for later.
void ContentViewModel::showDriveGallery() {
    if (!operations_->isBatchRunning())
        sidebar_.setSelectedSourceID(std::nullopt);
}

// Has no batch check of its own, because rescan() makes it.
void ContentViewModel::rescanSelectedSource() {
    if (const std::optional<QUuid> selected = sidebar_.selectedSourceID())
        rescan(*selected);
}

void ContentViewModel::rescan(const QUuid& sourceID) {
    if (!operations_->isBatchRunning())
        coordinator_->rescan(sourceID);
}

void ContentViewModel::cancelScan() {
    coordinator_->cancelScan();
}

// Gives false with no selection, with no known home folder, and when the selected id no longer
// matches a source in the sidebar.
bool ContentViewModel::selectedSourceHoldsHomeFolder() const {
    const std::optional<QUuid> selected = sidebar_.selectedSourceID();
    if (!selected || homePath_.empty())
        return false;
    const std::optional<ScanSource> source = sidebar_.source(*selected);
    return source && sidebar_.holdsFolder(*source, homePath_);
}

std::optional<ScanSource> ContentViewModel::homeSource() const {
    return sidebar_.homeSource(homePath_);
}

// Both conditions are checked before anything changes, so a refused request leaves panel and
// source as they were. The panel is switched first, so the reactions to the new source already
// find System Junk active.
void ContentViewModel::scanHomeSourceForJunk() {
    const std::optional<ScanSource> source = homeSource();
    if (!source || operations_->isBatchRunning())
        return;
    setActivePanel(Panel::systemJunk);
    sidebar_.setSelectedSourceID(source->id);
}

void ContentViewModel::selectHomeSource() {
    if (operations_->isBatchRunning())
        return;
    if (const std::optional<ScanSource> source = homeSource())
        sidebar_.setSelectedSourceID(source->id);
}

void ContentViewModel::selectThisComputer() {
    if (!operations_->isBatchRunning())
        sidebar_.setSelectedSourceID(sidebar_.thisComputer().id);
}

void ContentViewModel::buyMeACoffee() {
    const QUrl url = donationPageUrl(QStringLiteral("qv-cleanup"));
    if (environment_.openUrl)
        environment_.openUrl(url);
    else
        QDesktopServices::openUrl(url);
    operations_->dismissCoffeeMoment();
}

// A null node or a file is ignored, as only a folder can take the map's focus.
void ContentViewModel::drillInto(const FileNodePtr& node) {
    if (node && node->isDirectory())
        map_.focus(node);
}

void ContentViewModel::revealInMap(const FileNodePtr& node) {
    if (!node)
        return;
    // A folder gets the focus itself, and the selection is cleared by hand because the focus
    // reaction does so only while the folder panel is active. For file 42 in folder 7, folder 7
    // gets the focus, which may clear the selection, and then 42 is selected; the other way round
    // 42 could be lost. A file without a parent changes only the panel.
    if (node->isDirectory()) {
        map_.focus(node);
        setSelectedNodeID(std::nullopt);
    } else if (FileNodePtr parent = node->parent()) {
        if (parent->isDirectory())
            map_.focus(parent);
        // After the focus: the focus change clears the list's selection, and the revealed
        // file is then selected in the list of its folder.
        setSelectedNodeID(node->id());
    }
    setActivePanel(Panel::folder);
}

// Unlike revealInMap(), this leaves the map's focus where it is, so a click on the map doesn't
// move the map.
void ContentViewModel::selectNodeFromMap(const FileNodePtr& node) {
    if (!node)
        return;
    setSelectedNodeID(node->id());
    setActivePanel(Panel::folder);
}

// There is no default case, so a compiler that checks switches over enums can point out a
// WindowAction added without a branch here.
void ContentViewModel::perform(WindowAction action) {
    using Mode = QuorvaViewModel::VisualizationMode;
    switch (action) {
    case WindowAction::showSunburst:
        map_.setVisualizationMode(Mode::sunburst);
        return;
    case WindowAction::showTreemap:
        map_.setVisualizationMode(Mode::treemap);
        return;
    case WindowAction::showSystemJunk:
        setActivePanel(Panel::systemJunk);
        return;
    case WindowAction::showCategories:
        setActivePanel(Panel::categories);
        return;
    case WindowAction::rescan:
        rescanSelectedSource();
        return;
    case WindowAction::addFavoriteFolder:
        addFavoriteFolder();
        return;
    case WindowAction::revealInFileManager:
        revealSelectionInFileManager();
        return;
    case WindowAction::showProperties:
        showInfoForSelection();
        return;
    case WindowAction::goUp:
        goUp();
        return;
    case WindowAction::goToScanRoot:
        goToScanRoot();
        return;
    case WindowAction::goBack:
        map_.goBack();
        return;
    case WindowAction::goForward:
        map_.goForward();
        return;
    case WindowAction::trashSelection:
        trashSelection();
        return;
    case WindowAction::trashCleanupList:
        operations_->requestTrashOfCleanupList();
        return;
    case WindowAction::clearCleanupList:
        cleanupList_.removeAll();
        return;
    }
}

void ContentViewModel::addFavoriteFolder() {
    if (!environment_.chooseFolder)
        return;
    // The texts are looked up in the ContentView translation context, not this class's own;
    // changing that name would lose their translations.
    const ChosenFolder chosen = environment_.chooseFolder(
        {QCoreApplication::translate("ContentView", "Add"),
         QCoreApplication::translate("ContentView", "Choose a folder to add to Favorite Folders")});
    switch (chosen.outcome) {
    case ChosenFolder::Outcome::chosen:
        sidebar_.addFavorite(chosen.path);
        return;
    case ChosenFolder::Outcome::unusable:
        // The path is raw bytes and is decoded here only for display; bytes that aren't valid
        // UTF-8 become replacement characters. addFavorite() above gets the path undecoded.
        Q_EMIT folderRefused(QString::fromUtf8(chosen.path.data(), qsizetype(chosen.path.size())),
                             chosen.message);
        return;
    case ChosenFolder::Outcome::cancelled:
        return;
    }
}

// A panel's row can belong to a tree that is no longer live, so the node is checked before its
// path goes to the file manager. No selection or no revealer means nothing happens.
void ContentViewModel::revealSelectionInFileManager() {
    const FileNodePtr node = selectedNode();
    if (node && revealer_ && operations_->isInLiveTree(*node))
        revealer_->reveal(node->url());
}

void ContentViewModel::showInfoForSelection() {
    if (const FileNodePtr node = selectedNode())
        operations_->showItemInfo(node);
}

void ContentViewModel::goUp() {
    map_.focusParent();
}

void ContentViewModel::goToScanRoot() {
    if (const FileNodePtr& root = map_.rootNode())
        map_.focus(root);
}

// Adds the selection to the cleanup list and then asks to trash the list as a whole. With two
// items listed and a third selected, the request is made for a list of three.
void ContentViewModel::trashSelection() {
    if (operations_->isBatchRunning())
        return;
    if (const FileNodePtr node = selectedNode()) {
        // A node already included is not added twice, and a hidden one is added only if the
        // settings allow it. When it is left out, the request below still goes ahead for what the
        // list holds.
        if (!cleanupList_.includedIDs().count(node->id()) &&
            (!node->isHidden() || settings_.allowDeletingHiddenFiles()))
            cleanupList_.add(node);
    }
    // With nothing to trash the request shows nothing.
    operations_->requestTrashOfCleanupList();
}

// The biggest files selection is an id from the previous tree, so it is cleared along with the
// refresh; otherwise it could point at nothing or at an unrelated node.
void ContentViewModel::refreshPanelsForNewRoot() {
    refreshBiggestFiles();
    setBiggestFilesSelectionID(std::nullopt);
    categories_->refresh(map_.rootNode());
    refreshSystemJunk();
}

// Takes root, cleanup list and both ages afresh on each call, so the same method serves a new root
// and a changed age setting.
void ContentViewModel::refreshSystemJunk() {
    systemJunk_->update(map_.rootNode(), &cleanupList_, settings_.diagnosticReportsAgeDays(),
                        settings_.cacheStalenessAgeDays());
}

void ContentViewModel::refreshBiggestFiles() {
    biggestFiles_->refresh(map_.rootNode(), settings_.biggestFilesLimit());
}

} // namespace qv

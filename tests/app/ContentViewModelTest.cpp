// The main window's own logic, without its widgets: navigation between the map and the
// lists, the keyboard commands' rules and the onboarding flags.

#include "AppTestSupport.h"

#include "app/ContentViewModel.h"
#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"
#include "model/SidebarViewModel.h"
#include "panels/BiggestFilesViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qv {
namespace {

using test::TestTree;

// Runs the view model against a real map, cleanup list and settings store, with file operations
// and the folder chooser replaced by fakes. Tests drive it through perform() or its direct
// methods, then read the result from the shared map, list and sidebar. Settings and sidebar data
// live in a temporary folder, so a test neither reads nor changes the user's own.
class ContentViewModelTest : public ::testing::Test {
protected:
    // The sidebar and the settings must exist before makeModel, which dereferences both. The root
    // is set after the model is built, so the model sees it arrive as it would in the running
    // window.
    void SetUp() override {
        sidebar = test::makeIsolatedSidebar(temp.filePath(QStringLiteral("sidebar")));
        settings = std::make_unique<SettingsStore>(temp.filePath(QStringLiteral("settings.ini")));
        model = makeModel(InstallLocation::other);
        map.setRoot(tree.root(), std::nullopt, false);
        // The new root's panel refresh runs now, not in the middle of a test.
        QCoreApplication::processEvents();
    }

    // The chooser reads chooserAnswer when it is called, not when the model is built, so a test
    // can change the answer between two commands. The temporary folder stands in as the home
    // folder, which keeps the access probe away from the real one.
    std::unique_ptr<ContentViewModel> makeModel(InstallLocation location) {
        return std::make_unique<ContentViewModel>(
            *sidebar, map, list, *settings,
            ContentViewModel::Environment{
                .fileOperations = &files,
                .chooseFolder = [this](const FolderRequest&) { return chooserAnswer; },
                .installLocation = location,
                .homePath = QFile::encodeName(temp.path()).toStdString()});
    }

    // Members are destroyed in reverse order, so the folder outlives the stores that keep their
    // files in it, and the model goes before the map, list, settings and sidebar it was given.
    QTemporaryDir temp;
    std::unique_ptr<SidebarViewModel> sidebar;
    QuorvaViewModel map;
    CleanupListStore list;
    std::unique_ptr<SettingsStore> settings;
    test::FakeFileOperations files;
    ChosenFolder chooserAnswer;
    std::unique_ptr<ContentViewModel> model;
    // Besides plain files at three depths, the tree has the two items with rules of their own: a
    // hidden file, which a setting protects, and a cloud placeholder, which owns no local bytes.
    TestTree tree{"/v",
                  {{.path = "top", .size = 10},
                   {.path = ".hidden", .size = 10, .hidden = true},
                   {.path = "ph", .size = 10, .allocated = 0, .cloud = CloudStatus::cloudPlaceholder},
                   {.path = "d/inner", .size = 5},
                   {.path = "d/e/leaf", .size = 1}}};
};

TEST_F(ContentViewModelTest, ShowingAnItemInTheMapFocusesItsFolderAndSelectsIt) {
    // A file right in the focused folder: the focus stays, the file is selected in the list.
    model->setActivePanel(Panel::biggestFiles);
    model->revealInMap(tree["top"]);
    EXPECT_EQ(map.focusedNode(), tree.root());
    EXPECT_EQ(model->selectedNodeID(), tree["top"]->id());
    EXPECT_EQ(model->activePanel(), Panel::folder);
    EXPECT_EQ(model->selectedNode(), tree["top"]);

    // A file elsewhere: its folder is focused and the file stays selected there.
    model->setActivePanel(Panel::categories);
    // A focus change in the folder panel clears the selection, and revealing an item both switches
    // to that panel and moves the focus. The file must still be selected at the end, so the
    // selection has to survive the focus change to "d/e".
    model->revealInMap(tree["d/e/leaf"]);
    EXPECT_EQ(map.focusedNode(), tree["d/e"]);
    EXPECT_EQ(model->selectedNode(), tree["d/e/leaf"]);

    // A folder is focused itself, with nothing selected.
    model->revealInMap(tree["d"]);
    EXPECT_EQ(map.focusedNode(), tree["d"]);
    EXPECT_EQ(model->selectedNodeID(), std::nullopt);
}

// Other panels list items from all over the tree, so their selection does not depend on the
// focused folder. The test makes the same kind of move in both settings: into "d" under
// Categories, then into "d/e" under the folder panel.
TEST_F(ContentViewModelTest, AFocusChangeClearsTheSelectionOnlyInTheFolderPanel) {
    model->setSelectedNodeID(tree["top"]->id());
    model->setActivePanel(Panel::categories);
    model->drillInto(tree["d"]);
    EXPECT_EQ(model->selectedNodeID(), tree["top"]->id());
    model->setActivePanel(Panel::folder);
    model->drillInto(tree["d/e"]);
    EXPECT_EQ(model->selectedNodeID(), std::nullopt);
    model->drillInto(tree["d/e/leaf"]);
    EXPECT_EQ(map.focusedNode(), tree["d/e"]) << "a file is not drilled into";
}

TEST_F(ContentViewModelTest, MoveToTrashPutsTheSelectionOnTheListWhereItMayGoThenOffersTheList) {
    // One row gives the selection and the list before the command, then the list and the sheet
    // after it. listedAfter and offered differ where an item may be listed but not trashed.
    struct Case {
        const char* selected;
        bool allowHidden;
        std::vector<const char*> listedBefore;
        std::vector<const char*> listedAfter;
        size_t offered; // items on the sheet, 0 for no sheet
    };
    // Listing the selection and offering the list are separate steps. A hidden file that is not
    // allowed stays off the list, yet a list already holding "top" is still offered. A placeholder
    // does join the list but is left out of the sheet: alone it gives no sheet, and with "top" the
    // sheet has one item while the list has two.
    const Case cases[] = {
        {"top", false, {}, {"top"}, 1},
        {".hidden", false, {}, {}, 0},
        {".hidden", false, {"top"}, {"top"}, 1},
        {".hidden", true, {}, {".hidden"}, 1},
        {"ph", false, {}, {"ph"}, 0},
        {"ph", false, {"top"}, {"top", "ph"}, 1},
        {nullptr, false, {"top", "d/inner"}, {"top", "d/inner"}, 2},
    };
    // The rows share one model, so the list, the sheet and the setting are put back first. A sheet
    // left open by one row would otherwise be read as the next row's result.
    for (const Case& c : cases) {
        list.removeAll();
        model->operations().dismissSheet();
        settings->setAllowDeletingHiddenFiles(c.allowHidden);
        for (const char* path : c.listedBefore)
            list.add(tree[path]);
        // The row without a selection uses System Junk, where the command has no selected item to
        // add and offers the list as it is.
        model->setActivePanel(c.selected ? Panel::folder : Panel::systemJunk);
        model->setSelectedNodeID(c.selected ? std::optional<int64_t>(tree[c.selected]->id()) : std::nullopt);
        model->perform(WindowAction::trashSelection);

        std::vector<FileNodePtr> expected;
        for (const char* path : c.listedAfter)
            expected.push_back(tree[path]);
        // The comparison includes order, so an item added by the command must come after those
        // already listed.
        EXPECT_EQ(list.items(), expected) << (c.selected ? c.selected : "none");
        const auto& sheet = model->operations().activeSheet();
        EXPECT_EQ(sheet ? sheet->nodes.size() : 0u, c.offered) << (c.selected ? c.selected : "none");
    }
}

TEST_F(ContentViewModelTest, CommandsWithoutWhatTheyNeedDoNothing) {
    QSignalSpy history(&map, &QuorvaViewModel::historyChanged);
    model->perform(WindowAction::goToScanRoot);
    model->perform(WindowAction::goUp);
    EXPECT_EQ(history.count(), 0) << "already at the root";
    model->perform(WindowAction::showProperties);
    EXPECT_FALSE(model->operations().activeSheet());
    model->setActivePanel(Panel::systemJunk);
    model->setSelectedNodeID(tree["top"]->id());
    model->perform(WindowAction::showProperties);
    EXPECT_FALSE(model->operations().activeSheet()) << "System Junk selects nothing for the window";
    model->setActivePanel(Panel::folder);
    model->perform(WindowAction::showProperties);
    ASSERT_TRUE(model->operations().activeSheet());
    EXPECT_EQ(model->operations().activeSheet()->id(), QStringLiteral("itemInfo"));
}

TEST_F(ContentViewModelTest, PanelCommandsAndTheStartupDiskButtons) {
    model->perform(WindowAction::showSystemJunk);
    EXPECT_EQ(model->activePanel(), Panel::systemJunk);
    model->perform(WindowAction::showCategories);
    EXPECT_EQ(model->activePanel(), Panel::categories);
    model->perform(WindowAction::showTreemap);
    EXPECT_EQ(map.visualizationMode(), QuorvaViewModel::VisualizationMode::treemap);

    model->selectThisComputer();
    EXPECT_TRUE(model->isThisComputerSelected());
    EXPECT_EQ(model->activePanel(), Panel::categories);
    model->showDriveGallery();
    EXPECT_FALSE(model->sidebar().selectedSourceID());
    model->scanHomeSourceForJunk();
    EXPECT_EQ(model->activePanel(), Panel::systemJunk);
    EXPECT_TRUE(model->isThisComputerSelected());
    model->cancelScan();
    EXPECT_FALSE(model->sidebar().selectedSourceID());
}

TEST_F(ContentViewModelTest, ANewRootClearsTheBiggestFilesSelectionALimitChangeKeepsIt) {
    model->setBiggestFilesSelectionID(42);
    settings->setBiggestFilesLimit(300);
    // Panel refreshes are queued, so the events have to run before the check. Without this the
    // selection would be read before the refresh that might have cleared it.
    QCoreApplication::processEvents();
    EXPECT_EQ(model->biggestFilesSelectionID(), 42);
    TestTree next("/w", {{.path = "x", .size = 1}});
    map.setRoot(next.root(), std::nullopt, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(model->biggestFilesSelectionID(), std::nullopt);
}

// The chooser's outcome decides: a chosen folder goes to the end of the favourites, an unusable
// one gives a single folderRefused signal.
TEST_F(ContentViewModelTest, AddingAFavouriteTakesTheChosenFolderOrSaysWhyNot) {
    QTemporaryDir folder;
    const std::string path = QFile::encodeName(folder.path()).toStdString();
    chooserAnswer = {ChosenFolder::Outcome::chosen, path, {}};
    model->perform(WindowAction::addFavoriteFolder);
    EXPECT_EQ(sidebar->favorites().back().url, path);

    QSignalSpy refused(model.get(), &ContentViewModel::folderRefused);
    // Taken after the first folder was added, so the comparison below shows that the refused
    // answer adds nothing, although it carries a path too.
    const auto count = sidebar->favorites().size();
    chooserAnswer = {ChosenFolder::Outcome::unusable, "/x", QStringLiteral("Not a folder.")};
    model->perform(WindowAction::addFavoriteFolder);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(sidebar->favorites().size(), count);
}

TEST_F(ContentViewModelTest, TheRelocationNoticeComesFirstAndTheAccessProbeNeedsARefusal) {
    // The fixture's model is dropped first so that two models never react to the same map and
    // sidebar. For the same reason the second one is reset before the third is made.
    model.reset();
    auto relocated = makeModel(InstallLocation::diskImage);
    EXPECT_TRUE(relocated->showingRelocationNotice());
    // start() runs while the relocation notice is still up, and must not put the access onboarding
    // on top of it.
    relocated->start();
    EXPECT_FALSE(relocated->showingFullDiskAccessOnboarding());
    relocated->dismissRelocationNotice();
    EXPECT_FALSE(relocated->showingRelocationNotice());
    relocated.reset();

    model = makeModel(InstallLocation::other);
    EXPECT_FALSE(model->showingRelocationNotice());
    model->start();
    EXPECT_FALSE(model->showingFullDiskAccessOnboarding()) << "no such folder is no refusal";
    // A folder that can be read is no refusal either, so neither a missing folder nor an open one
    // reports missing access.
    EXPECT_FALSE(ContentViewModel::fullDiskAccessMissing(QFile::encodeName(temp.path()).toStdString()));
}

// A link to a folder is a folder for the user (and for the scanner, which scans a linked
// root as its folder); it is kept as the link. A link to a file, or to nothing, is not.
TEST(ChosenFolder, TheAnswerIsCheckedByItsBytesAndALinkToAFolderIsAFolder) {
    QTemporaryDir temp;
    ASSERT_TRUE(QDir(temp.path()).mkdir(QStringLiteral("real")));
    ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("real")), temp.filePath(QStringLiteral("link"))));
    QFile file(temp.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A folder whose name is not UTF-8 comes back from a chooser with replacement characters.
    const QByteArray latin1 = QFile::encodeName(temp.path()) + "/caf\xe9";
    ASSERT_EQ(::mkdir(latin1.constData(), 0700), 0);
    const QString lossy = QFile::decodeName(latin1);

    EXPECT_EQ(checkChosenFolder(temp.filePath(QStringLiteral("real"))).outcome,
              ChosenFolder::Outcome::chosen);
    EXPECT_EQ(checkChosenFolder(temp.filePath(QStringLiteral("real"))).path,
              QFile::encodeName(temp.filePath(QStringLiteral("real"))).toStdString());
    EXPECT_EQ(checkChosenFolder(temp.filePath(QStringLiteral("link"))).outcome,
              ChosenFolder::Outcome::chosen);
    EXPECT_EQ(checkChosenFolder(temp.filePath(QStringLiteral("link"))).path,
              QFile::encodeName(temp.filePath(QStringLiteral("link"))).toStdString());
    ASSERT_TRUE(
        QFile::link(temp.filePath(QStringLiteral("file")), temp.filePath(QStringLiteral("fileLink"))));
    ASSERT_TRUE(
        QFile::link(temp.filePath(QStringLiteral("gone")), temp.filePath(QStringLiteral("dangling"))));
    for (const char* refused : {"file", "fileLink", "dangling"})
        EXPECT_EQ(checkChosenFolder(temp.filePath(QString::fromLatin1(refused))).outcome,
                  ChosenFolder::Outcome::unusable)
            << refused;
    EXPECT_EQ(checkChosenFolder(temp.filePath(QStringLiteral("gone"))).outcome,
              ChosenFolder::Outcome::unusable);
    EXPECT_EQ(checkChosenFolder(lossy).outcome, ChosenFolder::Outcome::unusable);
    EXPECT_EQ(checkChosenFolder(QString()).outcome, ChosenFolder::Outcome::cancelled);
}

} // namespace
} // namespace qv

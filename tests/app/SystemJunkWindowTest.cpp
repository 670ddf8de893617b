// System Junk as the main window runs it on a Linux layout: a home folder whose volume is
// mounted apart from the startup disk, with the caches real tools leave there, scanned for
// real and classified through the window's own models.

#include "AppTestSupport.h"

#include "app/CleanupOperations.h"
#include "app/ContentView.h"
#include "app/LowerPane.h"
#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/ScanCoordinator.h"
#include "model/SettingsStore.h"
#include "panels/SystemJunkView.h"
#include "panels/SystemJunkViewModel.h"
#include "support/EventLoopWait.h"
#include "support/ScopedEnvironment.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace qv {
namespace {

// Seconds in a day, 24 * 60 * 60, subtracted from a time_t to give the fixtures their age.
constexpr int64_t kDay = 86400;

using test::ScopedVariable;

// Scans what lies under the fixture for real and gives an empty folder for anything else,
// so that selecting the startup disk never walks the machine.
class FixtureOnlyBackend : public ScanBackend {
public:
    // Takes ownership of the real backend, which must not be null because scan() calls it without
    // a check.
    FixtureOnlyBackend(std::string fixture, std::unique_ptr<ScanBackend> real)
        : fixture_(std::move(fixture)), real_(std::move(real)) {}
    // The slash added to the prefix makes the match end at a folder boundary: with the fixture
    // /tmp/a, the root /tmp/a/home is scanned for real, while /tmp/ab and /tmp/a itself get the
    // empty folder.
    ScanResult scan(const std::string& root, const CancellationToken& cancel) override {
        if (root.starts_with(fixture_ + "/"))
            return real_->scan(root, cancel);
        // The root carries the requested path as its url because waitForJunkOf() compares the
        // map's root with the url of the selected source. With another path the wait for the
        // startup disk would run out.
        return {.root = FileNode::create({.name = root, .isDirectory = true, .cachedUrl = root}),
                .accounting = {}};
    }

private:
    std::string fixture_;
    std::unique_ptr<ScanBackend> real_;
};

// Each test gets a fresh folder tree, sidebar, settings and window. SetUp() writes the files first
// and builds the models afterwards, so that the models find the finished layout. Members are
// destroyed in reverse order of declaration, which puts the window before everything it was built
// from.
class SystemJunkWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture = QFile::encodeName(temp.path()).toStdString();
        volume = fixture + "/home";
        home = volume + "/tester";
        // One reading of the clock serves all entries, so their ages relate to the same moment.
        const std::time_t now = std::time(nullptr);
        // Caches of installed tools, fresh and stale, and the data of an application that is
        // gone and of one that is installed.
        folderAt(".cache/gstreamer-1.0", now - 1 * kDay, "registry.x86_64.bin", 4096);
        // At 40 days this folder is reported later as an application cache, as is the 30-day-old
        // thumbnails folder. The entries of one and two days, gstreamer-1.0, icon-cache.kcache and
        // pip, must stay out of the findings.
        folderAt(".cache/gegl-0.4", now - 40 * kDay, "swap", 8192);
        fileAt(".cache/icon-cache.kcache", now - 1 * kDay, 2048);
        folderAt(".cache/pip", now - 2 * kDay, "selfcheck.json", 100);
        folderAt(".cache/thumbnails", now - 30 * kDay, "normal.png", 16384);
        // Just a day old, so it cannot be reported for its age. It is found because no desktop
        // file carries its ID, while org.example.Installed has the same age and size and is left
        // alone.
        folderAt(".cache/org.gone.App", now - 1 * kDay, "data", 4096);
        folderAt(".cache/org.example.Installed", now - 1 * kDay, "data", 4096);
        folderAt(".var/app/org.gone.App", now - 1 * kDay, "config", 1024);
        folderAt(".var/app/org.example.Installed", now - 1 * kDay, "config", 1024);
        // This file alone makes org.example.Installed count as installed. It holds 30 times the
        // letter x, so its name is all that can identify the application.
        fileAt(".local/share/applications/org.example.Installed.desktop", now, 30);

        SidebarViewModel::Environment environment =
            test::isolatedSidebarEnvironment(temp.filePath(QStringLiteral("sidebar")));
        // The home folder's volume is a mount of its own beside the startup disk.
        environment.listVolumes = [this] {
            // By its path the home folder also lies under "/", so the code under test has to pick
            // the innermost mount, not just a mount whose path is a prefix.
            MountedVolume startup{
                .mountPoint = "/", .name = "/", .location = VolumeLocation::internal, .isStartupDisk = true};
            MountedVolume homeVolume{
                .mountPoint = volume, .name = "home", .location = VolumeLocation::internal};
            return std::vector<MountedVolume>{startup, homeVolume};
        };
        // HOME has to point into the fixture before the sidebar and the window are built, so that
        // neither starts out with the real home folder.
        homeVariable.emplace("HOME", home);
        sidebar = std::make_unique<SidebarViewModel>(std::move(environment));
        // Removes the first favourite until none is left, reading its id anew on each pass because
        // the list shifts. The fixture's home folder is then the sole favourite.
        while (!sidebar->favorites().isEmpty())
            sidebar->removeFavorite(sidebar->favorites().front().id);
        sidebar->addFavorite(home);
        settings = std::make_unique<SettingsStore>(temp.filePath(QStringLiteral("settings.ini")));

        window = std::make_unique<ContentView>(
            *sidebar, map, list, *settings,
            ContentViewModel::Environment{
                .fileOperations = &files,
                .chooseFolder = [](const FolderRequest&) { return ChosenFolder{}; },
                .backendFactory = [fixture = fixture](ScanSourceKind kind,
                                                      int processors) -> std::unique_ptr<ScanBackend> {
                    // The path is captured by copy, so the factory does not depend on the test
                    // object, and each call wraps a new real backend.
                    return std::make_unique<FixtureOnlyBackend>(fixture, makeScanBackend(kind, processors));
                },
                .homePath = home});
        window->show();
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs against
        // a window that is not on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The window goes first, while the sidebar, map, list and settings passed to it are still
    // alive. Events that its destruction leaves in the queue are then delivered before those
    // members go too.
    void TearDown() override {
        window.reset();
        QCoreApplication::processEvents();
    }

    // Dates the folder after writing the file, because creating an entry sets the folder's
    // modification time to now. The file inside keeps its current date, so a stale cache in these
    // tests is one whose folder is old.
    void folderAt(const std::string& relative, std::time_t date, const std::string& file, int size) {
        const std::string path = home + "/" + relative;
        std::filesystem::create_directories(path);
        // The temporary stream is closed at the end of this statement, so the data is on its way
        // to the file before the date is set.
        std::ofstream(path + "/" + file) << std::string(size_t(size), 'x');
        date_(path, date);
    }
    void fileAt(const std::string& relative, std::time_t date, int size) {
        const std::string path = home + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Closing the temporary stream here matters: a write flushed after date_() would bring the
        // modification time back to now.
        std::ofstream(path) << std::string(size_t(size), 'x');
        date_(path, date);
    }
    static void date_(const std::string& path, std::time_t date) {
        // The first entry is the access time and the second the modification time. Both get the
        // same whole second.
        const struct timespec times[2] = {{date, 0}, {date, 0}};
        // A failure returns from this helper alone. The caller goes on, but the test is marked as
        // failed.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }

    // Looks for an exact url among the volumes first and then the favourites. An unknown url gives
    // the startup source instead of an error, so a mistyped path selects the whole computer. The
    // reference points into the sidebar's own lists and is good as long as those stay unchanged.
    const ScanSource& source(const std::string& url) const {
        for (const QList<ScanSource>* list : {&sidebar->volumes(), &sidebar->favorites()})
            for (const ScanSource& s : *list)
                if (s.url == url)
                    return s;
        return sidebar->thisComputer();
    }

    // Selects a source with System Junk showing and waits for its scan and classification.
    void scan(const ScanSource& source) {
        // The panel is made active before the source is selected, so System Junk is already
        // showing when the scan begins.
        window->model().setActivePanel(Panel::systemJunk);
        sidebar->setSelectedSourceID(source.id);
        ASSERT_TRUE(waitForJunkOf(source.url));
    }
    // Waits until the map shows the scan of `url` and System Junk has classified it.
    bool waitForJunkOf(const std::string& url) {
        // All conditions are needed together. The url and the idle sidebar show that the scan has
        // arrived, and comparing classifiedRoot() with the current root rejects a classification
        // left over from the previous scan.
        const bool done = test::waitFor([&] {
            return map.rootNode() && map.rootNode()->url() == url && !sidebar->scanningSourceID() &&
                   junk().classifiedRoot() == map.rootNode() && !junk().isClassifying();
        });
        // Delivers what is still queued, so that the labels and buttons are up to date when a test
        // reads them.
        QCoreApplication::processEvents();
        return done;
    }

    SystemJunkView& panel() const { return *window->lowerPane()->systemJunkView(); }
    SystemJunkViewModel& junk() const { return window->model().systemJunk(); }

    // The texts of the panel's page on screen.
    QStringList pageTexts() const {
        QStringList texts;
        // Takes the current page alone, since the other pages of the stack keep their labels and
        // buttons while out of sight.
        QWidget* page = panel().findChild<QStackedWidget*>()->currentWidget();
        for (const QLabel* label : page->findChildren<QLabel*>())
            texts.push_back(label->text());
        // isHidden() tells whether the button itself was hidden, not whether an ancestor is out of
        // sight. Labels are collected without that check.
        for (const QPushButton* button : page->findChildren<QPushButton*>())
            if (!button->isHidden())
                texts.push_back(button->text());
        return texts;
    }

    // What the classification listed under the cache folder and the application data folder,
    // by "folder/name".
    std::map<std::string, std::string> findings() const {
        // Keys hold just the last two path parts, for example ".cache/gegl-0.4" or
        // "app/org.gone.App", so scans with different roots can be compared. Each item needs a
        // parent, so call this before anything is trashed: trashing detaches the node from its
        // parent.
        std::map<std::string, std::string> found;
        for (const auto& group : junk().groups())
            for (const JunkItem& item : group.items)
                found[std::string(item.node->parent()->name()) + "/" + std::string(item.node->name())] =
                    std::string(rawValue(group.category));
        return found;
    }

    // Returns null when the category has no group. The pointer leads into the model's own list, so
    // fetch it again after a change instead of keeping it.
    const SystemJunkViewModel::CategoryGroup* group(JunkCategory category) const {
        for (const auto& g : junk().groups())
            if (g.category == category)
                return &g;
        return nullptr;
    }

    // Optional because the value is known only once SetUp() has worked out the path from the
    // temporary folder.
    std::optional<ScopedVariable> homeVariable;
    ScopedVariable cacheVariable{"XDG_CACHE_HOME", std::nullopt};
    ScopedVariable dataVariable{"XDG_DATA_HOME", std::nullopt};
    QTemporaryDir temp;
    std::string fixture, volume, home;
    std::unique_ptr<SidebarViewModel> sidebar;
    QuorvaViewModel map;
    CleanupListStore list;
    std::unique_ptr<SettingsStore> settings;
    test::FakeFileOperations files;
    std::unique_ptr<ContentView> window;
};

TEST_F(SystemJunkWindowTest, TheHomeVolumeScanFindsTheUsersJunkAndOnlyApplicationIDsAreOrphans) {
    scan(source(volume));
    EXPECT_TRUE(pageTexts().join(' ').contains("Found")) << pageTexts().join('|').toStdString();
    // The comparison covers the whole map, so a fresh cache or a folder of the installed
    // application would fail the test just as a missing finding would.
    EXPECT_EQ(findings(), (std::map<std::string, std::string>{{".cache/gegl-0.4", "appCaches"},
                                                              {".cache/thumbnails", "appCaches"},
                                                              {".cache/org.gone.App", "orphanedAppSupport"},
                                                              {"app/org.gone.App", "orphanedAppSupport"}}));

    // Trashing a finding leaves its row, faded, takes it off the section's total and tells
    // the panel so.
    const SystemJunkViewModel::CategoryGroup* caches = group(JunkCategory::appCaches);
    ASSERT_TRUE(caches);
    // Read before the trashing, as the base for the expected drop in the total.
    const int64_t before = junk().liveTotal(*caches);
    // Keeps hold of the node itself, so its parent and size can still be asked for after it has
    // left the tree.
    FileNodePtr thumbnails;
    for (const JunkItem& item : caches->items)
        if (item.node->name() == "thumbnails")
            thumbnails = item.node;
    ASSERT_TRUE(thumbnails);
    // With a size of 0 the check of the total below would pass even if nothing were taken off.
    ASSERT_GT(thumbnails->allocatedSize(), 0);
    // Connected before the request, so a signal sent during the trashing is counted.
    QSignalSpy rows(&junk(), &SystemJunkViewModel::liveRowsChanged);
    // Trashing takes two steps: the request names the node and the confirmation carries it out.
    window->model().operations().requestTrash(thumbnails);
    window->model().operations().confirmTrash();
    // Waits for both ends of the operation: the fake has been called and the tree has dropped the
    // node.
    ASSERT_TRUE(test::waitFor([&] { return !files.calls.empty() && !thumbnails->parent(); }));
    // The total falls by exactly the size of the thumbnails, while the item count stays at 2
    // because the row remains.
    EXPECT_EQ(junk().liveTotal(*group(JunkCategory::appCaches)), before - thumbnails->allocatedSize());
    EXPECT_EQ(group(JunkCategory::appCaches)->items.size(), 2u);
    EXPECT_GE(rows.count(), 1);
}

TEST_F(SystemJunkWindowTest, OtherScansSendTheUserToTheHomeVolumeAndTheHomeFavouriteFindsTheSame) {
    scan(sidebar->thisComputer());
    EXPECT_TRUE(pageTexts().contains(
        "System Junk looks in your home folder. Scan your home folder or the disk that holds it."))
        << pageTexts().join('|').toStdString();
    EXPECT_TRUE(pageTexts().contains("Scan Home Disk for Junk")) << "the startup disk does not hold home";

    QPushButton* button = nullptr;
    for (QPushButton* b : panel().findChildren<QPushButton*>())
        if (b->text() == "Scan Home Disk for Junk")
            button = b;
    ASSERT_TRUE(button);
    // The click must select the home volume at once and keep the panel active. The scan that
    // follows runs in the background and is waited for separately.
    button->click();
    EXPECT_EQ(sidebar->selectedSourceID(), source(volume).id);
    EXPECT_EQ(window->model().activePanel(), Panel::systemJunk);
    ASSERT_TRUE(waitForJunkOf(volume));
    const std::map<std::string, std::string> fromTheVolume = findings();
    // Four findings as in the previous test. Without this check two empty results would compare as
    // equal below.
    EXPECT_EQ(fromTheVolume.size(), 4u);

    scan(source(home));
    EXPECT_EQ(findings(), fromTheVolume) << "the home favourite holds the same junk";
    EXPECT_FALSE(pageTexts().join(' ').contains("looks in your home folder"));
}

} // namespace
} // namespace qv

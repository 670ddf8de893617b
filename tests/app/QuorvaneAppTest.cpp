// The application as a whole, offscreen: its menus, the appearance setting, the settings
// window, the reset, and one cleanup from a favourite folder to the desktop's Trash with the
// real file layer.

#include "AppTestSupport.h"

#include "app/AppearancePalette.h"
#include "app/CleanupListBar.h"
#include "app/CleanupOperations.h"
#include "app/ContentView.h"
#include "app/DeletionConfirmationView.h"
#include "app/HelpWindow.h"
#include "app/QuorvaneApp.h"
#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"
#include "model/SidebarViewModel.h"
#include "model/UpdaterViewModel.h"
#include "support/EventLoopWait.h"
#include "support/FifoWatchdog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qv {
namespace {

// Points HOME and the XDG folders into a temporary folder for the life of the object.
class TemporaryHome {
public:
    // Saves the old values before it overrides them. Tests declare this object ahead of the
    // application, so it is destroyed after it and the application never runs against the real
    // home folder.
    TemporaryHome() {
        // The flag keeps an unset variable apart from one set to an empty value, so that the
        // destructor can put back either state exactly.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        home_ = temp_.filePath(QStringLiteral("home"));
        // mkpath makes missing parents too, so this call also creates the home folder itself.
        QDir().mkpath(home_ + QStringLiteral("/.local/share"));
        QDir().mkpath(home_ + QStringLiteral("/.config"));
        qputenv("HOME", QFile::encodeName(home_));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_ + QStringLiteral("/.local/share")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_ + QStringLiteral("/.config")));
    }
    // The body runs before the members are destroyed, so the variables have their old values again
    // before temp_ removes the folders they pointed to.
    ~TemporaryHome() {
        for (const Saved& s : saved_) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    // Relative to the temporary folder, not to the home in it: path("settings.ini") lies beside
    // "home", while files meant for the home folder are built from home().
    QString path(const QString& relative) const { return temp_.filePath(relative); }
    QString home() const { return home_; }

private:
    struct Saved {
        // Points at the string literals of the constructor's loop, which live as long as the
        // program, so no copy is needed.
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QTemporaryDir temp_;
    QString home_;
    std::vector<Saved> saved_;
};

// Gathers what the application would otherwise take from the user's system: sidebar data and
// settings go below the temporary folder, and the file layer is the caller's, a fake in most tests
// and the real one in the end-to-end test.
QuorvaneApp::Environment environmentIn(const TemporaryHome& home, std::unique_ptr<FileOperations> files,
                                       FolderChooser chooser = {}) {
    QuorvaneApp::Environment environment;
    environment.sidebar =
        test::isolatedSidebarEnvironment(home.home() + QStringLiteral("/.local/share/Quorvane"));
    environment.settingsPath = home.path(QStringLiteral("settings.ini"));
    environment.fileOperations = std::move(files);
    // Without a chooser from the caller, the request is answered with a default ChosenFolder, so
    // no dialog waits for a user. Links are dropped in the same way on the next line.
    environment.window.chooseFolder = chooser ? chooser : [](const FolderRequest&) { return ChosenFolder{}; };
    environment.window.openUrl = [](const QUrl&) {};
    return environment;
}

QAction* menuAction(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

TEST(QuorvaneApp, MenusOfferHelpLinksAndADisabledUpdateCheckButNoSecondWindow) {
    TemporaryHome home;
    QuorvaneApp app(environmentIn(home, std::make_unique<test::FakeFileOperations>()));
    QMenu* help = app.helpMenu();
    ASSERT_TRUE(help);
    EXPECT_TRUE(menuAction(help, QStringLiteral("Quorvane Help")));
    EXPECT_TRUE(menuAction(help, QStringLiteral("Visit example.com")));
    EXPECT_TRUE(menuAction(help, QStringLiteral("Contact Support\u2026")));
    EXPECT_TRUE(menuAction(help, QStringLiteral("Buy Me a Coffee\u2026")));
    ASSERT_TRUE(app.checkForUpdatesAction());
    EXPECT_FALSE(app.updater().canCheckForUpdates()) << "this build has no update source";
    EXPECT_FALSE(app.checkForUpdatesAction()->isEnabled());
    // Goes one level down from the menu bar and relies on each entry there carrying a menu. An
    // entry inside a nested submenu would not be looked at.
    for (QAction* top : app.mainWindow().menuBar()->actions())
        for (QAction* item : top->menu()->actions())
            EXPECT_FALSE(item->text().contains(QStringLiteral("Window"))) << item->text().toStdString();
}

TEST(QuorvaneApp, TheAppearanceSettingDrivesThePaletteAndSystemRestoresTheStartOne) {
    TemporaryHome home;
    QuorvaneApp app(environmentIn(home, std::make_unique<test::FakeFileOperations>()));
    // Taken before the first change of mode, as the colour that the system mode has to bring back
    // at the end.
    const QColor start = app.startPalette().color(QPalette::Window);
    app.settingsStore().setAppearanceMode(SettingsStore::AppearanceMode::dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), darkPalette().color(QPalette::Window));
    // The comparison above would also hold if darkPalette() itself were light. This bound, on a
    // scale of 0 to 255, checks that the colour really is dark; the light mode below has to exceed
    // 200.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
    // Gives the window a chance to handle palette events before its own palette is read; the
    // application's palette was already checked without this.
    QCoreApplication::processEvents();
    EXPECT_EQ(app.mainWindow().palette().color(QPalette::Window), darkPalette().color(QPalette::Window))
        << "the open window follows at once";
    app.settingsStore().setAppearanceMode(SettingsStore::AppearanceMode::light);
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 200);
    app.settingsStore().setAppearanceMode(SettingsStore::AppearanceMode::system);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), start);
}

TEST(QuorvaneApp, TheSettingsWindowIsOneWindowAndItsResetEmptiesTheSharedModels) {
    TemporaryHome home;
    QuorvaneApp app(environmentIn(home, std::make_unique<test::FakeFileOperations>()));
    app.showSettings();
    QWidget* first = app.settingsWindow();
    ASSERT_TRUE(first);
    // Closing must only hide the window: the pointer is compared and used again below, so a window
    // deleted on close would break this test.
    first->close();
    app.showSettings();
    EXPECT_EQ(app.settingsWindow(), first);
    EXPECT_TRUE(first->isVisible());

    // Fills each model that the reset has to empty: a tree in the map, an item in the cleanup list
    // and a selected source in the sidebar. Without this the checks below would pass on models
    // that were empty from the start.
    test::TestTree tree("/r", {{.path = "x", .size = 1}});
    app.quorvaViewModel().setRoot(tree.root(), std::nullopt, false);
    app.cleanupListStore().add(tree["x"]);
    app.sidebarViewModel().setSelectedSourceID(app.sidebarViewModel().thisComputer().id);
    // With no file operation running the reset acts before it returns, so the checks follow
    // without a wait. The next test covers the postponed case.
    app.resetFileData();
    EXPECT_FALSE(app.quorvaViewModel().rootNode());
    EXPECT_FALSE(app.quorvaViewModel().focusedNode());
    EXPECT_TRUE(app.cleanupListStore().items().empty());
    EXPECT_FALSE(app.sidebarViewModel().selectedSourceID());
}

// A reset confirmed while a file operation works through the cleanup list and the tree
// follows once the operation is over.
TEST(QuorvaneApp, AResetDuringAFileOperationWaitsForItsEnd) {
    TemporaryHome home;
    auto owned = std::make_unique<test::FakeFileOperations>();
    // The application takes over ownership below, but moving the unique_ptr leaves the object
    // where it is, so the reference still reaches the fake to hold and release it.
    test::FakeFileOperations& files = *owned;
    QuorvaneApp app(environmentIn(home, std::move(owned)));
    // The two files play different parts: "x" is what the operation removes, while "y" is only on
    // the cleanup list. As the operation never touches "y", its leaving the list at the end can
    // only come from the reset.
    test::TestTree tree("/r", {{.path = "x", .size = 1}, {.path = "y", .size = 1}});
    app.quorvaViewModel().setRoot(tree.root(), std::nullopt, false);
    app.cleanupListStore().add(tree["y"]);
    // Set before the operation starts; otherwise it could be over before the reset is asked for,
    // and nothing would be postponed.
    files.holdAt(tree.pathOf("x"));
    CleanupOperations& operations = app.mainWindow().model().operations();
    operations.requestTrash(tree["x"]);
    operations.confirmTrash();
    // Waits until the operation is stopped inside the file layer, so the reset below surely
    // arrives in the middle of it.
    ASSERT_TRUE(test::waitFor([&] { return !files.holding().empty(); }));

    app.resetFileData();
    EXPECT_EQ(app.quorvaViewModel().rootNode(), tree.root()) << "the operation's tree stays for now";
    EXPECT_EQ(app.cleanupListStore().items().size(), 1u);
    files.release();
    ASSERT_TRUE(test::waitFor([&] { return !operations.isBatchRunning(); }));
    // The test's own tree still reaches both nodes after the application has let go of them. That
    // "x" is out of it shows that the operation's result was applied to the old tree, and not lost
    // to the reset.
    EXPECT_FALSE(isInTree(*tree["x"], *tree.root()));
    // Checked with no further wait: once the batch counts as ended, the postponed reset must have
    // been carried out as well.
    EXPECT_FALSE(app.quorvaViewModel().rootNode());
    EXPECT_TRUE(app.cleanupListStore().items().empty());
}

// F1 opens the help; Escape and Ctrl+W close the help and settings windows; the View menu
// holds the sidebar toggle.
TEST(QuorvaneApp, F1OpensHelpAndEscapeOrCtrlWClosesHelpAndSettings) {
    TemporaryHome home;
    QuorvaneApp app(environmentIn(home, std::make_unique<test::FakeFileOperations>()));
    app.show();
    ContentView& window = app.mainWindow();
    // Key presses and shortcuts depend on the active window, so each window is waited for before
    // keys are sent to it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(app.viewMenu());
    EXPECT_TRUE(app.viewMenu()->actions().contains(window.sidebarAction()));

    QTest::keyClick(&window, Qt::Key_F1);
    ASSERT_TRUE(app.help().window());
    QWidget* help = app.help().window();
    EXPECT_TRUE(help->isVisible());
    // Every pass shows both windows again, because the pass before closed them; each key is thus
    // tried on each window.
    for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
        app.help().showHelp();
        ASSERT_TRUE(QTest::qWaitForWindowActive(help));
        // The key goes to the widget with the focus, as a real press would, so a child that
        // swallowed Escape or Ctrl+W would make the test fail. The window itself gets it when
        // nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : help, keys.key(),
                        keys.keyboardModifiers());
        EXPECT_FALSE(help->isVisible()) << QKeySequence(keys).toString().toStdString();

        app.showSettings();
        QWidget* settings = app.settingsWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : settings, keys.key(),
                        keys.keyboardModifiers());
        EXPECT_FALSE(settings->isVisible()) << QKeySequence(keys).toString().toStdString();
    }
}

// A FIFO in place of the user's settings holds nothing up: the application starts with the
// defaults, shows its window, and opens help without reading it.
TEST(QuorvaneApp, AFIFOInPlaceOfTheSettingsFileDoesNotHoldTheStartUp) {
    TemporaryHome home;
    // The folder has to exist first, since making a FIFO does not create its parents. The path on
    // the next line is asked for only after TemporaryHome has redirected the environment, so it
    // does not name the real user's file.
    QDir().mkpath(home.home() + QStringLiteral("/.config/Quorvane"));
    const std::string fifo = QFile::encodeName(SettingsStore::userSettingsPath()).toStdString();
    ASSERT_TRUE(test::makeFifo(fifo));
    QuorvaneApp::Environment environment = environmentIn(home, std::make_unique<test::FakeFileOperations>());
    environment.settingsPath.clear(); // the user's own settings
    // Declared outside the watched function so that the application lives on for the checks after
    // it.
    std::unique_ptr<QuorvaneApp> app;
    // Opening a FIFO to read normally blocks until a writer appears, and none ever does here.
    // Construction, showing and help all run under the watch, so a read at any of these steps is
    // noticed.
    EXPECT_TRUE(test::finishesWithoutBlocking({fifo}, [&] {
        app = std::make_unique<QuorvaneApp>(std::move(environment));
        app->show();
        app->help().showHelp();
        app->help().window()->close();
    }));
    EXPECT_EQ(app->settingsStore().biggestFilesLimit(), 200);
    EXPECT_TRUE(app->mainWindow().isVisible());
    // The FIFO must still be there, not replaced by a regular settings file. lstat looks at the
    // entry without opening it, so the check cannot block either.
    struct stat st;
    EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

TEST(HelpWindow, IsMadeOnceFromThePageWhereverItLiesAndBeepsWithoutOne) {
    QTemporaryDir temp;
    QDir().mkpath(temp.filePath(QStringLiteral("Help")));
    QFile page(temp.filePath(QStringLiteral("Help/Quorvane-Help.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><a href=\"https://example.com/x\">site</a><a name=\"end\"></a></body></html>");
    page.close();
    std::vector<QUrl> opened;
    // The first place has no file and the second has the page, so a window appears only if the
    // search goes on past a missing one.
    HelpWindowController help({temp.filePath(QStringLiteral("Quorvane-Help.html")), page.fileName()},
                              [&](const QUrl& url) { opened.push_back(url); });
    help.showHelp();
    ASSERT_TRUE(help.window());
    QWidget* window = help.window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvane Help"));
    help.showHelp();
    window->close();
    EXPECT_FALSE(window->isVisible());
    help.showHelp();
    EXPECT_EQ(help.window(), window);
    EXPECT_TRUE(window->isVisible());
    // Three calls of showHelp, one of them after a close, still amount to one load.
    EXPECT_EQ(help.loadCount(), 1) << "shown again as it was, not reloaded";
    // Emits the browser's signal directly in place of a click on the link, which needs no position
    // on the page. The address must reach the callback given to the constructor.
    Q_EMIT help.browser()->anchorClicked(QUrl(QStringLiteral("https://example.com/x")));
    EXPECT_EQ(opened.size(), 1u) << "web links open outside";

    // With no page at any place no window is made, so window() stays null; callers have to check
    // it after showHelp.
    HelpWindowController missing({temp.filePath(QStringLiteral("nothing.html"))}, {});
    missing.showHelp();
    EXPECT_FALSE(missing.window());

    // The application's own page ships in its resources.
    HelpWindowController shipped;
    // Built without arguments, the controller uses its own default places, so this checks the page
    // the application really shows.
    shipped.showHelp();
    ASSERT_TRUE(shipped.window());
    EXPECT_TRUE(shipped.browser()->toPlainText().contains(QStringLiteral("cleanup list")));
}

// A FIFO where the help page should be is passed over for the next place, and never opened.
TEST(HelpWindow, AFIFOInPlaceOfThePageIsPassedOverAndDoesNotBlock) {
    QTemporaryDir temp;
    const QString fifo = temp.filePath(QStringLiteral("Quorvane-Help.html"));
    ASSERT_TRUE(test::makeFifo(QFile::encodeName(fifo).toStdString()));
    QFile page(temp.filePath(QStringLiteral("page.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body>the page</body></html>");
    page.close();
    HelpWindowController help({fifo, page.fileName()}, {});
    EXPECT_TRUE(
        test::finishesWithoutBlocking({QFile::encodeName(fifo).toStdString()}, [&] { help.showHelp(); }));
    ASSERT_TRUE(help.window());
    // This text is only in the second file, which proves that the search went on behind the FIFO.
    EXPECT_TRUE(help.browser()->toPlainText().contains(QStringLiteral("the page")));
    help.window()->close();
}

TEST(QuorvaneAppEndToEnd, AFavouriteIsScannedAnItemGoesToTheTrashThroughTheSheetAndEverythingFollows) {
    TemporaryHome home;
    const QString fixture = home.path(QStringLiteral("Fixture"));
    ASSERT_TRUE(QDir().mkpath(fixture + QStringLiteral("/keep")));
    // Writes real bytes, so that the files take up space on disk. The file is closed when the
    // function returns, before any scan. A failed assertion marks the test as failed but leaves
    // only this function.
    auto write = [](const QString& path, int size) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'q'));
    };
    write(fixture + QStringLiteral("/old.log"), 64 * 1024);
    write(fixture + QStringLiteral("/keep/notes.txt"), 8 * 1024);
    const std::string fixturePath = QFile::encodeName(fixture).toStdString();

    // The real file layer works here, kept to the temporary home by the redirected environment.
    // The chooser refers to fixturePath, which is declared before the application and so outlives
    // it.
    QuorvaneApp app(environmentIn(home, makeSystemFileOperations(), [&](const FolderRequest&) {
        return ChosenFolder{ChosenFolder::Outcome::chosen, fixturePath, {}};
    }));
    app.show();
    ContentView& window = app.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ContentViewModel& model = window.model();

    // Add the folder as a favourite and pick it.
    model.addFavoriteFolder();
    SidebarViewModel& sidebar = app.sidebarViewModel();
    // The new favourite is expected at the end of the list as soon as the call returns; its id
    // then selects it, which starts the scan.
    ASSERT_EQ(sidebar.favorites().back().url, fixturePath);
    sidebar.setSelectedSourceID(sidebar.favorites().back().id);
    // Asks for a tree and for no scan in progress, so that the sizes read below are not taken
    // halfway through a scan.
    ASSERT_TRUE(
        test::waitFor([&] { return app.quorvaViewModel().rootNode() && !sidebar.scanningSourceID(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.detailStack()->currentWidget(), window.mapArea());

    // This pointer and the one to the log are held across the operation, so both nodes can still
    // be examined after the log has left the tree.
    const FileNodePtr root = app.quorvaViewModel().rootNode();
    FileNodePtr log;
    for (const FileNodePtr& child : root->children())
        if (child->name() == "old.log")
            log = child;
    ASSERT_TRUE(log);
    // Copied now because the operation changes the tree in place. The log's size must be above
    // zero, or the later check of the total would pass even if nothing were subtracted.
    const int64_t rootBefore = root->allocatedSize();
    const int64_t logBytes = log->allocatedSize();
    ASSERT_GT(logBytes, 0);

    // Tick it, then Move to Trash in the bar and confirm on the sheet.
    app.cleanupListStore().add(log);
    // Lets the bar catch up with the change to the list before its button is looked at.
    QCoreApplication::processEvents();
    auto* trash = window.cleanupBar()->findChild<QPushButton*>(QStringLiteral("moveToTrash"));
    ASSERT_TRUE(trash->isEnabled());
    QTest::mouseClick(trash, Qt::LeftButton);
    // The cast gives null both when no sheet is open and when it is of another kind, so one
    // assertion covers the two.
    auto* sheet = qobject_cast<DeletionConfirmationView*>(window.sheet());
    ASSERT_TRUE(sheet);
    // The desktop's Trash lies in the same home folder, on the same volume: nothing is
    // freed until it is emptied, and the sheet says so.
    auto* subtitle = sheet->findChild<QLabel*>(QStringLiteral("subtitle"));
    ASSERT_TRUE(subtitle);
    EXPECT_TRUE(subtitle->text().endsWith(QStringLiteral(" The space comes back when the Trash is emptied.")))
        << subtitle->text().toStdString();
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("confirm")), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return !model.operations().isBatchRunning(); }));
    QCoreApplication::processEvents();

    // On disk: gone from the folder, in the desktop's Trash with where it came from.
    struct stat st {};
    EXPECT_NE(::lstat((fixturePath + "/old.log").c_str(), &st), 0);
    // Follows from XDG_DATA_HOME as TemporaryHome set it. The Trash keeps the item below "files"
    // and a record of the same name, with .trashinfo added, below "info".
    const QString trashFolder = home.home() + QStringLiteral("/.local/share/Trash");
    EXPECT_TRUE(QFile::exists(trashFolder + QStringLiteral("/files/old.log")));
    QFile info(trashFolder + QStringLiteral("/info/old.log.trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QByteArray infoText = info.readAll();
    // The path is recorded percent-encoded with its slashes kept, so "/a b/old.log" would read
    // "/a%20b/old.log". The expected text is encoded in the same way, whatever the temporary
    // folder is called.
    EXPECT_TRUE(
        infoText.contains("Path=" + QUrl::toPercentEncoding(fixture + QStringLiteral("/old.log"), "/")))
        << infoText.toStdString();

    // In the window: the tree, the totals and the list follow without a rescan.
    EXPECT_FALSE(window.sheet());
    EXPECT_FALSE(model.operations().showingErrorAlert())
        << model.operations().errorAlertMessage().toStdString();
    EXPECT_FALSE(isInTree(*log, *root));
    // The root was fetched before the operation, so its new total shows that this very tree was
    // updated. If the log took 65,536 bytes on disk, the root must have lost exactly that many.
    EXPECT_EQ(root->allocatedSize(), rootBefore - logBytes);
    // The accounting is held separately from the tree's sizes and has to follow the same removal.
    EXPECT_EQ(app.quorvaViewModel().spaceAccounting()->enumeratedAllocatedSize, root->allocatedSize());
    EXPECT_TRUE(app.cleanupListStore().items().empty());
    EXPECT_EQ(window.cleanupBar()->totals().itemCount, 0u);
    EXPECT_FALSE(trash->isEnabled());
}

} // namespace
} // namespace qv

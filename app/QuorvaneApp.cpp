/*
 * Builds the running application out of its parts and takes it down again. The constructor makes
 * the shared models, then the help and main windows on top of them, then the updater, and only
 * then the menus, whose actions reach back into those objects. Links from the help window, the
 * main window and the Help menu go through openUrl(), so one injected opener covers them.
 * Appearance changes arrive as a settings signal and end in a new application palette. The
 * settings window is built on first use, and its reset comes back here because it touches several
 * models at once. Teardown runs the other way: windows first, models after.
 */
#include "app/QuorvaneApp.h"

#include "app/AppearancePalette.h"
#include "app/ContentView.h"
#include "app/HelpWindow.h"
#include "app/SupportLinks.h"
#include "items/WindowCloseKeys.h"
#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/FavoritesStore.h"
#include "model/SettingsStore.h"
#include "model/UpdaterViewModel.h"
#include "platform/FileOperations.h"
#include "shell/SettingsControls.h"
#include "shell/SettingsView.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace qv {

namespace {

InstallLocation runningInstallLocation(const std::string& home) {
    // applicationDirPath() carries no trailing slash, so one is added: "/opt/app/bin" is passed on
    // as "/opt/app/bin/". encodeName() gives the path as file-system bytes, the form the home path
    // has too.
    return detectInstallLocation(
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/", home);
}

} // namespace

QuorvaneApp::QuorvaneApp(Environment environment) : QObject(nullptr) {
    // Our light and dark palettes are drawn for Fusion; the palette it starts with (the
    // desktop's, where the platform supplies one) is what "system" comes back to.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // Read after the style is set and before applyAppearance() first runs; any later, it would
    // pick up a palette of our own and "system" could not come back.
    startPalette_ = QApplication::palette();

    // The shared models, in this order: the sources first, the settings last.
    sidebarViewModel_ = std::make_unique<SidebarViewModel>(std::move(environment.sidebar));
    quorvaViewModel_ = std::make_unique<QuorvaViewModel>();
    cleanupListStore_ = std::make_unique<CleanupListStore>();
    settingsStore_ = environment.settingsPath.isEmpty()
                         ? std::make_unique<SettingsStore>()
                         : std::make_unique<SettingsStore>(environment.settingsPath);

    // Made before the main window, which gets only a plain pointer to it. Ownership stays here,
    // and the member is declared ahead of mainWindow_ so that it outlives the window.
    fileOperations_ =
        environment.fileOperations ? std::move(environment.fileOperations) : makeSystemFileOperations();
    // Copied before environment.window is moved from below; the window's own copy is then replaced
    // by a call to openUrl().
    openUrl_ = environment.window.openUrl;
    help_ = std::make_unique<HelpWindowController>(HelpWindowController::defaultPagePaths(),
                                                   [this](const QUrl& url) { openUrl(url); });
    help_->setFrameSettings(settingsStore_->settings());

    ContentViewModel::Environment window = std::move(environment.window);
    window.fileOperations = fileOperations_.get();
    // The default has to be filled in before the next step, which judges the install location
    // against this home path.
    if (window.homePath.empty())
        window.homePath = FavoritesStore::homeFolderPath();
    window.installLocation = runningInstallLocation(window.homePath);
    window.openUrl = [this](const QUrl& url) { openUrl(url); };
    // The window keeps working on these models by reference, so they must outlive it; the
    // destructor sees to that.
    mainWindow_ = std::make_unique<ContentView>(*sidebarViewModel_, *quorvaViewModel_, *cleanupListStore_,
                                                *settingsStore_, std::move(window));
    connect(mainWindow_.get(), &ContentView::settingsRequested, this, &QuorvaneApp::showSettings);

    // Has to exist before buildMenus(), which reads its state for the update item and connects to
    // it.
    updater_ = std::make_unique<UpdaterViewModel>();
    buildMenus();
    connect(settingsStore_.get(), &SettingsStore::appearanceModeChanged, this, &QuorvaneApp::applyAppearance);
    // The signal reports only later changes, so the stored mode is applied once by hand.
    applyAppearance();
}

// The settings window has no parent and holds plain pointers to the updater and the settings
// store, so it is deleted before they go; if it was never opened the pointer is null and the
// delete does nothing. Help and the main window follow while the models they use are still alive.
QuorvaneApp::~QuorvaneApp() {
    delete settingsWindow_.data();
    help_.reset();
    mainWindow_.reset();
}

void QuorvaneApp::show() {
    ContentView& window = *mainWindow_;
    // Centre minus half the window's size gives the top left corner: on a free area of 1920×1040
    // at the origin, a 1200×800 window goes to (959−599, 519−399) = (360, 120).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    window.raise();
    window.activateWindow();
}

void QuorvaneApp::openUrl(const QUrl& url) {
    if (openUrl_)
        openUrl_(url);
    else
        QDesktopServices::openUrl(url);
}

// Starts from the saved start palette, not the current one, so switching modes back and forth
// never builds on an earlier change.
void QuorvaneApp::applyAppearance() {
    QApplication::setPalette(paletteFor(settingsStore_->appearanceMode(), startPalette_));
}

void QuorvaneApp::buildMenus() {
    QMenuBar* bar = mainWindow_->menuBar();

    QMenu* file = bar->addMenu(tr("&File"));
    QAction* settings = file->addAction(tr("Settings\u2026"));
    settings->setObjectName(QStringLiteral("settingsMenuItem"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, &QuorvaneApp::showSettings);
    file->addSeparator();
    QAction* quit = file->addAction(tr("Quit Quorvane"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    // Closes the windows instead of stopping the event loop, so they get their close events and
    // may refuse; the program then ends as it does when the user closes the main window.
    connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    // The sidebar toggle, with the key the desktop's file managers use for it.
    viewMenu_ = bar->addMenu(tr("&View"));
    // This is the window's own action, not a copy, so its checked state and shortcut stay the same
    // wherever it appears.
    viewMenu_->addAction(mainWindow_->sidebarAction());

    // There is no application menu here, so the update check and the application's
    // information go to the Help menu.
    helpMenu_ = bar->addMenu(tr("&Help"));
    QAction* help = helpMenu_->addAction(tr("Quorvane Help"));
    help->setObjectName(QStringLiteral("helpMenuItem"));
    // F1 is the desktop's help key; Ctrl+? stays beside it.
    help->setShortcuts({QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_Question)});
    connect(help, &QAction::triggered, this, [this] { help_->showHelp(); });
    helpMenu_->addSeparator();
    QAction* website = helpMenu_->addAction(tr("Visit %1").arg(websiteDomain()));
    website->setObjectName(QStringLiteral("websiteMenuItem"));
    connect(website, &QAction::triggered, this, [this] { openUrl(websiteUrl()); });
    QAction* support = helpMenu_->addAction(tr("Contact Support\u2026"));
    support->setObjectName(QStringLiteral("supportMenuItem"));
    connect(support, &QAction::triggered, this,
            [this] { openUrl(supportMailUrl(applicationVersion(), applicationBuild(), systemVersion())); });
    helpMenu_->addSeparator();
    QAction* coffee = helpMenu_->addAction(tr("Buy Me a Coffee\u2026"));
    coffee->setObjectName(QStringLiteral("donationMenuItem"));
    connect(coffee, &QAction::triggered, this,
            [this] { openUrl(donationPageUrl(QStringLiteral("qv-help-menu"))); });
    helpMenu_->addSeparator();

    checkForUpdates_ = helpMenu_->addAction(tr("Check for Updates\u2026"));
    checkForUpdates_->setObjectName(QStringLiteral("checkForUpdatesMenuItem"));
    checkForUpdates_->setEnabled(updater_->canCheckForUpdates());
    // The action is the connection's context: it can go with the main window while the updater
    // still lives, and the connection then goes with it instead of calling through a dead pointer.
    connect(updater_.get(), &UpdaterViewModel::canCheckForUpdatesChanged, checkForUpdates_,
            [this] { checkForUpdates_->setEnabled(updater_->canCheckForUpdates()); });
    connect(checkForUpdates_, &QAction::triggered, this, [this] { updater_->updater().checkForUpdates(); });
    QAction* about = helpMenu_->addAction(tr("About Quorvane"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] {
        // Both values go into one arg() call, so a percent sign in the version is not taken for
        // the second placeholder.
        QMessageBox box(QMessageBox::NoIcon, tr("About Quorvane"),
                        tr("Quorvane %1 (build %2)\nShows where the space on your disks goes.")
                            .arg(applicationVersion(), applicationBuild()),
                        QMessageBox::Ok, mainWindow_.get());
        box.setTextFormat(Qt::PlainText);
        box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
        box.exec();
    });
}

void QuorvaneApp::showSettings() {
    if (!settingsWindow_) {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setObjectName(QStringLiteral("settingsWindow"));
        window->setWindowTitle(tr("Quorvane Settings"));
        addCloseKeys(window);
        // Closing only hides the window, so the next call finds it through settingsWindow_ and
        // shows it with its state kept.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // Closing the main window ends the program even while this one is open: there is
        // no way to open another main window.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* content = new SettingsView(
            updater_.get(), settingsStore_.get(), [this] { resetFileData(); }, window);
        layout->addWidget(content);
        // As large as the content asks, within the screen, over the middle of the main window.
        QSize size = content->sizeHint();
        // Each dimension is capped by itself: on a free area of 1000×700 the limit is 900×630, so
        // content asking for 700×800 gets 700×630.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableGeometry().size() * 0.9);
        window->resize(size);
        // Must follow the resize, since rect() is what centres the window. Without a parent,
        // nothing else ties its place to the main window.
        window->move(mainWindow_->geometry().center() - window->rect().center());
        settingsWindow_ = window;
    }
    // Also reached when the window is already open, perhaps behind others: raising and activating
    // bring it to the front.
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

// Takes the application by value, so the caller has given it up and its destructor runs here.
// _Exit() skips exit handlers and static destructors and need not flush stdio, hence the explicit
// flush before it.
void endProcess(std::unique_ptr<QuorvaneApp> app, int status) {
    app.reset();
    std::fflush(nullptr);
    std::_Exit(status);
}

void QuorvaneApp::resetFileData() {
    // The reset empties the cleanup list and the map, which a running file operation is
    // still working through: it follows once that is done.
    CleanupOperations& operations = mainWindow_->model().operations();
    if (operations.isBatchRunning()) {
        // Calls this method again, which repeats the check and waits once more if another batch is
        // running by then. The connection fires once; a lasting one would wipe the user's data
        // after every later batch.
        connect(&operations, &CleanupOperations::batchFinished, this, &QuorvaneApp::resetFileData,
                Qt::SingleShotConnection);
        return;
    }
    sidebarViewModel_->resetFavoritesAndScans();
    cleanupListStore_->removeAll();
    quorvaViewModel_->setRootNode({});
    quorvaViewModel_->setFocusedNode({});
}

} // namespace qv

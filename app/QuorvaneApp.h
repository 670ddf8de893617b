#pragma once

#include "app/ContentViewModel.h"
#include "model/SidebarViewModel.h"

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;

namespace qv {

class CleanupListStore;
class ContentView;
class FileOperations;
class HelpWindowController;
class QuorvaViewModel;
class SettingsStore;
class UpdaterViewModel;

// The application: the four models every window shares (sources, map, cleanup list,
// settings), made in that order and kept for the life of the process; the one main window;
// the settings window; the menus, with the updater behind their "Check for Updates…"; and
// the help window.
//
// There is one main window per process. Several would share the sidebar's one selection
// and running scan while each has a coordinator of its own, and every window would cancel
// and restart the others' scans; so the menus offer no New Window.
class QuorvaneApp : public QObject {
    Q_OBJECT

public:
    struct Environment {
        SidebarViewModel::Environment sidebar;
        // The settings file; empty for the user's settings.
        QString settingsPath;
        // The file-changing layer of the cleanup operations; the system's when none is given.
        std::unique_ptr<FileOperations> fileOperations;
        // The window's chooser, revealer, scan engines and link opener (empty: the
        // desktop's); the file layer above takes the place of the one here.
        ContentViewModel::Environment window;
    };

    explicit QuorvaneApp(Environment environment);
    ~QuorvaneApp() override;

    SidebarViewModel& sidebarViewModel() const { return *sidebarViewModel_; }
    QuorvaViewModel& quorvaViewModel() const { return *quorvaViewModel_; }
    CleanupListStore& cleanupListStore() const { return *cleanupListStore_; }
    SettingsStore& settingsStore() const { return *settingsStore_; }
    UpdaterViewModel& updater() const { return *updater_; }
    ContentView& mainWindow() const { return *mainWindow_; }
    HelpWindowController& help() const { return *help_; }

    // Shows the main window.
    void show();
    // The settings window, made once and shown again (Ctrl+,).
    void showSettings();
    QWidget* settingsWindow() const { return settingsWindow_; }

    // The menu items, for tests.
    QAction* checkForUpdatesAction() const { return checkForUpdates_; }
    QMenu* helpMenu() const { return helpMenu_; }
    QMenu* viewMenu() const { return viewMenu_; }

    // The settings window's reset, once the user confirmed it: default favourites, no
    // selection, no last scans, an empty cleanup list and an empty map. The window's scan
    // cache stays.
    void resetFileData();

    // The palette the application started with, which "system" restores.
    const QPalette& startPalette() const { return startPalette_; }

private:
    void buildMenus();
    void applyAppearance();
    void openUrl(const QUrl& url);

    QPalette startPalette_;
    std::unique_ptr<SidebarViewModel> sidebarViewModel_;
    std::unique_ptr<QuorvaViewModel> quorvaViewModel_;
    std::unique_ptr<CleanupListStore> cleanupListStore_;
    std::unique_ptr<SettingsStore> settingsStore_;
    std::unique_ptr<UpdaterViewModel> updater_;
    std::unique_ptr<FileOperations> fileOperations_;
    std::function<void(const QUrl&)> openUrl_;
    std::unique_ptr<HelpWindowController> help_;
    std::unique_ptr<ContentView> mainWindow_;
    QPointer<QWidget> settingsWindow_;
    QMenu* helpMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QAction* checkForUpdates_ = nullptr;
};

// Ends the program once its event loop has returned: the application goes first (its
// settings are written as it goes), then the process ends at once. What else would run on
// the way out (Qt waiting for its thread pool, the destructors of statics) may wait on a
// thread stuck in a file system that stopped answering, and the program would never end.
[[noreturn]] void endProcess(std::unique_ptr<QuorvaneApp> app, int status);

} // namespace qv

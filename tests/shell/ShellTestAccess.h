/*
 * Static accessors that hand the tests the internal widgets, models and callbacks of the sidebar,
 * gallery, settings and start-up views. The getters return the view's own pointers, so a click
 * sent through one drives the same object a user would. The setters swap a stored callback or
 * revealer, so that a test can supply the answers and record the calls. No state is kept here:
 * everything lives in the view passed in.
 */
#pragma once

// Reaches into the shell views for what the tests drive or read, so that none of it has to
// be part of the views' public interfaces.

#include "platform/qt/FileRevealer.h"
#include "shell/AdaptiveGridWidget.h"
#include "shell/DriveGalleryView.h"
#include "shell/GalleryCards.h"
#include "shell/OnboardingViews.h"
#include "shell/SettingsView.h"
#include "shell/SidebarItemModel.h"
#include "shell/SidebarView.h"
#include "shell/ToneLabel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>

#include <memory>

namespace qv {

// Every view reached here has to grant this class access, and renaming one of the members used
// below breaks the build of the tests, not of the views.
class ShellTestAccess {
public:
    // The sidebar.
    static QTreeView* list(SidebarView& view) { return view.list_; }
    static SidebarItemModel* items(SidebarView& view) { return view.items_; }
    static QToolButton* addButton(SidebarView& view) { return view.addButton_; }
    // The chooser is handed a parent widget and returns the chosen path, or no value for a
    // cancelled dialog.
    static void setFolderChooser(SidebarView& view, SidebarView::FolderChooser chooser) {
        view.chooseFolder_ = std::move(chooser);
    }
    static void setFolderRefusal(SidebarView& view, std::function<void(const QString&)> refuse) {
        view.refuseFolder_ = std::move(refuse);
    }
    // Ownership passes to the view, so a test that wants to read the calls afterwards must let the
    // revealer write to something the test itself owns.
    static void setRevealer(SidebarView& view, std::unique_ptr<FileRevealer> revealer) {
        view.revealer_ = std::move(revealer);
    }
    // Fills a menu the caller owns, so the actions can be triggered without a context menu on
    // screen.
    static void populateFavoriteMenu(SidebarView& view, QMenu& menu, const ScanSource& source) {
        view.populateFavoriteMenu(menu, source);
    }

    // The gallery's tiles in the order shown.
    static QList<GalleryTile*> cards(DriveGalleryView& view) { return tiles(view.volumeGrid_); }
    static QList<GalleryTile*> chips(DriveGalleryView& view) { return tiles(view.favoriteGrid_); }
    static QPushButton* junkButton(DriveGalleryView& view) { return view.junkButton_; }
    static QWidget* favoritesSection(DriveGalleryView& view) { return view.favoritesSection_; }

    // The settings window.
    struct SettingsControls {
        QButtonGroup* appearance;
        QCheckBox* allowDeletingHidden;
        QSlider* threshold;
        QLabel* thresholdText;
        QCheckBox* groupHidden;
        QSpinBox* biggestFilesLimit;
        QCheckBox* sortFoldersToTop;
        QSpinBox* diagnosticAge;
        QSpinBox* cacheAge;
        QCheckBox* automaticChecks;
        QPushButton* checkNow;
        QLabel* version;
        QLabel* updatesCaption;
        QPushButton* reset;
        QPushButton* donate;
    };
    // The braces fill SettingsControls by position, so both lists must keep the same order.
    // Swapping neighbours of one type, such as diagnosticAge and cacheAge, would still compile and
    // hand out the wrong control.
    static SettingsControls controls(SettingsView& view) {
        return {view.appearance_,
                view.allowDeletingHidden_,
                view.threshold_,
                view.thresholdText_,
                view.groupHidden_,
                view.biggestFilesLimit_,
                view.sortFoldersToTop_,
                view.diagnosticAge_,
                view.cacheAge_,
                view.automaticChecks_,
                view.checkNow_,
                view.version_,
                view.updatesCaption_,
                view.reset_,
                view.donate_};
    }
    static QMessageBox* resetAlert(SettingsView& view) { return view.resetAlert_; }
    static void setUrlOpener(SettingsView& view, std::function<bool(const QUrl&)> open) {
        view.openUrl_ = std::move(open);
    }

    // The start-up sheets.
    static QPushButton* openSettingsButton(FullDiskAccessOnboardingView& view) {
        return view.openSettingsButton_;
    }
    static QPushButton* continueButton(FullDiskAccessOnboardingView& view) { return view.continueButton_; }
    static void setUrlOpener(FullDiskAccessOnboardingView& view, std::function<bool(const QUrl&)> open) {
        view.openUrl_ = std::move(open);
    }
    static QPushButton* continueButton(MoveToApplicationsView& view) { return view.continueButton_; }
    static QPushButton* quitButton(MoveToApplicationsView& view) { return view.quitButton_; }
    static void setQuit(MoveToApplicationsView& view, std::function<void()> quit) {
        view.quit_ = std::move(quit);
    }

private:
    static QList<GalleryTile*> tiles(AdaptiveGridWidget* grid) {
        // A deleted widget leaves a null QPointer, which qobject_cast passes on as null, and an
        // item of another class gives null too. Both are skipped, so positions in the result can
        // differ from positions in the grid.
        QList<GalleryTile*> result;
        for (const QPointer<QWidget>& item : grid->items())
            if (auto* tile = qobject_cast<GalleryTile*>(item.data()))
                result.push_back(tile);
        return result;
    }
};

} // namespace qv

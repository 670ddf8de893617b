#pragma once

#include "app/ContentViewModel.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QDialog;
class QSplitter;
class QStackedWidget;
class QToolBar;

namespace qv {

class BreadcrumbView;
class CleanupListBar;
class DriveGalleryView;
class FileOperationProgressBar;
class FileRevealer;
class LowerPane;
class MapControlsRow;
class MouseButtonMonitor;
class OperationErrorAlert;
class QuorvaView;
class ReclaimedSpaceBanner;
class ScanProgressView;
class SegmentedControl;
class SidebarView;

// The main window: the sources sidebar beside the detail area, which shows the drive
// gallery, the scan progress, the map with the lower pane, or a busy indicator while a
// selected source waits for its tree; below it the reclaimed-space banner and the cleanup
// bar. It draws what its ContentViewModel holds and passes the user's actions on; the
// window's logic lives there.
class ContentView : public QMainWindow {
    Q_OBJECT

public:
    // The four shared models must outlive the window.
    ContentView(SidebarViewModel& sidebar, QuorvaViewModel& map, CleanupListStore& cleanupList,
                SettingsStore& settings, ContentViewModel::Environment environment,
                QWidget* parent = nullptr);
    ~ContentView() override;

    ContentViewModel& model() const { return *model_; }

    // The pieces, for the application's menus and for tests.
    QStackedWidget* detailStack() const { return detailStack_; }
    QWidget* driveGallery() const;
    ScanProgressView* progressView() const { return progressView_; }
    QWidget* mapArea() const;
    QuorvaView* mapView() const { return mapView_; }
    LowerPane* lowerPane() const { return lowerPane_; }
    CleanupListBar* cleanupBar() const { return cleanupBar_; }
    ReclaimedSpaceBanner* banner() const { return banner_; }
    FileOperationProgressBar* progressBar() const { return progressBar_; }
    // The question a close asks while a file operation runs; none otherwise.
    QDialog* stopOperationQuestion() const;
    QDialog* sheet() const;
    OperationErrorAlert* errorAlert() const;
    QAction* homeAction() const { return homeAction_; }
    QAction* rescanAction() const { return rescanAction_; }
    QAction* settingsAction() const { return settingsAction_; }
    SegmentedControl* viewPicker() const { return viewPicker_; }
    // "Show Sidebar" (F9), checked while the sidebar is shown; the View menu carries it.
    QAction* sidebarAction() const { return sidebarAction_; }
    bool isSidebarShown() const;
    // Hides the sidebar (the split gives its room to the detail area) or shows it again at
    // the width it had.
    void setSidebarShown(bool shown);

    static constexpr int kMinimumWidth = 1030;
    static constexpr int kMinimumHeight = 560;

Q_SIGNALS:
    // The toolbar's Settings button.
    void settingsRequested();

protected:
    void showEvent(QShowEvent* event) override;
    // While a file operation runs, closing the window (and so quitting) first asks whether
    // to stop it; the window then closes once the item in the works is finished or put back.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Shift+Tab walk the window in the order its parts are laid out: the toolbar,
    // the sidebar, then the detail area from the breadcrumb, the controls row and the map
    // down to the list and the cleanup bar.
    bool focusNextPrevChild(bool next) override;

private:
    void buildToolbar();
    QWidget* buildMapArea();
    void bindShortcuts();
    void updatePresentation();
    void updateSheet();
    void updateErrorAlert();
    void updateBanner();
    void updateBatchProgress();
    void updateOnboarding();
    void updateFavoritesNotice();

    std::unique_ptr<FileRevealer> ownRevealer_;
    std::unique_ptr<ContentViewModel> model_;
    SidebarView* sidebarView_ = nullptr;
    QStackedWidget* detailStack_ = nullptr;
    DriveGalleryView* gallery_ = nullptr;
    QWidget* progressHolder_ = nullptr;
    ScanProgressView* progressView_ = nullptr;
    QSplitter* mapSplitter_ = nullptr;
    QWidget* waiting_ = nullptr;
    BreadcrumbView* breadcrumb_ = nullptr;
    MapControlsRow* controls_ = nullptr;
    QuorvaView* mapView_ = nullptr;
    LowerPane* lowerPane_ = nullptr;
    ReclaimedSpaceBanner* banner_ = nullptr;
    FileOperationProgressBar* progressBar_ = nullptr;
    CleanupListBar* cleanupBar_ = nullptr;
    MouseButtonMonitor* mouseMonitor_ = nullptr;
    QAction* homeAction_ = nullptr;
    QAction* rescanAction_ = nullptr;
    QAction* settingsAction_ = nullptr;
    QAction* sidebarAction_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QSplitter* columns_ = nullptr;
    int sidebarWidth_ = 240;
    SegmentedControl* viewPicker_ = nullptr;
    QPointer<QDialog> sheet_;
    QString sheetID_;
    QPointer<OperationErrorAlert> errorAlert_;
    QPointer<QDialog> onboardingSheet_;
    QPointer<QDialog> relocationSheet_;
    QPointer<QDialog> stopQuestion_;
    QPointer<QDialog> favoritesNotice_;
    bool shownOnce_ = false;
    bool closeAfterBatch_ = false;
    // The lower pane's part of the map area's height; none until the area is first laid out.
    std::optional<double> lowerPaneShare_;
};

} // namespace qv

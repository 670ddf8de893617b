#pragma once

#include "app/ContentViewModel.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QDialog;
class QSplitter;
class QStackedWidget;

namespace qv {

class BreadcrumbView;
class CleanupListBar;
class DriveGalleryView;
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
    QDialog* sheet() const;
    OperationErrorAlert* errorAlert() const;
    QAction* homeAction() const { return homeAction_; }
    QAction* rescanAction() const { return rescanAction_; }
    QAction* settingsAction() const { return settingsAction_; }
    SegmentedControl* viewPicker() const { return viewPicker_; }

    static constexpr int kMinimumWidth = 1030;
    static constexpr int kMinimumHeight = 560;

Q_SIGNALS:
    // The toolbar's Settings button.
    void settingsRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildToolbar();
    QWidget* buildMapArea();
    void bindShortcuts();
    void updatePresentation();
    void updateSheet();
    void updateErrorAlert();
    void updateBanner();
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
    CleanupListBar* cleanupBar_ = nullptr;
    MouseButtonMonitor* mouseMonitor_ = nullptr;
    QAction* homeAction_ = nullptr;
    QAction* rescanAction_ = nullptr;
    QAction* settingsAction_ = nullptr;
    SegmentedControl* viewPicker_ = nullptr;
    QPointer<QDialog> sheet_;
    QString sheetID_;
    QPointer<OperationErrorAlert> errorAlert_;
    QPointer<QDialog> onboardingSheet_;
    QPointer<QDialog> relocationSheet_;
    QPointer<QDialog> favoritesNotice_;
    bool shownOnce_ = false;
};

} // namespace qv

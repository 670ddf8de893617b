#include "app/ContentView.h"

#include "app/CleanupListBar.h"
#include "app/CleanupTexts.h"
#include "app/DeletionConfirmationView.h"
#include "app/LowerPane.h"
#include "app/MapControlsRow.h"
#include "app/MouseButtonMonitor.h"
#include "app/OperationErrorAlert.h"
#include "app/ReclaimedSpaceBanner.h"
#include "app/ScanProgressView.h"
#include "app/SegmentedControl.h"
#include "filelist/Divider.h"
#include "filelist/FileListView.h"
#include "filelist/ItemInfoView.h"
#include "filelist/QuickLookPreviewPane.h"
#include "filelist/RowPresentation.h"
#include "map/BreadcrumbView.h"
#include "map/QuorvaView.h"
#include "map/QuorvaViewModel.h"
#include "model/SidebarViewModel.h"
#include "platform/qt/FileRevealer.h"
#include "shell/DriveGalleryView.h"
#include "shell/OnboardingViews.h"
#include "shell/SidebarView.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMessageBox>
#include <QProgressBar>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace qv {

namespace {

enum DetailPage { galleryPage, progressPage, mapPage, waitingPage };

int pageOf(DetailBranch branch) {
    switch (branch) {
    case DetailBranch::driveGallery:
        return galleryPage;
    case DetailBranch::scanProgress:
        return progressPage;
    case DetailBranch::map:
        return mapPage;
    case DetailBranch::waiting:
        return waitingPage;
    }
    return galleryPage;
}

QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback, const QStyle* style) {
    return QIcon::fromTheme(QString::fromLatin1(name), style->standardIcon(fallback));
}

// Closes a dialog the window made without running its own cancel path again. It may be the
// one whose button is being handled, so it goes on the next turn; the window takes the
// keyboard back at once (without a window manager nobody else would give it back).
void closeQuietly(QDialog* dialog) {
    if (!dialog)
        return;
    const bool wasActive = dialog->isActiveWindow();
    dialog->hide();
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (wasActive && owner && owner->isVisible())
        owner->activateWindow();
    QTimer::singleShot(0, owner ? static_cast<QObject*>(owner) : qApp,
                       [doomed = QPointer<QDialog>(dialog)] { delete doomed.data(); });
}

ContentViewModel::Environment withDefaults(ContentViewModel::Environment environment, QWidget* window,
                                           std::unique_ptr<FileRevealer>& ownRevealer) {
    if (!environment.chooseFolder)
        environment.chooseFolder = makeDialogFolderChooser(window);
    if (!environment.revealer) {
        ownRevealer = std::make_unique<DesktopFileRevealer>();
        environment.revealer = ownRevealer.get();
    }
    return environment;
}

} // namespace

ContentView::ContentView(SidebarViewModel& sidebar, QuorvaViewModel& map, CleanupListStore& cleanupList,
                         SettingsStore& settings, ContentViewModel::Environment environment, QWidget* parent)
    : QMainWindow(parent) {
    model_ = std::make_unique<ContentViewModel>(sidebar, map, cleanupList, settings,
                                                withDefaults(std::move(environment), this, ownRevealer_));
    setObjectName(QStringLiteral("mainWindow"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(1100, 720);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("columns"));
    split->setChildrenCollapsible(false);
    sidebarView_ = new SidebarView(
        &sidebar, [this](const QUuid& id) { model_->coordinator().rescan(id); }, split);
    sidebarView_->setMinimumWidth(220);

    auto* detail = new QWidget(split);
    detail->setObjectName(QStringLiteral("detail"));
    detail->setMinimumSize(672, 540);
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);

    detailStack_ = new QStackedWidget(detail);
    gallery_ = new DriveGalleryView(
        &sidebar, [this] { model_->scanHomeSourceForJunk(); }, model_->homePath(), detailStack_);
    progressHolder_ = new QWidget(detailStack_);
    new QVBoxLayout(progressHolder_);
    waiting_ = new QWidget(detailStack_);
    auto* waitingLayout = new QVBoxLayout(waiting_);
    auto* busy = new QProgressBar(waiting_);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    waitingLayout->addWidget(busy, 0, Qt::AlignCenter);
    detailStack_->insertWidget(galleryPage, gallery_);
    detailStack_->insertWidget(progressPage, progressHolder_);
    detailStack_->insertWidget(mapPage, buildMapArea());
    detailStack_->insertWidget(waitingPage, waiting_);
    detailLayout->addWidget(detailStack_, 1);

    CleanupOperations& operations = model_->operations();
    banner_ = new ReclaimedSpaceBanner([this] { model_->buyMeACoffee(); },
                                       [this] { model_->operations().dismissCoffeeMoment(); }, detail);
    banner_->setVisible(false);
    detailLayout->addWidget(banner_);
    cleanupBar_ =
        new CleanupListBar(&cleanupList,
                           {.onMoveToTrash = [&operations] { operations.requestTrashOfCleanupList(); },
                            .onRemoveDownload = [&operations] { operations.removeDownloadsOfCleanupList(); },
                            .onMoveTo = [&operations] { operations.requestMoveOfCleanupList(); },
                            .onCopyTo = [&operations] { operations.copyCleanupList(); }},
                           detail);
    detailLayout->addWidget(cleanupBar_);

    split->addWidget(sidebarView_);
    split->addWidget(detail);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 860});
    setCentralWidget(split);

    buildToolbar();
    bindShortcuts();
    // Every Show in File Manager of the window goes through one revealer.
    mapView_->setRevealer(model_->revealer());
    lowerPane_->fileListView()->setRevealer(model_->revealer());
    lowerPane_->previewPane()->setRevealer(model_->revealer());

    mouseMonitor_ = new MouseButtonMonitor([this] { model_->map().goBack(); },
                                           [this] { model_->map().goForward(); }, this);

    connect(model_.get(), &ContentViewModel::presentationChanged, this, &ContentView::updatePresentation);
    connect(&operations, &CleanupOperations::activeSheetChanged, this, &ContentView::updateSheet);
    connect(&operations, &CleanupOperations::errorAlertChanged, this, &ContentView::updateErrorAlert);
    connect(&operations, &CleanupOperations::coffeeMomentBytesChanged, this, &ContentView::updateBanner);
    connect(model_.get(), &ContentViewModel::onboardingChanged, this, &ContentView::updateOnboarding);
    connect(model_.get(), &ContentViewModel::folderRefused, this,
            [this](const QString& name, const QString& message) {
                QMessageBox box(QMessageBox::Warning, QStringLiteral("The folder can't be added"),
                                name + u'\n' + message, QMessageBox::Ok, this);
                box.setTextFormat(Qt::PlainText);
                box.exec();
            });
    connect(&sidebar, &SidebarViewModel::favoritesFileProblemChanged, this,
            &ContentView::updateFavoritesNotice);
    updatePresentation();
}

ContentView::~ContentView() {
    // The model outlives the views for a moment while it goes (its coordinator ends a scan
    // and the sidebar announces it); nothing of that must reach the views.
    disconnect(model_.get(), nullptr, this, nullptr);
    disconnect(&model_->operations(), nullptr, this, nullptr);
    // Sheets and alerts call into the model; they go before it.
    delete sheet_.data();
    delete errorAlert_.data();
    delete onboardingSheet_.data();
    delete relocationSheet_.data();
    delete favoritesNotice_.data();
    disconnect(&model_->sidebar(), nullptr, this, nullptr);
    delete mouseMonitor_;
    mouseMonitor_ = nullptr;
    // The views hold the models' pointers; the model goes after them.
    delete takeCentralWidget();
}

QWidget* ContentView::driveGallery() const {
    return gallery_;
}

QDialog* ContentView::sheet() const {
    return sheet_.data();
}

OperationErrorAlert* ContentView::errorAlert() const {
    return errorAlert_.data();
}

QWidget* ContentView::mapArea() const {
    return mapSplitter_;
}

QWidget* ContentView::buildMapArea() {
    mapSplitter_ = new QSplitter(Qt::Vertical, detailStack_);
    mapSplitter_->setObjectName(QStringLiteral("mapArea"));
    mapSplitter_->setChildrenCollapsible(false);

    auto* column = new QWidget(mapSplitter_);
    column->setMinimumHeight(310);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    breadcrumb_ = new BreadcrumbView(
        &model_->map(), [this] { model_->showDriveGallery(); }, column);
    layout->addWidget(breadcrumb_);
    layout->addWidget(new Divider(column));
    controls_ = new MapControlsRow(model_.get(), column);
    layout->addWidget(controls_);
    layout->addWidget(new Divider(column));
    auto* mapHolder = new QWidget(column);
    auto* mapLayout = new QVBoxLayout(mapHolder);
    mapLayout->setContentsMargins(0, 0, 0, 8);
    mapView_ = new QuorvaView(
        &model_->map(), &model_->cleanupList(), &model_->settings(),
        [this](const FileNodePtr& node) { model_->selectNodeFromMap(node); }, mapHolder);
    mapView_->setMinimumHeight(240);
    mapLayout->addWidget(mapView_);
    layout->addWidget(mapHolder, 1);

    lowerPane_ = new LowerPane(model_.get(), mapSplitter_);
    mapSplitter_->addWidget(column);
    mapSplitter_->addWidget(lowerPane_);
    // The map takes what the window grows by; the lower pane starts a little above its minimum.
    mapSplitter_->setStretchFactor(0, 1);
    mapSplitter_->setStretchFactor(1, 0);
    mapSplitter_->setSizes({1000, 230});
    return mapSplitter_;
}

void ContentView::buildToolbar() {
    QToolBar* toolbar = addToolBar(QStringLiteral("Toolbar"));
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    homeAction_ =
        toolbar->addAction(themeIcon("go-home", QStyle::SP_DirHomeIcon, style()), QStringLiteral("Home"));
    homeAction_->setObjectName(QStringLiteral("home"));
    homeAction_->setToolTip(plainToolTip(QStringLiteral("Back to the drive gallery")));
    connect(homeAction_, &QAction::triggered, this, [this] { model_->showDriveGallery(); });

    auto* leading = new QWidget(toolbar);
    leading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(leading);
    viewPicker_ =
        new SegmentedControl({{QStringLiteral("Sunburst"), QStringLiteral("Sunburst view (Ctrl+1)")},
                              {QStringLiteral("Treemap"), QStringLiteral("Treemap view (Ctrl+2)")}},
                             toolbar);
    viewPicker_->setObjectName(QStringLiteral("viewPicker"));
    viewPicker_->setFixedWidth(200);
    toolbar->addWidget(viewPicker_);
    auto* trailing = new QWidget(toolbar);
    trailing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(trailing);

    rescanAction_ = toolbar->addAction(themeIcon("view-refresh", QStyle::SP_BrowserReload, style()),
                                       QStringLiteral("Rescan"));
    rescanAction_->setObjectName(QStringLiteral("rescan"));
    rescanAction_->setToolTip(plainToolTip(QStringLiteral("Rescan the selected source (Ctrl+R)")));
    connect(rescanAction_, &QAction::triggered, this, [this] { model_->rescanSelectedSource(); });
    settingsAction_ =
        toolbar->addAction(themeIcon("preferences-system", QStyle::SP_FileDialogDetailedView, style()),
                           QStringLiteral("Settings"));
    settingsAction_->setObjectName(QStringLiteral("settings"));
    settingsAction_->setToolTip(plainToolTip(QStringLiteral("Quorvane Settings (Ctrl+,)")));
    connect(settingsAction_, &QAction::triggered, this, &ContentView::settingsRequested);

    QuorvaViewModel& map = model_->map();
    auto syncMode = [this] {
        viewPicker_->setCurrentIndex(
            model_->map().visualizationMode() == QuorvaViewModel::VisualizationMode::sunburst ? 0 : 1);
    };
    connect(&map, &QuorvaViewModel::visualizationModeChanged, this, syncMode);
    connect(viewPicker_, &SegmentedControl::segmentClicked, this, [this](int index) {
        model_->map().setVisualizationMode(index == 0 ? QuorvaViewModel::VisualizationMode::sunburst
                                                      : QuorvaViewModel::VisualizationMode::treemap);
    });
    syncMode();
}

void ContentView::bindShortcuts() {
    for (const ShortcutRouter::Binding& binding : ShortcutRouter::bindings()) {
        auto* shortcut = new QShortcut(binding.keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setObjectName(binding.title);
        const QKeySequence keys = binding.keys;
        connect(shortcut, &QShortcut::activated, this, [this, keys] {
            // A sheet or an alert has the keyboard while it is up.
            if (sheet_ || errorAlert_)
                return;
            if (const std::optional<WindowAction> action =
                    ShortcutRouter::route(keys, model_->shortcutContext()))
                model_->perform(*action);
        });
    }
}

void ContentView::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (std::exchange(shownOnce_, true))
        return;
    model_->start();
    updateOnboarding();
    updateFavoritesNotice();
}

// Said once: the alert's end tells the sidebar model the user knows.
void ContentView::updateFavoritesNotice() {
    SidebarViewModel& sidebar = model_->sidebar();
    const std::optional<FavoritesFileProblem>& problem = sidebar.favoritesFileProblem();
    if (!isVisible() || favoritesNotice_ || !problem)
        return;
    const QString text =
        problem->keptAs
            ? tr("Your favorites file couldn't be read, so Quorvane started without your favorites. The file "
                 "was kept as:\n%1\n\nMend it and put it back as %2 while Quorvane is not running, or add "
                 "your favorites again.")
                  .arg(*problem->keptAs, problem->path)
            : tr("Your favorites file couldn't be read:\n%1\n\nQuorvane leaves it as it is, so the favorites "
                 "you change now are not kept after you quit.")
                  .arg(problem->path);
    auto* notice = new QMessageBox(QMessageBox::Warning, tr("Your Favorites Couldn't Be Read"), text,
                                   QMessageBox::Ok, this);
    notice->setObjectName(QStringLiteral("favoritesNotice"));
    notice->setTextFormat(Qt::PlainText);
    notice->setWindowModality(Qt::WindowModal);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    connect(notice, &QDialog::finished, this,
            [this] { model_->sidebar().acknowledgeFavoritesFileProblem(); });
    favoritesNotice_ = notice;
    notice->open();
}

void ContentView::updatePresentation() {
    const DetailBranch branch = model_->detailBranch();
    setWindowTitle(model_->windowTitle());

    if (branch == DetailBranch::scanProgress) {
        const QUuid scanning = *model_->sidebar().scanningSourceID();
        if (!progressView_ || progressView_->property("sourceID").toUuid() != scanning) {
            delete progressView_;
            const std::optional<ScanSource> source = model_->sidebar().source(scanning);
            progressView_ = new ScanProgressView(
                *source, [this] { model_->cancelScan(); }, progressHolder_);
            progressView_->setProperty("sourceID", scanning);
            progressHolder_->layout()->addWidget(progressView_);
        }
    } else if (progressView_) {
        // Each scan shows a fresh view, with a fresh shuffle of the quotes.
        progressView_->deleteLater();
        progressView_ = nullptr;
    }
    detailStack_->setCurrentIndex(pageOf(branch));
    mouseMonitor_->setActive(branch == DetailBranch::map);

    const SidebarViewModel& sidebar = model_->sidebar();
    homeAction_->setEnabled(sidebar.selectedSourceID().has_value());
    rescanAction_->setEnabled(sidebar.selectedSourceID() && !sidebar.scanningSourceID());
    viewPicker_->setEnabled(model_->map().rootNode() != nullptr);
}

void ContentView::updateSheet() {
    const std::optional<ActiveSheet>& sheet = model_->operations().activeSheet();
    if (!sheet) {
        closeQuietly(sheet_);
        sheet_ = nullptr;
        sheetID_.clear();
        return;
    }
    if (sheet_ && sheetID_ == sheet->id())
        return;
    closeQuietly(sheet_);
    CleanupOperations& operations = model_->operations();
    auto dismiss = [&operations] { operations.dismissSheet(); };
    QDialog* dialog = nullptr;
    switch (sheet->kind) {
    case ActiveSheet::Kind::trash:
        dialog = new DeletionConfirmationView(
            {trashSheetTitle(sheet->nodes.size()), reclaimMessage(sheet->nodes),
             QStringLiteral("Move to Trash"), sheet->nodes,
             [](const FileNode& node) { return trashSizeLabel(node); }},
            [&operations] { operations.confirmTrash(); }, dismiss, this);
        break;
    case ActiveSheet::Kind::move:
        dialog = new DeletionConfirmationView(
            {moveSheetTitle(sheet->nodes.size()), transferMessage(sheet->nodes), QStringLiteral("Move\u2026"),
             sheet->nodes, [](const FileNode& node) { return moveSizeLabel(node); }},
            [&operations] { operations.confirmMove(); }, dismiss, this);
        break;
    case ActiveSheet::Kind::itemInfo: {
        auto* info = new ItemInfoView(sheet->nodes.front(), dismiss, this);
        // The window's close button ends the sheet like its Done button.
        connect(info, &QDialog::finished, this, dismiss);
        dialog = info;
        break;
    }
    }
    dialog->setObjectName(sheet->id() + QStringLiteral("Sheet"));
    dialog->setWindowModality(Qt::WindowModal);
    sheet_ = dialog;
    sheetID_ = sheet->id();
    dialog->open();
}

void ContentView::updateErrorAlert() {
    CleanupOperations& operations = model_->operations();
    closeQuietly(errorAlert_);
    errorAlert_ = nullptr;
    if (!operations.showingErrorAlert())
        return;
    auto* alert = new OperationErrorAlert(
        operations.errorAlertMessage(), [&operations] { operations.acknowledgeErrorAlert(); }, this);
    alert->setObjectName(QStringLiteral("errorAlert"));
    alert->setWindowModality(Qt::WindowModal);
    errorAlert_ = alert;
    alert->open();
}

void ContentView::updateBanner() {
    const std::optional<int64_t> bytes = model_->operations().coffeeMomentBytes();
    if (bytes)
        banner_->setBytes(*bytes);
    banner_->setVisible(bytes.has_value());
}

void ContentView::updateOnboarding() {
    if (!isVisible())
        return;
    ContentViewModel& model = *model_;
    if (model.showingRelocationNotice() && !relocationSheet_) {
        auto* notice = new MoveToApplicationsView(
            model.installLocation(), [&model] { model.dismissRelocationNotice(); }, this);
        notice->setWindowModality(Qt::WindowModal);
        relocationSheet_ = notice;
        notice->open();
    } else if (!model.showingRelocationNotice() && relocationSheet_) {
        closeQuietly(relocationSheet_);
    }
    if (model.showingFullDiskAccessOnboarding() && !onboardingSheet_) {
        // Linux has no settings pane that grants access to protected folders, so the sheet
        // offers no button that opens one.
        auto* onboarding = new FullDiskAccessOnboardingView(
            [&model] { model.dismissFullDiskAccessOnboarding(); }, std::nullopt, this);
        onboarding->setWindowModality(Qt::WindowModal);
        onboardingSheet_ = onboarding;
        onboarding->open();
    } else if (!model.showingFullDiskAccessOnboarding() && onboardingSheet_) {
        closeQuietly(onboardingSheet_);
    }
}

} // namespace qv

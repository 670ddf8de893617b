/*
 * Builds the main window's widgets and keeps them in step with a ContentViewModel it owns. User
 * actions go down through callbacks into the model or its CleanupOperations. Changes come back as
 * signals, and each update method then reads the current state afresh and shows, hides or rebuilds
 * its part, so it can be run again at any time. Dialogs are opened without blocking and held in
 * guarded pointers, which double as the record of what is on screen. Construction order matters,
 * because later steps use widgets made by earlier ones, and the destructor takes the dialogs and
 * views down before the model they call into.
 */
#include "app/ContentView.h"

#include "app/CleanupListBar.h"
#include "app/CleanupTexts.h"
#include "app/DeletionConfirmationView.h"
#include "app/FileOperationProgressBar.h"
#include "app/FocusOrder.h"
#include "app/LowerPane.h"
#include "app/MapControlsRow.h"
#include "app/MouseButtonMonitor.h"
#include "app/OperationErrorAlert.h"
#include "app/ReclaimedSpaceBanner.h"
#include "app/ScanProgressView.h"
#include "app/SegmentedControl.h"
#include "filelist/FileListView.h"
#include "items/Divider.h"
#include "items/ItemInfoView.h"
#include "items/QuickLookPreviewPane.h"
#include "items/RowPresentation.h"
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
#include <QCloseEvent>
#include <QFrame>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace {

// The values are indexes into detailStack_. The constructor inserts the pages in this same order,
// so each lands at its own number; a new page needs an entry here, an insertion there and a case
// in pageOf.
enum DetailPage { galleryPage, progressPage, mapPage, waitingPage };

// Used twice: for the splitter's provisional sizes and, in eventFilter, to work out the pane's
// first share of the height.
constexpr int kInitialLowerPaneHeight = 230;

// Having no default case lets the compiler warn when a new DetailBranch is not handled. The return
// after the switch covers values outside the enum.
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

// The style's standard icon is used when the desktop's icon theme has no icon of that name, so a
// toolbar button is not left without a picture.
QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback, const QStyle* style) {
    return QIcon::fromTheme(QString::fromLatin1(name), style->standardIcon(fallback));
}

// Closes a dialog the window made without running its own cancel path again. It may be the
// one whose button is being handled, so it goes on the next turn; the window takes the
// keyboard back at once (without a window manager nobody else would give it back).
void closeQuietly(QDialog* dialog) {
    // Callers pass their guarded pointers without checking them, so null has to be accepted here.
    if (!dialog)
        return;
    // Read before hide(), because a hidden dialog is no longer the active window.
    const bool wasActive = dialog->isActiveWindow();
    // hide() does not emit QDialog::finished, unlike reject() or close(), so handlers connected to
    // that signal stay silent.
    dialog->hide();
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (wasActive && owner && owner->isVisible())
        owner->activateWindow();
    // The owner is the timer's context: if the window goes first, the call is dropped and the
    // dialog dies with its parent. The QPointer covers a dialog that something else deletes before
    // the next turn.
    QTimer::singleShot(0, owner ? static_cast<QObject*>(owner) : qApp,
                       [doomed = QPointer<QDialog>(dialog)] { delete doomed.data(); });
}

// Fills in just the entries the caller left empty. ownRevealer stays null when a revealer was
// supplied; otherwise it owns the default one, and the environment carries a plain pointer to it,
// so it must live as long as the model.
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
    // The model has to exist before any view, since the views below take callbacks into it and
    // some ask it for values while they are being built. ownRevealer_ is declared before model_,
    // so it is destroyed after it.
    model_ = std::make_unique<ContentViewModel>(sidebar, map, cleanupList, settings,
                                                withDefaults(std::move(environment), this, ownRevealer_));
    setObjectName(QStringLiteral("mainWindow"));
    // Only the width is fixed here; the height is what the layout says the content needs
    // (menu bar, toolbar, the detail area's smallest map and list, the cleanup bar), which is
    // more than the design's floor of 560: a fixed 560 let the bottom of the window, the
    // cleanup bar with it, fall outside.
    setMinimumWidth(kMinimumWidth);
    resize(1100, 720);

    auto* split = new QSplitter(Qt::Horizontal, this);
    columns_ = split;
    split->setObjectName(QStringLiteral("columns"));
    split->setChildrenCollapsible(false);
    sidebarView_ = new SidebarView(
        &sidebar, [this](const QUuid& id) { model_->rescan(id); }, split);
    // At the window's minimum width of 1030, this 220 and the detail area's 672 leave 138 pixels,
    // less the handle, for the divider to move in.
    sidebarView_->setMinimumWidth(220);

    auto* detail = new QWidget(split);
    detail->setObjectName(QStringLiteral("detail"));
    // Its height, like the window's, is what its content needs (more than the design's 540).
    detail->setMinimumWidth(672);
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);

    detailStack_ = new QStackedWidget(detail);
    gallery_ = new DriveGalleryView(
        &sidebar, [this] { model_->scanHomeSourceForJunk(); }, model_->homePath(), detailStack_);
    progressHolder_ = new QWidget(detailStack_);
    // The holder is the permanent page of the stack, while the progress view inside it comes and
    // goes. updatePresentation adds each new view through this layout.
    new QVBoxLayout(progressHolder_);
    waiting_ = new QWidget(detailStack_);
    auto* waitingLayout = new QVBoxLayout(waiting_);
    auto* busy = new QProgressBar(waiting_);
    // A range of 0 to 0 makes Qt draw a busy indicator without a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    waitingLayout->addWidget(busy, 0, Qt::AlignCenter);
    detailStack_->insertWidget(galleryPage, gallery_);
    detailStack_->insertWidget(progressPage, progressHolder_);
    // buildMapArea also creates mapView_ and lowerPane_, which the revealer calls and
    // bindShortcuts below rely on. It needs detailStack_ to exist, as the parent of its splitter.
    detailStack_->insertWidget(mapPage, buildMapArea());
    detailStack_->insertWidget(waitingPage, waiting_);
    detailLayout->addWidget(detailStack_, 1);

    // The lambdas that capture this reference reach the model's object itself, not the local name,
    // so they remain good after the constructor returns.
    CleanupOperations& operations = model_->operations();
    banner_ = new ReclaimedSpaceBanner([this] { model_->buyMeACoffee(); },
                                       [this] { model_->operations().dismissCoffeeMoment(); }, detail);
    // The banner and the progress bar start hidden. updateBanner and updateBatchProgress show them
    // once the operations report a value.
    banner_->setVisible(false);
    detailLayout->addWidget(banner_);
    progressBar_ = new FileOperationProgressBar([this] { model_->operations().cancelBatch(); }, detail);
    progressBar_->setVisible(false);
    detailLayout->addWidget(progressBar_);
    // Whether downloads can be removed is asked once, here. If not, the bar gets an empty function
    // for that action, so calling it unchecked would throw.
    cleanupBar_ = new CleanupListBar(
        &cleanupList,
        {.onMoveToTrash = [&operations] { operations.requestTrashOfCleanupList(); },
         .onRemoveDownload = model_->canRemoveDownloads() ? std::function<void()>([&operations] {
             operations.removeDownloadsOfCleanupList();
         })
                                                          : std::function<void()>(),
         .onMoveTo = [&operations] { operations.requestMoveOfCleanupList(); },
         .onCopyTo = [&operations] { operations.copyCleanupList(); }},
        detail);
    detailLayout->addWidget(cleanupBar_);

    split->addWidget(sidebarView_);
    split->addWidget(detail);
    // With factors 0 and 1 the extra width of a growing window goes to the detail area and the
    // sidebar keeps its own.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // The two add up to the initial width of 1100. The splitter treats them as proportions and
    // fits them to the room it really has beside its handle.
    split->setSizes({240, 860});
    setCentralWidget(split);

    // Both calls come after the central widget is built: the toolbar talks to the model, and the
    // Escape shortcut connects to mapView_.
    buildToolbar();
    bindShortcuts();

    sidebarAction_ = new QAction(tr("Show Sidebar"), this);
    sidebarAction_->setObjectName(QStringLiteral("showSidebar"));
    sidebarAction_->setCheckable(true);
    // Checked before the signal is connected, so setting the first state does not run
    // setSidebarShown.
    sidebarAction_->setChecked(true);
    sidebarAction_->setShortcut(QKeySequence(Qt::Key_F9));
    // The window owns the key even when the menu bar is hidden or not there.
    addAction(sidebarAction_);
    connect(sidebarAction_, &QAction::toggled, this, &ContentView::setSidebarShown);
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
    connect(&operations, &CleanupOperations::batchProgressChanged, this, &ContentView::updateBatchProgress);
    // Ends a pending close. Either the user already chose to stop, and closeAfterBatch_ is set, or
    // the question is still open and the batch ended by itself; both lead to the same close().
    connect(&operations, &CleanupOperations::batchFinished, this, [this] {
        // The user asked to close; the question was only whether to stop the operation
        // first, and it is over now.
        if (stopQuestion_) {
            // Closing it this way does not run the question's finished handler, which would take
            // the missing click for a wish to keep going.
            closeQuietly(stopQuestion_);
            stopQuestion_ = nullptr;
            closeAfterBatch_ = true;
        }
        // The flag is cleared as it is read, so a batch that ends later does not close the window
        // on its own.
        if (std::exchange(closeAfterBatch_, false))
            close();
    });
    connect(model_.get(), &ContentViewModel::onboardingChanged, this, &ContentView::updateOnboarding);
    connect(model_.get(), &ContentViewModel::folderRefused, this,
            [this](const QString& name, const QString& message) {
                QMessageBox box(QMessageBox::Warning, tr("The folder can't be added"), name + u'\n' + message,
                                QMessageBox::Ok, this);
                // By default Qt guesses whether a text is rich text. A folder named with something
                // like <b>x</b> would then be shown formatted instead of as it is spelled.
                box.setTextFormat(Qt::PlainText);
                box.exec();
            });
    connect(&sidebar, &SidebarViewModel::favoritesFileProblemChanged, this,
            &ContentView::updateFavoritesNotice);
    // The signals report changes, so the first state is drawn by hand. This must stay after
    // mouseMonitor_ and the toolbar are made, because the method uses both.
    updatePresentation();
}

ContentView::~ContentView() {
    // The model outlives the views for a moment while it goes (its coordinator ends a scan
    // and the sidebar announces it); nothing of that must reach the views.
    disconnect(model_.get(), nullptr, this, nullptr);
    disconnect(&model_->operations(), nullptr, this, nullptr);
    // Sheets and alerts call into the model; they go before it.
    delete sheet_.data();
    // A dialog that has already been deleted leaves its QPointer null, and deleting null does
    // nothing, so none of these needs a check.
    delete errorAlert_.data();
    delete onboardingSheet_.data();
    delete relocationSheet_.data();
    delete stopQuestion_.data();
    delete favoritesNotice_.data();
    disconnect(&model_->sidebar(), nullptr, this, nullptr);
    // As a child of the window it would otherwise be deleted by the base class destructor, after
    // the member model_ is gone, and its callbacks go through model_.
    delete mouseMonitor_;
    mouseMonitor_ = nullptr;
    // The views hold the models' pointers; the model goes after them.
    delete takeCentralWidget();
}

// Defined here rather than in the header, where DriveGalleryView is just a declared name and can't
// be converted to QWidget. The same holds for mapArea.
QWidget* ContentView::driveGallery() const {
    return gallery_;
}

// Null when no sheet is up, and also once the dialog has been deleted, because the QPointer clears
// itself.
QDialog* ContentView::sheet() const {
    return sheet_.data();
}

OperationErrorAlert* ContentView::errorAlert() const {
    return errorAlert_.data();
}

QDialog* ContentView::stopOperationQuestion() const {
    return stopQuestion_.data();
}

QWidget* ContentView::mapArea() const {
    return mapSplitter_;
}

// Stacks breadcrumb, controls row and map in one column and puts that column above the lower pane
// in a vertical splitter. The splitter is returned for the caller to insert as the map page.
QWidget* ContentView::buildMapArea() {
    mapSplitter_ = new QSplitter(Qt::Vertical, detailStack_);
    mapSplitter_->setObjectName(QStringLiteral("mapArea"));
    mapSplitter_->setChildrenCollapsible(false);

    auto* column = new QWidget(mapSplitter_);
    // Of these 310 pixels the map takes at least 240 and the margin under it 8, which leaves 62
    // for the breadcrumb, the controls row and the two dividers.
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
    // The lower pane starts a little above its minimum, and keeps its share of the height
    // as the window grows or shrinks (a splitter would give it all to the map): the list
    // gains rows as the map gains size. Moving the divider sets a new share.
    mapSplitter_->setStretchFactor(0, 1);
    mapSplitter_->setStretchFactor(1, 0);
    // Provisional proportions for the time before the area has a real height. eventFilter sets the
    // proper sizes when the first large enough resize arrives.
    mapSplitter_->setSizes({1000, kInitialLowerPaneHeight});
    mapSplitter_->installEventFilter(this);
    // The signal comes from moving the handle, not from setSizes, so the resizing done in
    // eventFilter does not overwrite the user's share or add rounding errors to it. Dragging to
    // 600 above and 200 below stores 200 / 800 = 0.25.
    connect(mapSplitter_, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = mapSplitter_->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // Both sizes can be 0 while the area is not laid out; the old share is then kept instead
        // of dividing by zero.
        if (total > 0)
            lowerPaneShare_ = double(sizes.value(1)) / total;
    });
    return mapSplitter_;
}

void ContentView::buildToolbar() {
    QToolBar* toolbar = addToolBar(tr("Toolbar"));
    toolbar_ = toolbar;
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // QMainWindow normally offers a right-click menu of its toolbars in which they can be switched
    // off. Hiding this action and turning the context menu off keep the toolbar in place.
    toolbar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    homeAction_ = toolbar->addAction(themeIcon("go-home", QStyle::SP_DirHomeIcon, style()), tr("Home"));
    homeAction_->setObjectName(QStringLiteral("home"));
    homeAction_->setToolTip(plainToolTip(tr("Back to the drive gallery")));
    connect(homeAction_, &QAction::triggered, this, [this] { model_->showDriveGallery(); });

    // This spacer and the trailing one expand equally, which centres the picker in the room
    // between Home and the buttons on the right.
    auto* leading = new QWidget(toolbar);
    leading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(leading);
    // The order of the segments carries meaning: syncMode and the click handler below both take
    // index 0 for sunburst and 1 for treemap.
    viewPicker_ = new SegmentedControl({{tr("Sunburst"), tr("Sunburst view (Ctrl+1)"), Symbol::chartPie},
                                        {tr("Treemap"), tr("Treemap view (Ctrl+2)"), Symbol::squareSplit}},
                                       toolbar);
    viewPicker_->setObjectName(QStringLiteral("viewPicker"));
    viewPicker_->setFixedWidth(230);
    toolbar->addWidget(viewPicker_);
    auto* trailing = new QWidget(toolbar);
    trailing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(trailing);

    rescanAction_ =
        toolbar->addAction(themeIcon("view-refresh", QStyle::SP_BrowserReload, style()), tr("Rescan"));
    rescanAction_->setObjectName(QStringLiteral("rescan"));
    rescanAction_->setToolTip(plainToolTip(tr("Rescan the selected source (Ctrl+R)")));
    connect(rescanAction_, &QAction::triggered, this, [this] { model_->rescanSelectedSource(); });
    settingsAction_ = toolbar->addAction(
        themeIcon("preferences-system", QStyle::SP_FileDialogDetailedView, style()), tr("Settings"));
    settingsAction_->setObjectName(QStringLiteral("settings"));
    settingsAction_->setToolTip(plainToolTip(tr("Quorvane Settings (Ctrl+,)")));
    connect(settingsAction_, &QAction::triggered, this, &ContentView::settingsRequested);
    // The toolbar's buttons are Tab stops like the rest of the window.
    for (QAction* action : {homeAction_, rescanAction_, settingsAction_})
        if (QWidget* button = toolbar->widgetForAction(action))
            button->setFocusPolicy(Qt::TabFocus);

    QuorvaViewModel& map = model_->map();
    // The picker follows the map model's mode, so a change that does not start with a click on the
    // picker shows as well.
    auto syncMode = [this] {
        viewPicker_->setCurrentIndex(
            model_->map().visualizationMode() == QuorvaViewModel::VisualizationMode::sunburst ? 0 : 1);
    };
    connect(&map, &QuorvaViewModel::visualizationModeChanged, this, syncMode);
    connect(viewPicker_, &SegmentedControl::segmentClicked, this, [this](int index) {
        model_->map().setVisualizationMode(index == 0 ? QuorvaViewModel::VisualizationMode::sunburst
                                                      : QuorvaViewModel::VisualizationMode::treemap);
    });
    // No change signal has come for the mode the map already has, so the picker is set once by
    // hand.
    syncMode();
}

// Adds the Escape shortcut for map cards, then one window-wide shortcut for each binding of
// ShortcutRouter. The router decides at the moment of the key press, from the model's current
// context, what the key does.
void ContentView::bindShortcuts() {
    // Escape closes a card open over the map before anything else hears it; while none is
    // open the key is left alone.
    auto* closeCard = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    closeCard->setContext(Qt::WindowShortcut);
    closeCard->setEnabled(false);
    connect(closeCard, &QShortcut::activated, mapView_, &QuorvaView::closePanels);
    connect(mapView_, &QuorvaView::panelShownChanged, closeCard,
            [this, closeCard] { closeCard->setEnabled(mapView_->isPanelShown()); });

    for (const ShortcutRouter::Binding& binding : ShortcutRouter::bindings()) {
        auto* shortcut = new QShortcut(binding.keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setObjectName(binding.title);
        // The handler runs long after the loop, so it carries its own copy of the keys instead of
        // the loop's reference.
        const QKeySequence keys = binding.keys;
        connect(shortcut, &QShortcut::activated, this, [this, keys] {
            // A sheet or an alert has the keyboard while it is up.
            if (sheet_ || errorAlert_)
                return;
            // When the router gives no action, nothing happens, but the key is still used up,
            // because the shortcut has already taken it from the focused widget.
            if (const std::optional<WindowAction> action =
                    ShortcutRouter::route(keys, model_->shortcutContext()))
                model_->perform(*action);
        });
    }
}

// Shares out the map area's height on each resize by the stored fraction. If the pane first gets
// 230 of 600, its share is about 0.383, so a total of 900 gives it 345 and the map 555.
bool ContentView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mapSplitter_ && event->type() == QEvent::Resize) {
        // The handle takes part of the height and belongs to neither pane, so it is left out, as
        // it is in the share taken when the divider moves.
        const int total = static_cast<QResizeEvent*>(event)->size().height() - mapSplitter_->handleWidth();
        // At the first real size the pane starts a little above its minimum.
        if (!lowerPaneShare_ && total >= mapSplitter_->minimumSizeHint().height())
            lowerPaneShare_ = double(kInitialLowerPaneHeight) / total;
        // Heights below the minimum seen before the first real layout are left alone. A share
        // taken from a total of 100 would be 2.3 and would give the pane everything from then on.
        if (!lowerPaneShare_)
            return QMainWindow::eventFilter(watched, event);
        // The pane's minimum wins over its share in a low window. The map gets the rest, held at 0
        // or more because a negative size has no meaning to the splitter.
        const int lower = std::max(lowerPane_->minimumHeight(), int(std::lround(*lowerPaneShare_ * total)));
        mapSplitter_->setSizes({std::max(0, total - lower), lower});
    }
    // The event is passed on, not consumed, since the splitter still has to lay itself out for the
    // new size.
    return QMainWindow::eventFilter(watched, event);
}

bool ContentView::focusNextPrevChild(bool next) {
    // A sheet or an alert is a window of its own and walks its own widgets.
    const std::vector<QWidget*> order = focusOrder({toolbar_, centralWidget()});
    // The order is collected anew for each key press, so it matches the widgets as they are now.
    // Without a neighbour in it, Qt's own tab chain takes over.
    QWidget* target = focusNeighbour(order, focusWidget(), next);
    if (!target)
        return QMainWindow::focusNextPrevChild(next);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool ContentView::isSidebarShown() const {
    // isHidden asks about the sidebar's own state. isVisible would also be false whenever the
    // window itself is not shown.
    return !sidebarView_->isHidden();
}

// Runs both from the action's toggled signal and from direct calls. When the state already
// matches, just the action's check mark is brought into line.
void ContentView::setSidebarShown(bool shown) {
    if (shown != isSidebarShown()) {
        if (!shown) {
            // Taken before hiding, because it is the width the sidebar gets back when it is shown
            // again.
            sidebarWidth_ = sidebarView_->width();
            // The list's keyboard focus would stay in a hidden widget.
            if (sidebarView_->isAncestorOf(QApplication::focusWidget()))
                detailStack_->setFocus();
            sidebarView_->hide();
        } else {
            sidebarView_->show();
            // With 1095 pixels beside the handle and a remembered width of 240, the detail area
            // gets 855.
            const int total = columns_->width() - columns_->handleWidth();
            columns_->setSizes({sidebarWidth_, std::max(0, total - sidebarWidth_)});
        }
    }
    // Keeps setChecked from coming back into this method through the toggled signal.
    const QSignalBlocker blocker(sidebarAction_);
    sidebarAction_->setChecked(shown);
}

void ContentView::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window gets a show event each time it is shown again, for example after being minimised,
    // but the model must be started once.
    if (std::exchange(shownOnce_, true))
        return;
    // The two updates after the start catch up on notices that were held back because the window
    // was not visible yet.
    model_->start();
    updateOnboarding();
    updateFavoritesNotice();
}

// Said once: the alert's end tells the sidebar model the user knows.
void ContentView::updateFavoritesNotice() {
    SidebarViewModel& sidebar = model_->sidebar();
    const std::optional<FavoritesFileProblem>& problem = sidebar.favoritesFileProblem();
    // Nothing opens before the window is up, over a notice already shown, or without a problem.
    // showEvent calls again for a problem found before the first show.
    if (!isVisible() || favoritesNotice_ || !problem)
        return;
    // With a kept copy the text names that copy first and the original path second; without one it
    // warns that changes to the favorites will not be saved.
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
    // The notice deletes itself once closed, which empties favoritesNotice_ and lets a later
    // problem be shown.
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
        // The scanProgress branch must come with a scanning source that the sidebar knows, since
        // both the id and the source record are taken from the sidebar here.
        const QUuid scanning = *model_->sidebar().scanningSourceID();
        // The view carries the id of its source as a property. Repeated updates during one scan
        // keep the same view; a scan of another source replaces it.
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
    // The mouse's back and forward buttons move through the map's history, so they are listened to
    // just while the map page is up.
    mouseMonitor_->setActive(branch == DetailBranch::map);

    // While a file operation runs, what would replace or change the trees it works on waits.
    const bool idle = !model_->operations().isBatchRunning();
    const SidebarViewModel& sidebar = model_->sidebar();
    homeAction_->setEnabled(idle && sidebar.selectedSourceID().has_value());
    // Rescan also waits for a scan of any other source to end, not just for file operations.
    rescanAction_->setEnabled(idle && sidebar.selectedSourceID() && !sidebar.scanningSourceID());
    sidebarView_->setEnabled(idle);
    gallery_->setEnabled(idle);
    cleanupBar_->setEnabled(idle);
    viewPicker_->setEnabled(model_->map().rootNode() != nullptr);
}

// Brings the dialog on screen in line with the model's active sheet: none closes it, the same id
// leaves it alone, and another id replaces it.
void ContentView::updateSheet() {
    const std::optional<ActiveSheet>& sheet = model_->operations().activeSheet();
    if (!sheet) {
        closeQuietly(sheet_);
        sheet_ = nullptr;
        sheetID_.clear();
        return;
    }
    // Keeps an open sheet, with the state the user has given it, when the signal comes again for
    // the same one.
    if (sheet_ && sheetID_ == sheet->id())
        return;
    // The old dialog must go without calling dismissSheet, which would act on the new sheet the
    // model already holds.
    closeQuietly(sheet_);
    CleanupOperations& operations = model_->operations();
    auto dismiss = [&operations] { operations.dismissSheet(); };
    QDialog* dialog = nullptr;
    // Trash and move share one dialog class and differ in texts, size column and confirm action.
    // Item info shows the first node, so its list of nodes must not be empty.
    switch (sheet->kind) {
    case ActiveSheet::Kind::trash:
        dialog = new DeletionConfirmationView(
            {trashSheetTitle(sheet->nodes.size()), operations.trashSheetMessage(sheet->nodes),
             tr("Move to Trash"), sheet->nodes, [](const FileNode& node) { return trashSizeLabel(node); },
             trashSizeHeading(), [](const FileNode& node) { return bothSizesText(node); }},
            [&operations] { operations.confirmTrash(); }, dismiss, this);
        break;
    case ActiveSheet::Kind::move:
        dialog = new DeletionConfirmationView(
            {moveSheetTitle(sheet->nodes.size()), transferMessage(sheet->nodes), tr("Move\u2026"),
             sheet->nodes, [](const FileNode& node) { return moveSizeLabel(node); }, moveSizeHeading(),
             [](const FileNode& node) { return bothSizesText(node); }},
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
    // open() returns at once, unlike exec(). The answer arrives through the callbacks given above,
    // after this method has ended.
    dialog->open();
}

void ContentView::updateErrorAlert() {
    CleanupOperations& operations = model_->operations();
    // The alert has no id to compare, so each change closes the old one and builds a new one with
    // the current message.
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
    // The amount is set before the banner is shown, so an old figure does not appear first.
    // Without a value the banner just hides.
    if (bytes)
        banner_->setBytes(*bytes);
    banner_->setVisible(bytes.has_value());
}

void ContentView::updateBatchProgress() {
    const std::optional<BatchProgress>& progress = model_->operations().batchProgress();
    if (progress)
        progressBar_->setProgress(*progress);
    progressBar_->setVisible(progress.has_value());
}

// With no batch running the close goes through. Otherwise it is refused for now, and the window
// closes itself later, from batchFinished or from the question's handler.
void ContentView::closeEvent(QCloseEvent* event) {
    CleanupOperations& operations = model_->operations();
    if (!operations.isBatchRunning()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    // A second attempt to close, while the question is open or the batch is already stopping, does
    // not ask again.
    if (closeAfterBatch_ || stopQuestion_)
        return;
    auto* question = new QMessageBox(QMessageBox::Question, tr("A file operation is still running"),
                                     tr("Stop it and quit? The item being worked on is finished or put "
                                        "back where it was first."),
                                     QMessageBox::NoButton, this);
    question->setObjectName(QStringLiteral("stopOperationQuestion"));
    question->setTextFormat(Qt::PlainText);
    QPushButton* stop = question->addButton(tr("Stop and Quit"), QMessageBox::DestructiveRole);
    stop->setObjectName(QStringLiteral("stopAndQuit"));
    // As the single button with the reject role, it is also what Escape and the dialog's close
    // button stand for.
    QPushButton* keep = question->addButton(tr("Keep Going"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepGoing"));
    // Pressing Enter without reading must not stop the operation.
    question->setDefaultButton(keep);
    question->setWindowModality(Qt::WindowModal);
    // The result code is of no use with custom buttons, so the handler asks which button was
    // clicked.
    connect(question, &QMessageBox::finished, this, [this, question, stop] {
        const bool stopping = question->clickedButton() == stop;
        closeQuietly(question);
        stopQuestion_ = nullptr;
        if (!stopping)
            return;
        CleanupOperations& running = model_->operations();
        // If the batch has ended by now, no batchFinished will come to close the window, so it is
        // closed directly.
        if (!running.isBatchRunning()) {
            close();
            return;
        }
        // Set before the cancel, so that the flag is already in place if batchFinished arrives
        // during the call.
        closeAfterBatch_ = true;
        running.cancelBatch();
    });
    stopQuestion_ = question;
    question->open();
}

void ContentView::updateOnboarding() {
    // Changes that come before the first show are not lost: showEvent calls this again once the
    // window is visible.
    if (!isVisible())
        return;
    ContentViewModel& model = *model_;
    // Each notice is compared with its own flag: a set flag without a dialog opens one, a cleared
    // flag with a dialog closes it. The two are independent, so one call can open both.
    if (model.showingRelocationNotice() && !relocationSheet_) {
        auto* notice = new MoveToApplicationsView(
            model.installLocation(), [&model] { model.dismissRelocationNotice(); }, this);
        notice->setWindowModality(Qt::WindowModal);
        relocationSheet_ = notice;
        notice->open();
    } else if (!model.showingRelocationNotice() && relocationSheet_) {
        // The guarded pointer is not reset here; it empties itself when the dialog is deleted on
        // the next turn.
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

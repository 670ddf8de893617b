// The main window as a user meets it, offscreen: what the detail area shows, the keys, the
// sheets and alerts, the mouse's back button, the preview's width and the banner.

#include "AppTestSupport.h"

#include "app/CleanupListBar.h"
#include "app/ContentView.h"
#include "app/DeletionConfirmationView.h"
#include "app/FileOperationProgressBar.h"
#include "app/LowerPane.h"
#include "app/MapControlsRow.h"
#include "app/OperationErrorAlert.h"
#include "app/ReclaimedSpaceBanner.h"
#include "app/ScanProgressView.h"
#include "app/ScanQuoteView.h"
#include "filelist/FileListTestAccess.h"
#include "filelist/FileListView.h"
#include "items/SizeText.h"
#include "map/BreadcrumbView.h"
#include "map/MapSegment.h"
#include "map/QuorvaView.h"
#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/ScanCoordinator.h"
#include "model/SettingsStore.h"
#include "platform/qt/FileRevealer.h"
#include "shell/GalleryCards.h"
#include "shell/SidebarView.h"
#include "support/EventLoopWait.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv {
namespace {

using test::TestTree;

// Keeps the paths it is asked to reveal instead of opening a file manager, so no other program
// starts during a test.
class RecordingRevealer : public FileRevealer {
public:
    void reveal(const std::string& path) override { revealed.push_back(path); }
    std::vector<std::string> revealed;
};

class ContentViewTest : public ::testing::Test {
protected:
    // The folder exists before it is added as a favourite, and the favourite's ID is kept because
    // the sidebar is asked to select by ID, not by path. The window is not opened here, so a test
    // can still change the settings it reads at the start.
    void SetUp() override {
        fixture = QFile::encodeName(temp.filePath(QStringLiteral("Fixture"))).toStdString();
        ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("Fixture/sub"))));
        writeFile("Fixture/a.bin", 4000);
        writeFile("Fixture/sub/b.bin", 2000);
        writeFile("Fixture/<img src=x>.txt", 100);
        sidebar = test::makeIsolatedSidebar(temp.filePath(QStringLiteral("sidebar")));
        sidebar->addFavorite(fixture);
        favourite = sidebar->favorites().back().id;
        settings = std::make_unique<SettingsStore>(temp.filePath(QStringLiteral("settings.ini")));
    }

    // The window holds references to the members of this fixture, so it goes first. Running the
    // events afterwards lets work it had queued finish while those members still exist.
    void TearDown() override {
        window.reset();
        QCoreApplication::processEvents();
    }

    // The parent folder must exist already. A failed ASSERT leaves only this helper, not the test
    // that called it.
    void writeFile(const QString& relative, int size) {
        QFile f(temp.filePath(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }

    void openWindow(FileOperations* layer = nullptr) {
        window = std::make_unique<ContentView>(
            *sidebar, map, list, *settings,
            ContentViewModel::Environment{
                .fileOperations = layer ? layer : &files,
                .chooseFolder =
                    [this](const FolderRequest&) {
                        return chosenFolder.empty()
                                   ? ChosenFolder{}
                                   : ChosenFolder{ChosenFolder::Outcome::chosen, chosenFolder, {}};
                    },
                .revealer = &revealer,
                .openUrl = [this](const QUrl& url) { opened.push_back(url); },
                .trashKeepsSpace = [this](const FileNode&) { return trashKeepsSpace; }});
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void showFavourite() { showSource(favourite); }

    void showSource(const QUuid& id) {
        sidebar->setSelectedSourceID(id);
        ASSERT_TRUE(test::waitFor([&] {
            return map.rootNode() && map.rootNode()->url() == sidebar->source(id)->url &&
                   !sidebar->scanningSourceID();
        }));
        QCoreApplication::processEvents();
    }

    FileNodePtr child(std::string_view name, FileNodePtr folder = {}) const {
        if (!folder)
            folder = map.rootNode();
        for (const FileNodePtr& node : folder->children())
            if (node->name() == name)
                return node;
        return nullptr;
    }

    // Starts a trash of the node that the file layer holds until released.
    void startHeldTrash(const FileNodePtr& node) {
        files.holdAt(node->url());
        window->model().operations().requestTrash(node);
        window->model().operations().confirmTrash();
        ASSERT_TRUE(test::waitFor([&] { return !files.holding().empty(); }));
    }

    // Closes the window during an operation: it stays open and asks.
    QDialog* askToClose() {
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(test::waitFor([&] { return window->stopOperationQuestion(); }));
        return window->stopOperationQuestion();
    }

    void answer(QDialog* question, const char* button) {
        QTest::mouseClick(question->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    bool operationEnded() const {
        return test::waitFor([&] { return !window->model().operations().isBatchRunning(); });
    }

    // Pending events run first so that a sheet just closed is really gone and enabled states are
    // current, and again afterwards for whatever the key queued. The key is sent to the window,
    // which leaves it to the shortcuts to decide who takes it.
    void pressKeys(QKeyCombination keys) {
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get())) << "a closed sheet gives the keyboard back";
        QTest::keyClick(window.get(), keys.key(), keys.keyboardModifiers());
        QCoreApplication::processEvents();
    }

    QTemporaryDir temp;
    std::string fixture;
    std::unique_ptr<SidebarViewModel> sidebar;
    QUuid favourite;
    QuorvaViewModel map;
    CleanupListStore list;
    std::unique_ptr<SettingsStore> settings;
    test::FakeFileOperations files;
    RecordingRevealer revealer;
    std::vector<QUrl> opened;
    bool trashKeepsSpace = true;
    // What the folder chooser answers; empty: it is cancelled.
    std::string chosenFolder;
    std::unique_ptr<ContentView> window;
};

TEST_F(ContentViewTest, TheDetailAreaFollowsTheSelectionTheScanAndTheTree) {
    openWindow();
    // With no source selected the gallery is shown, and the home and rescan actions have nothing
    // to work on.
    EXPECT_EQ(window->detailStack()->currentWidget(), window->driveGallery());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvane"));
    EXPECT_FALSE(window->homeAction()->isEnabled());
    EXPECT_FALSE(window->rescanAction()->isEnabled());

    showFavourite();
    EXPECT_EQ(window->detailStack()->currentWidget(), window->mapArea());
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Fixture (")));
    EXPECT_TRUE(window->rescanAction()->isEnabled());

    // A scan of another source shows its progress, whatever is selected; Cancel ends it.
    sidebar->beginScan(sidebar->thisMac().id, ScanTask([] {}));
    // The task handed to beginScan does nothing and never reports an end, so the scan stays in
    // progress until Cancel is clicked. That gives the checks a steady state to look at.
    ASSERT_NE(window->progressView(), nullptr);
    EXPECT_EQ(window->detailStack()->currentIndex(), 1);
    EXPECT_FALSE(window->rescanAction()->isEnabled());
    auto* scanning = window->progressView()->findChild<QLabel*>(QStringLiteral("scanning"));
    ASSERT_TRUE(scanning);
    EXPECT_EQ(scanning->text(), QStringLiteral("Scanning ") + sidebar->thisMac().displayName + u'\u2026');
    // Cancel also clears the selected source. That is why the gallery appears afterwards and not
    // the favourite's map from before the scan.
    QTest::mouseClick(window->progressView()->findChild<QPushButton*>(QStringLiteral("cancel")),
                      Qt::LeftButton);
    EXPECT_FALSE(sidebar->selectedSourceID());
    EXPECT_FALSE(sidebar->scanningSourceID());
    EXPECT_EQ(window->detailStack()->currentWidget(), window->driveGallery());
}

TEST_F(ContentViewTest, CtrlBackspaceIsOneKeyThatTheMapAndTheBarShare) {
    openWindow();
    showFavourite();
    const FileNodePtr a = child("a.bin");
    ASSERT_TRUE(a);
    // Only the selection is set here, the list is still empty. Finding the file on the list later
    // proves that the key press put it there.
    window->model().setSelectedNodeID(a->id());
    pressKeys(Qt::CTRL | Qt::Key_Backspace);
    ASSERT_TRUE(window->sheet()) << "the map's Move to Trash took the key";
    EXPECT_EQ(window->sheet()->objectName(), QStringLiteral("trashSheet"));
    EXPECT_EQ(list.items(), std::vector<FileNodePtr>{a}) << "the selected item went on the list first";
    window->model().operations().dismissSheet();
    EXPECT_FALSE(window->sheet());

    // Without the map the same key is the cleanup bar's.
    window->model().showDriveGallery();
    // The list still holds "a.bin" from the first half, so the bar has something to offer. The
    // events run so that the switch away from the map has taken effect before the key arrives.
    QCoreApplication::processEvents();
    pressKeys(Qt::CTRL | Qt::Key_Backspace);
    ASSERT_TRUE(window->sheet());
    window->model().operations().dismissSheet();
    // Ctrl+D empties the list, after which the same Ctrl+Backspace that opened two sheets opens
    // none.
    pressKeys(Qt::CTRL | Qt::Key_D);
    EXPECT_TRUE(list.items().empty());
    pressKeys(Qt::CTRL | Qt::Key_Backspace);
    EXPECT_FALSE(window->sheet()) << "nothing to offer";
}

TEST_F(ContentViewTest, NamesAreShownAsTheyAreNeverAsMarkup) {
    openWindow();
    showFavourite();
    const FileNodePtr markup = child("<img src=x>.txt");
    ASSERT_TRUE(markup);
    window->model().operations().requestTrash(markup);
    auto* sheet = qobject_cast<DeletionConfirmationView*>(window->sheet());
    ASSERT_TRUE(sheet);
    QAbstractItemModel* rows = sheet->itemList()->model();
    // The row shows the raw name, while the tooltip below must have it escaped: Qt tooltips detect
    // rich text by themselves and would otherwise try to render the tag.
    EXPECT_EQ(rows->data(rows->index(0, 0)).toString(), QStringLiteral("<img src=x>.txt"));
    const QString tip = rows->data(rows->index(0, 0), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;img src=x&gt;.txt"))) << tip.toStdString();
    // A QLabel left on its default format guesses whether its text is markup. Every label of the
    // sheet must therefore be set to plain text, including those that show no file name today.
    for (QLabel* label : sheet->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

// A name that disguises itself with a right-to-left override ("report<RLO>txt.exe" draws
// as "reportexe.txt") shows its control as a mark in the Trash confirmation.
TEST_F(ContentViewTest, TheTrashConfirmationShowsDirectionalControlsAsMarks) {
    writeFile(QStringLiteral("Fixture/report\u202Etxt.exe"), 10);
    openWindow();
    showFavourite();
    const FileNodePtr disguised = child("report\xE2\x80\xAEtxt.exe");
    ASSERT_TRUE(disguised);
    window->model().operations().requestTrash(disguised);
    auto* sheet = qobject_cast<DeletionConfirmationView*>(window->sheet());
    ASSERT_TRUE(sheet);
    QAbstractItemModel* rows = sheet->itemList()->model();
    EXPECT_EQ(rows->data(rows->index(0, 0)).toString(), QStringLiteral("report\u27E8U+202E\u27E9txt.exe"));
    EXPECT_TRUE(rows->data(rows->index(0, 0), Qt::ToolTipRole)
                    .toString()
                    .endsWith(QStringLiteral("report\u27E8U+202E\u27E9txt.exe")));
}

TEST_F(ContentViewTest, AnAlertOfThousandsOfFailuresKeepsThemInAScrollingBox) {
    std::vector<test::ItemShape> items;
    for (int i = 0; i < 3000; ++i)
        items.push_back({.path = "f" + std::to_string(i), .size = 1});
    TestTree many("/many", items);
    for (int i = 0; i < 3000; ++i)
        files.failing.insert(many.pathOf("f" + std::to_string(i)));
    openWindow();
    map.setRoot(many.root(), std::nullopt, false);
    for (int i = 0; i < 3000; ++i)
        list.add(many["f" + std::to_string(i)]);
    window->model().operations().requestTrashOfCleanupList();
    window->model().operations().confirmTrash();
    ASSERT_TRUE(test::waitFor([&] { return window->errorAlert(); }));
    OperationErrorAlert* alert = window->errorAlert();
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->findChild<QPlainTextEdit*>(QStringLiteral("message")));
    EXPECT_LE(alert->sizeHint().height(), 800);
    alert->accept();
    EXPECT_FALSE(window->model().operations().showingErrorAlert());
    EXPECT_TRUE(window->model().operations().operationErrors().empty());
}

TEST_F(ContentViewTest, TheMouseBackButtonWalksTheHistoryOnlyWhileTheMapIsShown) {
    openWindow();
    showFavourite();
    const FileNodePtr sub = child("sub");
    map.focus(sub);
    // The event is built by hand and sent directly to the view. sendEvent returns once it has been
    // handled, which makes it possible to see that the focus has not moved yet.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::BackButton,
                      Qt::BackButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->mapView(), &press);
    EXPECT_EQ(map.focusedNode(), sub) << "the step waits for the next turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(map.focusedNode(), map.rootNode());
    QMouseEvent forward(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::ForwardButton,
                        Qt::ForwardButton, Qt::NoModifier);
    // The back step kept "sub" in the history, so the forward button returns to it.
    QCoreApplication::sendEvent(window->mapView(), &forward);
    QCoreApplication::processEvents();
    EXPECT_EQ(map.focusedNode(), sub);

    window->model().showDriveGallery();
    QCoreApplication::processEvents();
    QMouseEvent again(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::BackButton,
                      Qt::BackButton, Qt::NoModifier);
    // Leaving for the gallery has already cleared the focus. A back button still wired to the map
    // could bring a focused folder back, so null here shows that it was ignored.
    QCoreApplication::sendEvent(window->driveGallery(), &again);
    QCoreApplication::processEvents();
    EXPECT_EQ(map.focusedNode(), nullptr) << "the gallery shows no map, and the button is not taken";
}

TEST_F(ContentViewTest, AStoredPreviewWidthThatIsNotANumberGivesTheDefault) {
    // Written before the window opens, because the pane reads its width while it is built. NaN
    // compares false with every number, so an ordinary range check can let it through; it has to
    // be recognised as such.
    settings->settings()->setValue(QStringLiteral("previewPaneWidth"),
                                   std::numeric_limits<double>::quiet_NaN());
    openWindow();
    LowerPane* pane = window->lowerPane();
    EXPECT_EQ(pane->previewWidth(), 200);
    // Each call gives the distance from the start of the drag, not from the previous call, and
    // dragging left widens the pane: 200 + 50 = 250, then 200 + 80 = 280. Adding the steps up
    // would give 330.
    pane->previewDragChanged(-50);
    pane->previewDragChanged(-80);
    pane->previewDragEnded();
    EXPECT_EQ(pane->previewWidth(), 280) << "measured from where the drag started";
    // The width is in the settings once the drag has ended, so the next window opens with it.
    EXPECT_EQ(settings->settings()->value(QStringLiteral("previewPaneWidth")).toDouble(), 280);
}

TEST_F(ContentViewTest, ALargeTrashShowsTheBannerWhoseLinkNamesTheCleanup) {
    TestTree big("/big", {{.path = "x", .size = int64_t(2) << 30}});
    // A Trash that takes the bytes off the volume (this system's never does).
    trashKeepsSpace = false;
    openWindow();
    map.setRoot(big.root(), std::nullopt, false);
    EXPECT_FALSE(window->banner()->isVisible());
    window->model().operations().requestTrash(big["x"]);
    window->model().operations().confirmTrash();
    ASSERT_TRUE(test::waitFor([&] { return window->banner()->isVisible(); }));
    EXPECT_EQ(window->banner()->text(),
              QStringLiteral("Reclaimed 2.15 GB. If Quorvane earned its keep, you can buy me a coffee."));
    QTest::mouseClick(window->banner()->findChild<QPushButton*>(QStringLiteral("buyMeACoffee")),
                      Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].toString().contains(QStringLiteral("src=qv-cleanup")));
    EXPECT_FALSE(window->banner()->isVisible());
}

TEST_F(ContentViewTest, TheBarFollowsTheListAndCountsNestedItemsOnce) {
    openWindow();
    showFavourite();
    CleanupListBar* bar = window->cleanupBar();
    auto* status = bar->findChild<QLabel*>(QStringLiteral("status"));
    auto* trash = bar->findChild<QPushButton*>(QStringLiteral("moveToTrash"));
    auto* clear = bar->findChild<QPushButton*>(QStringLiteral("clearSelection"));
    EXPECT_EQ(status->text(), QStringLiteral("No items in cleanup list"));
    EXPECT_FALSE(trash->isEnabled());
    EXPECT_FALSE(clear->isEnabled());
    const FileNodePtr sub = child("sub");
    // The folder and the file inside it are both listed: the status counts two entries, but the
    // bytes must equal the folder's alone, as they already include the file.
    list.add(sub);
    list.add(sub->children()[0]);
    // The bar catches up with the list through the event loop, so its labels and buttons are read
    // only after the events have run. The same goes for the disabled button after the click on
    // clear.
    QCoreApplication::processEvents();
    EXPECT_EQ(status->text(), QStringLiteral("2 items selected"));
    EXPECT_EQ(bar->totals().trashableAllocatedSize, sub->allocatedSize());
    EXPECT_TRUE(trash->isEnabled());
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(list.items().empty());
    QCoreApplication::processEvents();
    EXPECT_FALSE(clear->isEnabled());
}

// The window's minimum is what its content needs: at that size, with an item ticked, the
// cleanup bar, the map's controls row and a few rows of the folder list are all on screen.
TEST_F(ContentViewTest, AtTheMinimumSizeTheBarTheControlsAndListRowsAreInside) {
    openWindow();
    showFavourite();
    list.add(child("a.bin"));
    QCoreApplication::processEvents();
    window->resize(window->minimumSize());
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), window->minimumSize());
    EXPECT_GE(window->minimumWidth(), ContentView::kMinimumWidth);
    EXPECT_GE(window->minimumHeight(), ContentView::kMinimumHeight);
    const auto inside = [&](QWidget* widget) {
        return widget->isVisible() &&
               window->rect().contains(QRect(widget->mapTo(window.get(), QPoint()), widget->size()));
    };
    EXPECT_TRUE(inside(window->cleanupBar())) << "the cleanup bar";
    EXPECT_TRUE(inside(window->findChild<MapControlsRow*>())) << "the controls row";
    auto* table = window->lowerPane()->fileListView()->findChild<QTableView*>();
    ASSERT_TRUE(table);
    EXPECT_TRUE(inside(table));
    EXPECT_GE(table->viewport()->height(), 3 * table->verticalHeader()->defaultSectionSize());
}

// A taller window gives the list a share of the extra height, not the map alone.
TEST_F(ContentViewTest, ExtraHeightIsSharedBetweenTheMapAndTheList) {
    openWindow();
    showFavourite();
    window->resize(1100, 720);
    QCoreApplication::processEvents();
    const int map = window->mapView()->height();
    const int pane = window->lowerPane()->height();
    window->resize(1100, 1020);
    QCoreApplication::processEvents();
    EXPECT_GT(window->lowerPane()->height(), pane + 60);
    EXPECT_GT(window->mapView()->height(), map + 60);
}

// The keys a desktop user expects beside the design's: Alt+Left and Alt+Right walk the map's
// history, Escape closes a card open over the map before anything else, F9 hides and shows
// the sidebar at the width it had.
TEST_F(ContentViewTest, AltArrowsWalkTheHistoryEscapeClosesAMapCardAndF9TogglesTheSidebar) {
    writeFile("Fixture/.tiny", 10);
    writeFile("Fixture/big.bin", 1 << 20); // so that the hidden file is a small share, grouped
    openWindow();
    showFavourite();
    QuorvaViewModel& model = window->model().map();
    model.focus(child("sub"));
    pressKeys(Qt::ALT | Qt::Key_Left);
    EXPECT_EQ(model.focusedNode(), map.rootNode());
    pressKeys(Qt::ALT | Qt::Key_Right);
    EXPECT_EQ(model.focusedNode(), child("sub"));
    pressKeys(Qt::ALT | Qt::Key_Left);

    model.setVisualizationMode(QuorvaViewModel::VisualizationMode::treemap);
    QuorvaView* mapView = window->mapView();
    const MapSegment* hidden = nullptr;
    for (const MapSegment& segment : mapView->segments())
        if (segment.isHiddenAggregate)
            hidden = &segment;
    ASSERT_TRUE(hidden && hidden->rect);
    QTest::mouseClick(mapView, Qt::LeftButton, {}, hidden->rect->center().toPoint());
    ASSERT_TRUE(mapView->isPanelShown());
    pressKeys(QKeyCombination(Qt::Key_Escape));
    EXPECT_FALSE(mapView->isPanelShown());
    EXPECT_EQ(window->detailStack()->currentWidget(), window->mapArea()) << "Escape did nothing else";

    QAction* sidebar = window->sidebarAction();
    ASSERT_TRUE(sidebar);
    EXPECT_EQ(sidebar->shortcut(), QKeySequence(Qt::Key_F9));
    QWidget* list = window->findChild<QWidget*>(QStringLiteral("sourceList"));
    ASSERT_TRUE(list);
    const int width = list->width();
    const int detail = window->detailStack()->width();
    pressKeys(QKeyCombination(Qt::Key_F9));
    EXPECT_FALSE(window->isSidebarShown());
    EXPECT_FALSE(sidebar->isChecked());
    QCoreApplication::processEvents();
    EXPECT_GT(window->detailStack()->width(), detail + width / 2) << "the detail area takes the room";
    pressKeys(QKeyCombination(Qt::Key_F9));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isSidebarShown());
    EXPECT_TRUE(sidebar->isChecked());
    EXPECT_EQ(list->width(), width);
}

// On a system that keeps nothing in the cloud, Remove Download could never be enabled:
// neither the cleanup bar nor a row's menu offers it.
TEST_F(ContentViewTest, WithoutCloudStorageRemoveDownloadIsNotOffered) {
    for (const bool canEvict : {true, false}) {
        files.canEvict = canEvict;
        openWindow();
        showFavourite();
        auto* button = window->cleanupBar()->findChild<QPushButton*>(QStringLiteral("removeDownload"));
        ASSERT_TRUE(button);
        EXPECT_EQ(!button->isHidden(), canEvict);
        const FileNodePtr downloaded = child("a.bin");
        downloaded->setCloudStatus(CloudStatus::cloudDownloaded);
        FileListInspector rows(*window->lowerPane()->fileListView());
        QMenu rowMenu;
        rows.fillRowMenu(rowMenu, rows.rowOf("a.bin"));
        bool offered = false;
        for (QAction* action : rowMenu.actions())
            offered = offered || action->text() == QStringLiteral("Remove Download");
        EXPECT_EQ(offered, canEvict);
        window.reset();
        map.setRootNode({});
        sidebar->setSelectedSourceID(std::nullopt);
    }
}

// Tab walks the window as it is laid out: toolbar, sidebar, breadcrumb, controls row, map,
// list and preview, cleanup bar; then round again. Crumbs made after the window was built
// (the focus moved) are reached where they stand, not at the end.
TEST_F(ContentViewTest, TabWalksTheWindowInTheOrderItIsLaidOut) {
    openWindow();
    showFavourite();
    window->model().map().focus(child("sub"));
    list.add(child("a.bin"));
    QCoreApplication::processEvents();
    enum Area { toolbar, sidebar, breadcrumb, controls, mapArea, lowerPane, cleanupBar, elsewhere };
    const char* names[] = {"toolbar", "sidebar",    "breadcrumb",  "controls",
                           "map",     "lower pane", "cleanup bar", "?"};
    auto areaOf = [&](QWidget* w) {
        const auto within = [w](QWidget* area) { return area && (area == w || area->isAncestorOf(w)); };
        if (within(window->findChild<QToolBar*>()))
            return toolbar;
        if (within(window->findChild<SidebarView*>()))
            return sidebar;
        if (within(window->findChild<BreadcrumbView*>()))
            return breadcrumb;
        if (within(window->findChild<MapControlsRow*>()))
            return controls;
        if (within(window->mapView()))
            return mapArea;
        if (within(window->lowerPane()))
            return lowerPane;
        if (within(window->cleanupBar()))
            return cleanupBar;
        return elsewhere;
    };
    QWidget* start = window->findChild<QToolBar*>()->widgetForAction(window->homeAction());
    ASSERT_TRUE(start);
    start->setFocus(Qt::TabFocusReason);
    std::vector<Area> visited{toolbar};
    std::string path = "toolbar";
    for (int i = 0; i < 80; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now);
        if (now == start)
            break;
        const Area area = areaOf(now);
        path += std::string(" > ") + names[area];
        EXPECT_NE(area, elsewhere) << now->metaObject()->className();
        EXPECT_GE(area, visited.back()) << path;
        visited.push_back(area);
    }
    for (const Area expected : {toolbar, sidebar, breadcrumb, controls, mapArea, lowerPane, cleanupBar})
        EXPECT_NE(std::find(visited.begin(), visited.end(), expected), visited.end())
            << names[expected] << " is never reached: " << path;
    EXPECT_EQ(QApplication::focusWidget(), start) << "round again after the last: " << path;
}

// In the gallery the drive cards come before the favourite chips, also a card for a volume
// mounted after the chips were made.
TEST_F(ContentViewTest, TheGallerysDriveCardsComeBeforeItsFavouriteChips) {
    std::vector<MountedVolume> mounted;
    SidebarViewModel::Environment environment =
        test::isolatedSidebarEnvironment(temp.filePath(QStringLiteral("own")));
    environment.listVolumes = [&mounted] { return mounted; };
    sidebar = std::make_unique<SidebarViewModel>(std::move(environment));
    sidebar->addFavorite(fixture);
    openWindow();
    MountedVolume stick;
    stick.mountPoint = "/media/u/STICK";
    stick.name = "STICK";
    stick.location = VolumeLocation::external;
    mounted.push_back(stick);
    sidebar->refreshVolumes();
    QCoreApplication::processEvents();
    ASSERT_EQ(window->detailStack()->currentWidget(), window->driveGallery());
    QWidget* first = window->driveGallery()->findChild<VolumeCard*>();
    ASSERT_TRUE(first);
    first->setFocus(Qt::TabFocusReason);
    int cards = 1;
    bool chipSeen = false;
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!window->driveGallery()->isAncestorOf(now))
            break;
        if (qobject_cast<FavoriteChip*>(now))
            chipSeen = true;
        if (qobject_cast<VolumeCard*>(now)) {
            EXPECT_FALSE(chipSeen) << "a drive card after a favourite chip";
            ++cards;
        }
    }
    EXPECT_EQ(cards, 2) << "This Computer and the stick";
    EXPECT_TRUE(chipSeen);
}

// A favourites file that could not be read is kept aside by the sidebar model; the window
// says where it went, once.
TEST_F(ContentViewTest, TheWindowSaysOnceWhereAnUnreadableFavoritesFileWent) {
    const QString folder = temp.filePath(QStringLiteral("damaged"));
    QDir().mkpath(folder);
    QFile damaged(folder + QStringLiteral("/favorites.json"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(R"([{"displayName": "a", "id": "0f8fad5b-d9cb-469f-a165-70867728950e", "path": "/a"},])");
    damaged.close();
    sidebar = test::makeIsolatedSidebar(folder);
    ASSERT_TRUE(sidebar->favoritesFileProblem() && sidebar->favoritesFileProblem()->keptAs);
    const QString keptAs = *sidebar->favoritesFileProblem()->keptAs;

    openWindow();
    QMessageBox* notice = nullptr;
    ASSERT_TRUE(test::waitFor([&] {
        notice = window->findChild<QMessageBox*>(QStringLiteral("favoritesNotice"));
        return notice && notice->isVisible();
    }));
    EXPECT_TRUE(notice->text().contains(keptAs)) << notice->text().toStdString();
    notice->accept();
    QCoreApplication::processEvents();
    EXPECT_FALSE(sidebar->favoritesFileProblem()) << "told once";
    window->hide();
    window->show();
    QCoreApplication::processEvents();
    for (QMessageBox* box : window->findChildren<QMessageBox*>(QStringLiteral("favoritesNotice")))
        EXPECT_FALSE(box->isVisible());
}

TEST(ScanProgressView, NamesTheSourceAndAVolumesFreeSpaceOnly) {
    // The display name contains a tag on purpose: the scanning text must keep it unchanged, and
    // the plain-text check on the labels further down makes sure it is not rendered.
    ScanSource volume{.id = QUuid::createUuid(),
                      .url = "/mnt/disk",
                      .displayName = QStringLiteral("<i>Disk</i>"),
                      .kind = ScanSourceKind::externalVolume,
                      .volumeAvailableCapacity = 120'000'000'000,
                      .volumeTotalCapacity = 500'000'000'000};
    EXPECT_EQ(ScanProgressView::capacityText(volume), QStringLiteral("120 GB free of 500 GB"));
    EXPECT_EQ(ScanProgressView::scanningText(volume), QStringLiteral("Scanning <i>Disk</i>\u2026"));
    // Both variants differ from the volume in one field only. Without a total there is no text at
    // all rather than half of one, and a favourite folder stays empty although its capacities are
    // set.
    ScanSource unknown = volume;
    unknown.volumeTotalCapacity.reset();
    EXPECT_TRUE(ScanProgressView::capacityText(unknown).isEmpty());
    ScanSource folder = volume;
    folder.kind = ScanSourceKind::favoriteFolder;
    EXPECT_TRUE(ScanProgressView::capacityText(folder).isEmpty()) << "a folder has no capacity of its own";

    // The quotes follow each other in the deck's order and start over.
    int cancelled = 0;
    // The two quotes are passed in, so their order is known, and advance() is called directly so
    // that the test need not wait for them to change. After "Two" comes "One" again.
    ScanProgressView view(volume, [&] { ++cancelled; }, {{"One", "A"}, {"Two", "B"}});
    ASSERT_TRUE(view.quoteView());
    EXPECT_EQ(view.quoteView()->deck().current()->text, QStringLiteral("One"));
    view.quoteView()->advance();
    EXPECT_EQ(view.quoteView()->deck().current()->text, QStringLiteral("Two"));
    view.quoteView()->advance();
    EXPECT_EQ(view.quoteView()->deck().current()->text, QStringLiteral("One"));
    for (QLabel* label : view.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // The view only calls the function it was given, and exactly once per click; ending the scan
    // is left to its owner.
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    EXPECT_EQ(cancelled, 1);
}

// The home folder and Documents, or the startup disk and home: two cached trees of one
// place. An item trashed through one is gone from the other too, the other's figures follow,
// and the sidebar row and the title show the totals as they are now.
TEST_F(ContentViewTest, ATrashThroughOneSourceReachesAnOverlappingCachedSource) {
    sidebar->addFavorite(fixture + "/sub");
    const QUuid inner = sidebar->favorites().back().id;
    openWindow();
    showFavourite();
    const FileNodePtr outerRoot = map.rootNode();
    const int64_t outerBefore = outerRoot->allocatedSize();
    showSource(inner);
    const FileNodePtr innerRoot = map.rootNode();
    const FileNodePtr b = child("b.bin");
    ASSERT_TRUE(b);
    const int64_t bBytes = b->allocatedSize();
    ASSERT_GT(bBytes, 0);
    const int64_t innerBefore = innerRoot->allocatedSize();

    window->model().operations().requestTrash(b);
    window->model().operations().confirmTrash();
    ASSERT_TRUE(operationEnded());
    EXPECT_EQ(innerRoot->allocatedSize(), innerBefore - bBytes);
    EXPECT_EQ(sidebar->source(inner)->lastScanAllocatedSize, innerRoot->allocatedSize());
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("sub (") + byteCountText(innerRoot->allocatedSize()) + u')')
        << "only the folder's own blocks are left";

    showFavourite();
    EXPECT_EQ(map.rootNode(), outerRoot) << "the cached tree, no rescan";
    ASSERT_TRUE(child("sub"));
    EXPECT_FALSE(child("b.bin", child("sub"))) << "gone from the overlapping tree as well";
    EXPECT_EQ(outerRoot->allocatedSize(), outerBefore - bBytes);
    EXPECT_EQ(map.spaceAccounting()->enumeratedAllocatedSize, outerRoot->allocatedSize())
        << "the cached figures followed the tree: no unlabelled gap in the ring";
    EXPECT_EQ(window->model().coordinator().scanCache()[favourite].accounting.enumeratedAllocatedSize,
              outerRoot->allocatedSize());
    EXPECT_EQ(sidebar->source(favourite)->lastScanAllocatedSize, outerRoot->allocatedSize());
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("Fixture (") + byteCountText(outerRoot->allocatedSize()) + u')');
}

// Moving an item into another folder of the scanned tree keeps its bytes in the tree: it
// is read back at its new place. A copy into the tree adds the copy.
TEST_F(ContentViewTest, AMoveOrCopyIntoAFolderOfTheTreeAddsTheItemThere) {
    std::unique_ptr<FileOperations> real = makeSystemFileOperations();
    openWindow(real.get());
    showFavourite();
    const FileNodePtr root = map.rootNode();
    const int64_t before = root->allocatedSize();
    const int64_t logicalBefore = root->logicalSize();
    const FileNodePtr a = child("a.bin");
    ASSERT_TRUE(a);
    chosenFolder = fixture + "/sub";

    window->model().operations().moveItems({a});
    ASSERT_TRUE(operationEnded());
    EXPECT_FALSE(window->model().operations().showingErrorAlert())
        << window->model().operations().errorAlertMessage().toStdString();
    EXPECT_FALSE(child("a.bin"));
    const FileNodePtr moved = child("a.bin", child("sub"));
    ASSERT_TRUE(moved) << "the item is at its new place in the tree";
    EXPECT_EQ(moved->logicalSize(), 4000);
    EXPECT_EQ(moved->url(), fixture + "/sub/a.bin");
    EXPECT_EQ(root->allocatedSize(), before) << "nothing left the disk";
    EXPECT_EQ(root->logicalSize(), logicalBefore);

    chosenFolder = fixture;
    window->model().operations().copyItems({moved});
    ASSERT_TRUE(operationEnded());
    const FileNodePtr copy = child("a.bin");
    ASSERT_TRUE(copy);
    EXPECT_EQ(root->logicalSize(), logicalBefore + 4000);
    EXPECT_EQ(root->allocatedSize(), before + copy->allocatedSize());
    EXPECT_TRUE(child("a.bin", child("sub"))) << "the original stays";
}

// A folder of the scanned tree swapped for a link since the scan: the window's operation on
// an item inside it is refused by the real file layer, and what the link leads to is left
// alone.
TEST_F(ContentViewTest, AnItemWhoseFolderBecameALinkSinceTheScanIsNotActedOn) {
    std::unique_ptr<FileOperations> real = makeSystemFileOperations();
    openWindow(real.get());
    showFavourite();
    const FileNodePtr b = child("b.bin", child("sub"));
    ASSERT_TRUE(b);
    const QString decoy = temp.filePath(QStringLiteral("decoy"));
    ASSERT_TRUE(QDir().mkpath(decoy));
    writeFile("decoy/b.bin", 2000);
    ASSERT_TRUE(QDir(temp.filePath(QStringLiteral("Fixture/sub"))).removeRecursively());
    ASSERT_TRUE(QFile::link(decoy, temp.filePath(QStringLiteral("Fixture/sub"))));
    ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("dest"))));
    chosenFolder = QFile::encodeName(temp.filePath(QStringLiteral("dest"))).toStdString();

    window->model().operations().moveItems({b});
    ASSERT_TRUE(operationEnded());
    ASSERT_TRUE(window->model().operations().showingErrorAlert());
    EXPECT_TRUE(window->model().operations().errorAlertMessage().contains(
        QStringLiteral("It changed since the scan; rescan to act on it.")))
        << window->model().operations().errorAlertMessage().toStdString();
    EXPECT_TRUE(QFile::exists(decoy + QStringLiteral("/b.bin"))) << "the link's target is untouched";
    EXPECT_FALSE(QFile::exists(temp.filePath(QStringLiteral("dest/b.bin"))));
    EXPECT_EQ(child("b.bin", child("sub")), b) << "the node stays: nothing was done to it";
}

// While an operation runs, what would change or replace its trees waits; a long one shows
// its progress with a Cancel.
TEST_F(ContentViewTest, WhileAnOperationRunsTheWindowAnswersAndShowsItsProgress) {
    openWindow();
    showFavourite();
    const FileNodePtr a = child("a.bin");
    files.holdAt(a->url());
    list.add(a);
    QCoreApplication::processEvents();
    window->model().operations().requestTrashOfCleanupList();
    window->model().operations().confirmTrash();
    ASSERT_TRUE(test::waitFor([&] { return !files.holding().empty(); }));

    EXPECT_FALSE(window->cleanupBar()->isEnabled());
    EXPECT_FALSE(window->rescanAction()->isEnabled());
    EXPECT_FALSE(window->homeAction()->isEnabled());
    EXPECT_FALSE(window->model().shortcutContext().canClearCleanupList);
    list.removeAll();
    EXPECT_EQ(list.items().size(), 1u) << "the list holds still";
    // A selection made meanwhile anyway (say by a volume that went away) waits too.
    const FileNodePtr shown = map.rootNode();
    window->model().showDriveGallery();
    sidebar->setSelectedSourceID(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(map.rootNode(), shown);

    ASSERT_TRUE(test::waitFor([&] { return window->progressBar()->isVisible(); }));
    EXPECT_EQ(window->progressBar()->text(), QStringLiteral("Moving 1 item to the Trash\u2026"));
    QTest::mouseClick(window->progressBar()->findChild<QPushButton*>(QStringLiteral("cancel")),
                      Qt::LeftButton);
    ASSERT_TRUE(operationEnded());
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->progressBar()->isVisible());
    EXPECT_TRUE(child("a.bin", shown)) << "put back by the layer";
    EXPECT_EQ(map.rootNode(), nullptr) << "the selection waited for the end";
    EXPECT_TRUE(window->cleanupBar()->isEnabled());
    ASSERT_TRUE(window->errorAlert());
}

// Closing the window (quitting) while an operation runs asks first; stopping waits for the
// item in the works and then closes.
TEST_F(ContentViewTest, ClosingWhileAnOperationRunsAsksAndWaitsForTheCurrentItem) {
    openWindow();
    showFavourite();
    startHeldTrash(child("a.bin"));
    QDialog* question = askToClose();
    ASSERT_TRUE(question);
    answer(question, "keepGoing");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->model().operations().isBatchRunning());

    question = askToClose();
    ASSERT_TRUE(question);
    answer(question, "stopAndQuit");
    EXPECT_TRUE(window->isVisible()) << "not before the item in the works is done";
    ASSERT_TRUE(test::waitFor([&] { return !window->isVisible(); }));
    EXPECT_FALSE(window->model().operations().isBatchRunning());
    EXPECT_TRUE(child("a.bin")) << "the item was put back, not half trashed";
}

// The user asked to close; when the operation ends while the question is still up, there
// is nothing left to ask.
TEST_F(ContentViewTest, AnOperationThatEndsWhileTheQuestionIsUpLetsTheWindowClose) {
    openWindow();
    showFavourite();
    startHeldTrash(child("a.bin"));
    ASSERT_TRUE(askToClose());
    files.release();
    ASSERT_TRUE(test::waitFor([&] { return !window->isVisible(); }));
    EXPECT_FALSE(window->stopOperationQuestion());
    EXPECT_FALSE(child("a.bin")) << "the operation went on to its end";
}

// Where logical and allocated size differ, each place says which one it shows.
TEST_F(ContentViewTest, TheSheetsAndTheBarSayWhichSizeTheyShow) {
    openWindow();
    showFavourite();
    const FileNodePtr a = child("a.bin");
    ASSERT_NE(a->logicalSize(), a->allocatedSize());
    const QString both = byteCountText(a->logicalSize()) + QStringLiteral(" of data, ") +
                         byteCountText(a->allocatedSize()) + QStringLiteral(" on disk");
    struct Case {
        bool move;
        QString heading;
        QString size;
    };
    for (const Case& c : {Case{false, QStringLiteral("Size on Disk"), byteCountText(a->allocatedSize())},
                          Case{true, QStringLiteral("Data Size"), byteCountText(a->logicalSize())}}) {
        if (c.move)
            window->model().operations().requestMove(a);
        else
            window->model().operations().requestTrash(a);
        auto* sheet = qobject_cast<DeletionConfirmationView*>(window->sheet());
        ASSERT_TRUE(sheet);
        QAbstractItemModel* rows = sheet->itemList()->model();
        EXPECT_FALSE(sheet->itemList()->isHeaderHidden());
        EXPECT_EQ(rows->headerData(1, Qt::Horizontal).toString(), c.heading);
        EXPECT_EQ(rows->data(rows->index(0, 1)).toString(), c.size);
        EXPECT_TRUE(rows->data(rows->index(0, 1), Qt::ToolTipRole).toString().contains(both));
        window->model().operations().dismissSheet();
    }

    list.add(a);
    QCoreApplication::processEvents();
    CleanupListBar* bar = window->cleanupBar();
    const QString trashTip = bar->findChild<QWidget*>(QStringLiteral("toTrash"))->toolTip();
    const QString moveTip = bar->findChild<QWidget*>(QStringLiteral("toMove"))->toolTip();
    EXPECT_TRUE(trashTip.contains(QStringLiteral("on disk"))) << trashTip.toStdString();
    EXPECT_TRUE(trashTip.contains(byteCountText(a->logicalSize()) + QStringLiteral(" of data")));
    EXPECT_TRUE(moveTip.contains(QStringLiteral("The data these items hold"))) << moveTip.toStdString();
    EXPECT_TRUE(moveTip.contains(byteCountText(a->allocatedSize())));
}

} // namespace
} // namespace qv

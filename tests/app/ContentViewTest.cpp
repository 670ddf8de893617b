// The main window as a user meets it, offscreen: what the detail area shows, the keys, the
// sheets and alerts, the mouse's back button, the preview's width and the banner.

#include "AppTestSupport.h"

#include "app/CleanupListBar.h"
#include "app/ContentView.h"
#include "app/DeletionConfirmationView.h"
#include "app/LowerPane.h"
#include "app/OperationErrorAlert.h"
#include "app/ReclaimedSpaceBanner.h"
#include "app/ScanProgressView.h"
#include "app/ScanQuoteView.h"
#include "map/QuorvaView.h"
#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"
#include "platform/qt/FileRevealer.h"
#include "support/EventLoopWait.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv {
namespace {

using test::TestTree;

class RecordingRevealer : public FileRevealer {
public:
    void reveal(const std::string& path) override { revealed.push_back(path); }
    std::vector<std::string> revealed;
};

class ContentViewTest : public ::testing::Test {
protected:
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

    void TearDown() override {
        window.reset();
        QCoreApplication::processEvents();
    }

    void writeFile(const QString& relative, int size) {
        QFile f(temp.filePath(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }

    void openWindow() {
        window = std::make_unique<ContentView>(
            *sidebar, map, list, *settings,
            ContentViewModel::Environment{.fileOperations = &files,
                                          .chooseFolder = [](const FolderRequest&) { return ChosenFolder{}; },
                                          .revealer = &revealer,
                                          .openUrl = [this](const QUrl& url) { opened.push_back(url); }});
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void showFavourite() {
        sidebar->setSelectedSourceID(favourite);
        ASSERT_TRUE(test::waitFor([&] { return map.rootNode() && !sidebar->scanningSourceID(); }));
        QCoreApplication::processEvents();
    }

    FileNodePtr child(std::string_view name) const {
        for (const FileNodePtr& node : map.rootNode()->children())
            if (node->name() == name)
                return node;
        return nullptr;
    }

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
    std::unique_ptr<ContentView> window;
};

TEST_F(ContentViewTest, TheDetailAreaFollowsTheSelectionTheScanAndTheTree) {
    openWindow();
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
    ASSERT_NE(window->progressView(), nullptr);
    EXPECT_EQ(window->detailStack()->currentIndex(), 1);
    EXPECT_FALSE(window->rescanAction()->isEnabled());
    auto* scanning = window->progressView()->findChild<QLabel*>(QStringLiteral("scanning"));
    ASSERT_TRUE(scanning);
    EXPECT_EQ(scanning->text(), QStringLiteral("Scanning ") + sidebar->thisMac().displayName + u'\u2026');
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
    window->model().setSelectedNodeID(a->id());
    pressKeys(Qt::CTRL | Qt::Key_Backspace);
    ASSERT_TRUE(window->sheet()) << "the map's Move to Trash took the key";
    EXPECT_EQ(window->sheet()->objectName(), QStringLiteral("trashSheet"));
    EXPECT_EQ(list.items(), std::vector<FileNodePtr>{a}) << "the selected item went on the list first";
    window->model().operations().dismissSheet();
    EXPECT_FALSE(window->sheet());

    // Without the map the same key is the cleanup bar's.
    window->model().showDriveGallery();
    QCoreApplication::processEvents();
    pressKeys(Qt::CTRL | Qt::Key_Backspace);
    ASSERT_TRUE(window->sheet());
    window->model().operations().dismissSheet();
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
    EXPECT_EQ(rows->data(rows->index(0, 0)).toString(), QStringLiteral("<img src=x>.txt"));
    const QString tip = rows->data(rows->index(0, 0), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;img src=x&gt;.txt"))) << tip.toStdString();
    for (QLabel* label : sheet->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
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
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::BackButton,
                      Qt::BackButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->mapView(), &press);
    EXPECT_EQ(map.focusedNode(), sub) << "the step waits for the next turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(map.focusedNode(), map.rootNode());
    QMouseEvent forward(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::ForwardButton,
                        Qt::ForwardButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->mapView(), &forward);
    QCoreApplication::processEvents();
    EXPECT_EQ(map.focusedNode(), sub);

    window->model().showDriveGallery();
    QCoreApplication::processEvents();
    QMouseEvent again(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::BackButton,
                      Qt::BackButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->driveGallery(), &again);
    QCoreApplication::processEvents();
    EXPECT_EQ(map.focusedNode(), nullptr) << "the gallery shows no map, and the button is not taken";
}

TEST_F(ContentViewTest, AStoredPreviewWidthThatIsNotANumberGivesTheDefault) {
    settings->settings()->setValue(QStringLiteral("previewPaneWidth"),
                                   std::numeric_limits<double>::quiet_NaN());
    openWindow();
    LowerPane* pane = window->lowerPane();
    EXPECT_EQ(pane->previewWidth(), 200);
    pane->previewDragChanged(-50);
    pane->previewDragChanged(-80);
    pane->previewDragEnded();
    EXPECT_EQ(pane->previewWidth(), 280) << "measured from where the drag started";
    EXPECT_EQ(settings->settings()->value(QStringLiteral("previewPaneWidth")).toDouble(), 280);
}

TEST_F(ContentViewTest, ALargeTrashShowsTheBannerWhoseLinkNamesTheCleanup) {
    TestTree big("/big", {{.path = "x", .size = int64_t(2) << 30}});
    openWindow();
    map.setRoot(big.root(), std::nullopt, false);
    EXPECT_FALSE(window->banner()->isVisible());
    window->model().operations().requestTrash(big["x"]);
    window->model().operations().confirmTrash();
    ASSERT_TRUE(window->banner()->isVisible());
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
    list.add(sub);
    list.add(sub->children()[0]);
    QCoreApplication::processEvents();
    EXPECT_EQ(status->text(), QStringLiteral("2 items selected"));
    EXPECT_EQ(bar->totals().trashableAllocatedSize, sub->allocatedSize());
    EXPECT_TRUE(trash->isEnabled());
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(list.items().empty());
    QCoreApplication::processEvents();
    EXPECT_FALSE(clear->isEnabled());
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
    ScanSource volume{.id = QUuid::createUuid(),
                      .url = "/mnt/disk",
                      .displayName = QStringLiteral("<i>Disk</i>"),
                      .kind = ScanSourceKind::externalVolume,
                      .volumeAvailableCapacity = 120'000'000'000,
                      .volumeTotalCapacity = 500'000'000'000};
    EXPECT_EQ(ScanProgressView::capacityText(volume), QStringLiteral("120 GB free of 500 GB"));
    EXPECT_EQ(ScanProgressView::scanningText(volume), QStringLiteral("Scanning <i>Disk</i>\u2026"));
    ScanSource unknown = volume;
    unknown.volumeTotalCapacity.reset();
    EXPECT_TRUE(ScanProgressView::capacityText(unknown).isEmpty());
    ScanSource folder = volume;
    folder.kind = ScanSourceKind::favoriteFolder;
    EXPECT_TRUE(ScanProgressView::capacityText(folder).isEmpty()) << "a folder has no capacity of its own";

    // The quotes follow each other in the deck's order and start over.
    int cancelled = 0;
    ScanProgressView view(volume, [&] { ++cancelled; }, {{"One", "A"}, {"Two", "B"}});
    ASSERT_TRUE(view.quoteView());
    EXPECT_EQ(view.quoteView()->deck().current()->text, QStringLiteral("One"));
    view.quoteView()->advance();
    EXPECT_EQ(view.quoteView()->deck().current()->text, QStringLiteral("Two"));
    view.quoteView()->advance();
    EXPECT_EQ(view.quoteView()->deck().current()->text, QStringLiteral("One"));
    for (QLabel* label : view.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    EXPECT_EQ(cancelled, 1);
}

} // namespace
} // namespace qv

#include "ItemFixtures.h"
#include "PreviewTestAccess.h"
#include "support/EventLoopWait.h"
#include "support/TempDir.h"

#include "items/PreviewLoader.h"
#include "items/RowPresentation.h"
#include "platform/qt/FileRevealer.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

using Kind = PreviewContent::Kind;

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class PreviewLoaderTest : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(PreviewLoaderTest, PicturesTextsAndEverythingElse) {
    QImage wide(3200, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(QString::fromStdString(dir / "wide.png")));
    writeFile(dir / "notes.txt", "caf\xC3\xA9 <b>not bold</b>\nline two\n");
    writeFile(dir / "binary.dat", std::string("abc\0def", 7));
    writeFile(dir / "latin1.txt", "caf\xE9");
    writeFile(dir / "empty.txt", "");
    ASSERT_EQ(::symlink((dir / "notes.txt").c_str(), (dir / "link.txt").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);

    const PreviewContent image = loadPreviewContent(dir / "wide.png");
    ASSERT_EQ(image.kind, Kind::image);
    EXPECT_EQ(image.image.size(), QSize(1600, 50)) << "scaled down while decoded";
    const PreviewContent text = loadPreviewContent(dir / "notes.txt");
    ASSERT_EQ(text.kind, Kind::text);
    EXPECT_EQ(text.text, QString::fromUtf8("caf\xC3\xA9 <b>not bold</b>\nline two\n"));
    EXPECT_FALSE(text.isTruncated);
    for (const char* name : {"binary.dat", "latin1.txt", "empty.txt", "link.txt", "folder", "missing"})
        EXPECT_EQ(loadPreviewContent(dir / name).kind, Kind::none) << name;
}

TEST_F(PreviewLoaderTest, ALongTextIsCutWithoutBreakingACharacter) {
    // 3-byte characters: 256 KiB is not a multiple of 3, so the cut falls inside one.
    std::string euro;
    for (int i = 0; i < 100000; ++i)
        euro += "\xE2\x82\xAC";
    writeFile(dir / "long.txt", euro);
    const PreviewContent text = loadPreviewContent(dir / "long.txt");
    ASSERT_EQ(text.kind, Kind::text);
    EXPECT_TRUE(text.isTruncated);
    EXPECT_EQ(text.text.size(), 256 * 1024 / 3);
    EXPECT_FALSE(text.text.contains(QChar(QChar::ReplacementCharacter)));
}

// Opening a FIFO for reading waits for a writer; a device may be a terminal or a tape. The
// loader must refuse both without opening them.
TEST_F(PreviewLoaderTest, RefusesFifosAndDevicesWithoutBlocking) {
    const std::string fifo = dir / "pipe.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(loadPreviewContent(fifo).kind, Kind::none);
    EXPECT_EQ(loadPreviewContent("/dev/null").kind, Kind::none);
    EXPECT_EQ(loadPreviewContent("/dev/zero").kind, Kind::none);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A stop ends a load at its next read of the file: a queued load of a stale selection reads
// nothing, and a decoder under way fails at its next read instead of finishing the picture.
TEST_F(PreviewLoaderTest, AStopEndsALoadAtItsNextRead) {
    QImage big(2000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    const std::string picture = dir / "big.bmp";
    ASSERT_TRUE(big.save(QString::fromStdString(picture), "BMP"));
    writeFile(dir / "long.txt", std::string(200 * 1024, 'a'));
    for (const std::string& path : {picture, dir / "long.txt"}) {
        std::stop_source stop;
        EXPECT_NE(loadPreviewContent(path).kind, Kind::none) << path;
        stop.request_stop();
        EXPECT_EQ(loadPreviewContent(path, {}, stop.get_token()).kind, Kind::none) << path;
    }
}

TEST(PreviewLoaderTextTest, TextDetection) {
    EXPECT_TRUE(looksLikeText("plain ascii\n"));
    EXPECT_TRUE(looksLikeText("cut \xE2\x82", true));
    EXPECT_FALSE(looksLikeText("cut \xE2\x82", false));
    EXPECT_FALSE(looksLikeText(QByteArray("nul\0byte", 8)));
    EXPECT_FALSE(looksLikeText("bad \xFF byte"));
}

TEST(FilePreviewViewTest, AResultForAnEarlierNodeIsDropped) {
    FileNodePtr folder = test::makeFolder({{.name = "first.txt"}, {.name = "second.txt"}});
    const auto files = test::childrenOf(folder);
    FilePreviewView view;
    FilePreviewInspector inspector(view);
    std::vector<std::function<void()>> jobs;
    inspector.queueJobs(jobs);
    inspector.setLoader([](const std::string& path) {
        PreviewContent content;
        content.kind = Kind::text;
        content.text = QString::fromStdString(path);
        return content;
    });
    view.setNode(files[0]);
    view.setNode(files[1]);
    ASSERT_EQ(jobs.size(), 2u);
    jobs[1]();
    jobs[0](); // the first load finishes last
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.shownKind(), Kind::text);
    auto* text = view.findChild<QPlainTextEdit*>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), "/fixture/folder/second.txt");

    // Nothing selected: no load at all, and a late result changes nothing.
    view.setNode(files[0]);
    view.setNode(nullptr);
    jobs.back()();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.shownKind(), Kind::none);
    EXPECT_EQ(jobs.size(), 3u);
}

TEST(FilePreviewViewTest, LoadsARealFileOffTheGuiThread) {
    test::TempDir dir;
    writeFile(dir / "hello.txt", "hello");
    FileNodePtr folder = test::makeFolder({{.name = "hello.txt", .allocatedSize = 4096}}, {}, dir.path());
    FilePreviewView view;
    view.setNode(test::childrenOf(folder)[0]);
    EXPECT_TRUE(test::waitFor([&] { return view.shownKind() == Kind::text; }));
}

// A load that never ends (a file on a hung mount) runs on the previews' own threads: Qt's
// global pool, which the program waits for as it ends, stays free. A newer node asks the
// stale load to stop.
TEST(FilePreviewViewTest, LoadsRunOffTheGlobalPoolAndAStaleLoadIsAskedToStop) {
    FileNodePtr folder = test::makeFolder({{.name = "hung.jpg"}, {.name = "next.jpg"}});
    const auto files = test::childrenOf(folder);
    FilePreviewView view;
    FilePreviewInspector inspector(view);
    // Shared with the loads: a released load still wakes up and leaves its wait after the
    // test has returned, so what it touches must outlive the test's own frame.
    struct Loads {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::stop_token> started;
        bool release = false;
    };
    auto loads = std::make_shared<Loads>();
    inspector.setStoppableLoader([loads](const std::string&, std::stop_token stop) {
        std::unique_lock lock(loads->mutex);
        loads->started.push_back(stop);
        loads->changed.notify_all();
        loads->changed.wait(lock, [&] { return loads->release; });
        return PreviewContent{};
    });
    const auto releaseAll = [&] {
        std::lock_guard lock(loads->mutex);
        loads->release = true;
        loads->changed.notify_all();
    };
    // A load that never starts fails the test without leaving the other one hanging.
    const auto waitForStarted = [&](size_t count) {
        std::unique_lock lock(loads->mutex);
        if (loads->changed.wait_for(lock, std::chrono::seconds(5),
                                    [&] { return loads->started.size() == count; }))
            return true;
        lock.unlock();
        releaseAll();
        return false;
    };
    view.setNode(files[0]);
    ASSERT_TRUE(waitForStarted(1));
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
    EXPECT_FALSE(loads->started[0].stop_requested());
    view.setNode(files[1]);
    EXPECT_TRUE(loads->started[0].stop_requested());
    ASSERT_TRUE(waitForStarted(2));
    EXPECT_FALSE(loads->started[1].stop_requested());
    releaseAll();
}

class RecordingRevealer : public FileRevealer {
public:
    void reveal(const std::string& path) override { revealed.push_back(path); }
    std::vector<std::string> revealed;
};

TEST(QuickLookPreviewPaneTest, EmptyStateFactsAndButtons) {
    FileNodePtr folder = test::makeFolder({
        {.name = "clone.bin", .allocatedSize = 0, .sharesStorage = true, .logicalSize = 12000},
        {.name = "holder.bin", .allocatedSize = 8192, .modificationDate = 1700000000, .sharesStorage = true},
        {.name = "plain.xyzzyq", .allocatedSize = 100},
        {.name = "Sub", .isDirectory = true},
    });
    const auto c = test::childrenOf(folder);
    std::vector<std::string> infoFor;
    QuickLookPreviewPane withInfo([&](const FileNodePtr& n) { infoFor.emplace_back(n->name()); });
    QuickLookPreviewPane withoutInfo;
    QuickLookPreviewPaneInspector inspector(withInfo);
    EXPECT_TRUE(inspector.showsEmptyState());
    EXPECT_EQ(QuickLookPreviewPaneInspector(withoutInfo).buttons().size(), 2u);
    ASSERT_EQ(inspector.buttons().size(), 3u);
    EXPECT_EQ(inspector.buttons()[1]->toolTip(), "Preview");
    EXPECT_EQ(inspector.buttons()[2]->toolTip(), "Properties");

    withInfo.setSelectedNode(c[0]);
    EXPECT_FALSE(inspector.showsEmptyState());
    EXPECT_EQ(inspector.size(), byteCountText(12000) + " of content");
    EXPECT_EQ(inspector.modified(), QStringLiteral("\u2014"));
    EXPECT_TRUE(inspector.showsSharedNote());
    withInfo.setSelectedNode(c[1]);
    EXPECT_EQ(inspector.size(), byteCountText(8192));
    EXPECT_EQ(inspector.modified(), mediumDateTimeText(1700000000));
    EXPECT_TRUE(inspector.showsSharedNote());
    withInfo.setSelectedNode(c[2]);
    EXPECT_EQ(inspector.kind(), "XYZZYQ File");
    EXPECT_FALSE(inspector.showsSharedNote());
    withInfo.setSelectedNode(c[3]);
    EXPECT_EQ(inspector.kind(), "Folder");

    inspector.buttons()[2]->click();
    EXPECT_EQ(infoFor, (std::vector<std::string>{"Sub"}));
    RecordingRevealer revealer;
    withInfo.setRevealer(&revealer);
    inspector.buttons()[0]->click();
    EXPECT_EQ(revealer.revealed, (std::vector<std::string>{"/fixture/folder/Sub"}));

    withInfo.setSelectedNode(nullptr);
    EXPECT_TRUE(inspector.showsEmptyState());
    EXPECT_EQ(inspector.preview()->node(), nullptr);
}

// A lower pane of a small window leaves the pane little height; its facts stay readable
// (one under the other, none drawn over another) and scroll instead.
TEST(QuickLookPreviewPaneTest, InALowPaneTheFactsScrollRatherThanOverlap) {
    FileNodePtr folder = test::makeFolder(
        {{.name = "installer.iso", .allocatedSize = 31500000, .modificationDate = 1700000000}});
    // As in the window: the host decides the pane's height, however little it needs.
    QWidget host;
    host.resize(220, 180);
    auto* pane = new QuickLookPreviewPane({}, &host);
    QuickLookPreviewPaneInspector inspector(*pane);
    pane->setSelectedNode(test::childrenOf(folder)[0]);
    pane->setGeometry(0, 0, 220, 180);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QCoreApplication::processEvents();
    const std::vector<QWidget*> values = inspector.factValues();
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        const QRect upper(values[i]->mapTo(pane, QPoint()), values[i]->size());
        const QRect lower(values[i + 1]->mapTo(pane, QPoint()), values[i + 1]->size());
        EXPECT_LE(upper.bottom(), lower.top()) << "fact " << i << " runs into the next";
        EXPECT_GE(values[i]->height(), values[i]->minimumSizeHint().height())
            << "fact " << i << " is squeezed";
    }
}

// The button used to bring up an empty shared panel; it opens a preview of the node instead.
TEST(QuickLookPreviewPaneTest, QuickLookOpensAWindowShowingTheSelectedNode) {
    FileNodePtr folder = test::makeFolder({{.name = "a.txt"}, {.name = "b.txt"}});
    const auto c = test::childrenOf(folder);
    QuickLookPreviewPane pane;
    QuickLookPreviewPaneInspector inspector(pane);
    pane.setSelectedNode(c[0]);
    inspector.buttons()[1]->click();
    ASSERT_TRUE(inspector.previewWindow());
    EXPECT_TRUE(inspector.previewWindow()->isVisible());
    EXPECT_TRUE(inspector.previewWindow()->isWindow());
    EXPECT_EQ(inspector.windowPreview()->node(), c[0]);
    EXPECT_EQ(inspector.previewWindow()->windowTitle(), "a.txt");
    pane.setSelectedNode(c[1]);
    EXPECT_EQ(inspector.windowPreview()->node(), c[1]);

    // Nothing selected: the window shows its hint and holds no node.
    pane.setSelectedNode(nullptr);
    EXPECT_EQ(inspector.windowPreview()->node(), nullptr);
    EXPECT_FALSE(inspector.windowPreview()->isVisible());
    EXPECT_EQ(inspector.previewWindow()->windowTitle(), "Preview");
    pane.setSelectedNode(c[0]);
    EXPECT_EQ(inspector.windowPreview()->node(), c[0]);
    EXPECT_EQ(inspector.previewWindow()->windowTitle(), "a.txt");

    // Closed, it lets go of its node too, and comes back over the window it came from.
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::Key_Space), Qt::CTRL | Qt::Key_W}) {
        inspector.previewWindow()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(inspector.previewWindow()));
        QTest::keyClick(inspector.previewWindow(), keys.key(), keys.keyboardModifiers());
        EXPECT_FALSE(inspector.previewWindow()->isVisible());
        EXPECT_EQ(inspector.windowPreview()->node(), nullptr);
        inspector.buttons()[1]->click();
        ASSERT_TRUE(inspector.previewWindow()->isVisible());
    }
}

TEST(QuickLookPreviewPaneTest, ThePreviewWindowOpensCentredOnItsWindow) {
    FileNodePtr folder = test::makeFolder({{.name = "a.txt"}});
    QWidget main;
    main.setGeometry(100, 80, 1100, 720);
    auto* pane = new QuickLookPreviewPane({}, &main);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QuickLookPreviewPaneInspector inspector(*pane);
    pane->setSelectedNode(test::childrenOf(folder)[0]);
    inspector.buttons()[1]->click();
    const QPoint offset = inspector.previewWindow()->frameGeometry().center() - main.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
}

// At the window's default size the pane is 200 points wide and about 230 high: the picture
// comes first and shows whole, without scrolling; a wide pane puts it beside the facts.
TEST(QuickLookPreviewPaneTest, ThePictureShowsWithoutScrollingAndBesideTheFactsWhenWide) {
    FileNodePtr folder = test::makeFolder({{.name = "a picture with a long name that wraps.png",
                                            .allocatedSize = 31500000,
                                            .modificationDate = 1700000000}});
    for (const QSize size : {QSize(200, 230), QSize(600, 300)}) {
        QWidget host;
        host.resize(size);
        auto* pane = new QuickLookPreviewPane({}, &host);
        QuickLookPreviewPaneInspector inspector(*pane);
        pane->setGeometry(QRect(QPoint(), size));
        pane->setSelectedNode(test::childrenOf(folder)[0]);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QCoreApplication::processEvents();
        FilePreviewView* preview = inspector.preview();
        const QRect shown(preview->mapTo(pane, QPoint()), preview->size());
        EXPECT_TRUE(pane->rect().contains(shown)) << size.width() << ": the picture is cut";
        EXPECT_GE(preview->height(), QuickLookPreviewPane::kMinimumPreviewHeight);
        const QRect kind(inspector.factValues()[0]->mapTo(pane, QPoint()), inspector.factValues()[0]->size());
        if (size.width() >= QuickLookPreviewPane::kSideBySideWidth)
            EXPECT_GE(kind.left(), shown.right()) << "the facts stand beside the picture";
        else
            EXPECT_GE(kind.top(), shown.bottom()) << "the facts come below the picture";
    }
}

} // namespace
} // namespace qv

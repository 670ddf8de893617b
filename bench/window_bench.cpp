// window_bench DIR
//
// The main window offscreen over a large tree (made by `gen_tree --files 1000000 DIR`):
//
// - root change: GUI-thread time from a scan result arriving to the first full paint of
//   the window (map, folder list and refreshed panels), for the first scan of DIR and for
//   a rescan that replaces its tree (the old one must be freed off the GUI thread);
// - the longest single stall of the GUI thread (one event's delivery) over those phases
//   and the switches below;
// - ten selection changes in one burst between two cached trees: how many times the
//   selected source is shown and each panel refreshed;
// - peak RSS over 20 switches between the two cached trees (after the 20th over after the
//   first);
// - a cleanup of 10,000 items over a file layer that does nothing (so only the window's
//   own bookkeeping is timed), spread over 100 folders and all in one folder: the time
//   the confirmation takes, map layouts, panel refreshes, and how long the sheet of
//   10,000 items takes to open and paint.
//
// The last line reads
//   root_change_ms=… longest_stall_ms=… selection_refreshes=… cleanup_bookkeeping_ms=…
//   sheet_open_ms=… rss_growth=…

#include "BenchSupport.h"
#include "BenchTiming.h"
#include "BenchWindow.h"
#include "app/CleanupOperations.h"
#include "app/ContentView.h"
#include "app/LowerPane.h"
#include "app/QuorvaneApp.h"
#include "filelist/FileListView.h"
#include "map/QuorvaView.h"
#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/ScanCoordinator.h"
#include "model/SidebarViewModel.h"
#include "panels/BiggestFilesViewModel.h"
#include "panels/CategoriesViewModel.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace qv;
using bench::Clock;
using bench::msSince;
using bench::waitUntil;

namespace {

// Times every top-level event delivery: the longest is the longest the window could not
// answer the user.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            // Widgets paint inside the window's update request.
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            if (event->type() == QEvent::Paint)
                recordPaint(receiver);
            return handled;
        }
        const Clock::time_point start = Clock::now();
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        if (measuring && msSince(start) > longestStallMs) {
            longestStallMs = msSince(start);
            longestStallWhat = std::string(receiver->metaObject()->className()) + " event " +
                               std::to_string(int(event->type()));
        }
        if (event->type() == QEvent::Paint)
            recordPaint(receiver);
        return handled;
    }

    // A paint counts for the widget and every widget around it (a table paints its
    // viewport), noted while the receiver is alive: widgets come and go during the run.
    void recordPaint(QObject* receiver) {
        const Clock::time_point now = Clock::now();
        for (QWidget* w = qobject_cast<QWidget*>(receiver); w; w = w->parentWidget())
            paintedAt[w] = now;
    }

    bool measuring = false;
    double longestStallMs = 0;
    std::string longestStallWhat;
    std::map<QObject*, Clock::time_point> paintedAt;

private:
    int depth_ = 0;
};

TimedApplication* timedApp() {
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

// Succeeds at once without touching anything.
class NoFileOperations : public FileOperations {
public:
    FileOperationResult moveToTrash(const std::string&, const FileOperationControl&) override {
        return FileOperationResult::success();
    }
    FileOperationResult moveItem(const std::string&, const std::string&,
                                 const FileOperationControl&) override {
        return FileOperationResult::success();
    }
    FileOperationResult copyItem(const std::string&, const std::string&,
                                 const FileOperationControl&) override {
        return FileOperationResult::success();
    }
    FileOperationResult evictItem(const std::string&) override { return FileOperationResult::success(); }
};

struct Bench {
    QuorvaneApp& app;
    ContentView& window;
    int biggestRefreshes = 0;
    int categoryRefreshes = 0;
    int rootChanges = 0;
    Clock::time_point rootChangedAt;

    std::optional<Clock::time_point> lastPaint(QWidget* widget) const {
        auto it = timedApp()->paintedAt.find(widget);
        return it == timedApp()->paintedAt.end() ? std::nullopt : std::optional(it->second);
    }

    bool paintedSince(QWidget* widget, Clock::time_point since) const {
        const std::optional<Clock::time_point> at = lastPaint(widget);
        return at && *at >= since;
    }

    // From the moment the root changed until the map and the list have painted and the
    // panels have been refreshed for it.
    double waitForFullPaint(int biggestBefore, int categoriesBefore) {
        const bool done = waitUntil([&] {
            return biggestRefreshes > biggestBefore && categoryRefreshes > categoriesBefore &&
                   paintedSince(window.mapView(), rootChangedAt) &&
                   paintedSince(window.lowerPane()->fileListView(), rootChangedAt);
        });
        if (!done)
            std::fprintf(stderr, "the window never painted the new tree\n");
        Clock::time_point last = rootChangedAt;
        for (QWidget* w : {static_cast<QWidget*>(window.mapView()),
                           static_cast<QWidget*>(window.lowerPane()->fileListView())})
            last = std::max(last, lastPaint(w).value_or(rootChangedAt));
        return std::chrono::duration<double, std::milli>(last - rootChangedAt).count();
    }
};

FileNodePtr makeFile(const std::string& name, int64_t size) {
    return FileNode::create({.name = name, .isDirectory = false, .logicalSize = size, .allocatedSize = size});
}

FileNodePtr makeFolder(const std::string& name, std::vector<FileNodePtr> children,
                       std::string_view url = {}) {
    int64_t logical = 0, allocated = 0;
    for (const auto& c : children) {
        logical += c->logicalSize();
        allocated += c->allocatedSize();
    }
    auto folder = FileNode::create({.name = name,
                                    .isDirectory = true,
                                    .logicalSize = logical,
                                    .allocatedSize = allocated,
                                    .cachedUrl = url});
    folder->adoptChildren(std::move(children));
    return folder;
}

// 10,000 files to clean up among others: in `folders` folders of the tree.
FileNodePtr cleanupTree(int folders, std::vector<FileNodePtr>& toClean) {
    const int perFolder = 10'000 / folders;
    std::vector<FileNodePtr> top;
    for (int f = 0; f < folders; ++f) {
        std::vector<FileNodePtr> files;
        for (int i = 0; i < perFolder; ++i) {
            FileNodePtr file = makeFile("junk-" + std::to_string(i) + ".log", 4096 + i);
            toClean.push_back(file);
            files.push_back(file);
        }
        for (int i = 0; i < perFolder / 2; ++i)
            files.push_back(makeFile("keep-" + std::to_string(i) + ".dat", 8192));
        top.push_back(makeFolder("folder-" + std::to_string(f), std::move(files)));
    }
    const std::string name = "cleanup-" + std::to_string(folders);
    return makeFolder(name, std::move(top), "/bench/" + name);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_bench DIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication application(argc, argv);
    const std::string dir = bench::absolutePath(argv[1]);

    QTemporaryDir temp;
    QuorvaneApp::Environment environment = bench::isolatedEnvironment(temp);
    environment.fileOperations = std::make_unique<NoFileOperations>();
    environment.window.chooseFolder = [](const FolderRequest&) { return ChosenFolder{}; };
    QuorvaneApp app(std::move(environment));
    app.show();
    ContentView& window = app.mainWindow();
    waitUntil([&] { return window.isVisible(); });
    QCoreApplication::processEvents();

    Bench bench{app, window};
    ContentViewModel& model = window.model();
    QuorvaViewModel& map = app.quorvaViewModel();
    SidebarViewModel& sidebar = app.sidebarViewModel();
    QObject::connect(&model.biggestFiles(), &BiggestFilesViewModel::entriesChanged,
                     [&] { ++bench.biggestRefreshes; });
    QObject::connect(&model.categories(), &CategoriesViewModel::summariesChanged,
                     [&] { ++bench.categoryRefreshes; });
    QObject::connect(&map, &QuorvaViewModel::rootNodeChanged, [&] {
        ++bench.rootChanges;
        bench.rootChangedAt = Clock::now();
    });

    // The large tree and one of its folders, as two favourites with a tree each.
    sidebar.addFavorite(dir);
    const QUuid large = sidebar.favorites().back().id;
    std::string smallPath;
    for (const QString& entry : QDir(QFile::decodeName(argv[1])).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (smallPath.empty())
            smallPath = dir + "/" + QFile::encodeName(entry).toStdString();
    sidebar.addFavorite(smallPath);
    const QUuid small = sidebar.favorites().back().id;

    auto scanAndPaint = [&](const QUuid& id, bool rescan) {
        const int biggestBefore = bench.biggestRefreshes;
        const int categoriesBefore = bench.categoryRefreshes;
        const int rootsBefore = bench.rootChanges;
        const Clock::time_point start = Clock::now();
        if (rescan)
            model.coordinator().rescan(id);
        else
            sidebar.setSelectedSourceID(id);
        // The scan runs on its own thread; the GUI thread idles until its result arrives.
        waitUntil([&] { return bench.rootChanges > rootsBefore; });
        const double scanMs = msSince(start);
        timedApp()->measuring = true;
        const double paintMs = bench.waitForFullPaint(biggestBefore, categoriesBefore);
        return std::pair(scanMs, paintMs);
    };

    const auto [firstScanMs, firstPaintMs] = scanAndPaint(large, false);
    std::printf("first scan of %s: %.0f ms until the result, then %.1f ms to the first full paint\n",
                dir.c_str(), firstScanMs, firstPaintMs);
    const auto [rescanMs, rescanPaintMs] = scanAndPaint(large, true);
    std::printf("rescan replacing the tree: %.0f ms until the result, then %.1f ms to the first full paint "
                "(longest stall %.1f ms)\n",
                rescanMs, rescanPaintMs, timedApp()->longestStallMs);
    scanAndPaint(small, false);
    timedApp()->measuring = true;

    // Ten quick selection changes: one show, one refresh of each panel.
    waitUntil([] { return false; }, 200);
    const int rootsBefore = bench.rootChanges;
    const int biggestBefore = bench.biggestRefreshes;
    const int categoriesBefore = bench.categoryRefreshes;
    for (int i = 0; i < 10; ++i)
        sidebar.setSelectedSourceID(i % 2 == 0 ? small : large);
    bench.waitForFullPaint(biggestBefore, categoriesBefore);
    waitUntil([] { return false; }, 300);
    const int shows = bench.rootChanges - rootsBefore;
    const int selectionRefreshes =
        std::max(bench.biggestRefreshes - biggestBefore, bench.categoryRefreshes - categoriesBefore);
    std::printf(
        "ten selection changes in one burst: %d show(s) of the selected source, %d Biggest Files and %d "
        "Categories refresh(es)\n",
        shows, bench.biggestRefreshes - biggestBefore, bench.categoryRefreshes - categoriesBefore);

    // Twenty switches between the two cached trees.
    long rssAfterFirst = 0;
    double longestSwitchMs = 0;
    for (int i = 1; i <= 20; ++i) {
        const int b = bench.biggestRefreshes;
        const int c = bench.categoryRefreshes;
        const Clock::time_point start = Clock::now();
        sidebar.setSelectedSourceID(i % 2 == 1 ? small : large);
        bench.waitForFullPaint(b, c);
        longestSwitchMs = std::max(longestSwitchMs, msSince(start));
        if (i == 1)
            rssAfterFirst = bench::peakRssKiB();
    }
    const long rssAfterLast = bench::peakRssKiB();
    const double rssGrowth = rssAfterFirst ? double(rssAfterLast) / double(rssAfterFirst) : 0;
    std::printf("20 switches between the cached trees: peak RSS %ld KiB after the first, %ld KiB after the "
                "20th (x%.3f); slowest switch %.1f ms\n",
                rssAfterFirst, rssAfterLast, rssGrowth, longestSwitchMs);
    const double longestStall = timedApp()->longestStallMs;
    std::printf("longest stall: %.1f ms delivering a %s\n", longestStall,
                timedApp()->longestStallWhat.c_str());
    timedApp()->measuring = false;

    // Cleanup of 10,000 items, bookkeeping only.
    double worstBookkeeping = 0, worstSheet = 0;
    int worstLayouts = 0, worstPanelRefreshes = 0;
    for (int folders : {100, 1}) {
        std::vector<FileNodePtr> toClean;
        FileNodePtr root = cleanupTree(folders, toClean);
        const int b0 = bench.biggestRefreshes;
        const int c0 = bench.categoryRefreshes;
        map.setRoot(root, std::nullopt, false);
        bench.waitForFullPaint(b0, c0);
        app.cleanupListStore().removeAll();
        app.cleanupListStore().add(toClean);
        waitUntil([] { return false; }, 100);

        CleanupOperations& operations = model.operations();
        const Clock::time_point sheetStart = Clock::now();
        operations.requestTrashOfCleanupList();
        QCoreApplication::processEvents();
        QDialog* sheet = window.sheet();
        waitUntil([&] { return sheet && bench.paintedSince(sheet, sheetStart); });
        const double sheetMs = msSince(sheetStart);

        const int layoutsBefore = window.mapView()->layoutCount();
        const int b1 = bench.biggestRefreshes;
        const int c1 = bench.categoryRefreshes;
        const Clock::time_point start = Clock::now();
        operations.confirmTrash();
        // The file work runs on a worker; the bookkeeping is done once the batch has ended.
        waitUntil([&] { return !operations.isBatchRunning(); });
        const double bookkeepingMs = msSince(start);
        const Clock::time_point afterConfirm = Clock::now();
        waitUntil([&] { return bench.paintedSince(window.mapView(), afterConfirm); });
        waitUntil([] { return false; }, 100);
        const int layouts = window.mapView()->layoutCount() - layoutsBefore;
        const int refreshes = std::max(bench.biggestRefreshes - b1, bench.categoryRefreshes - c1);
        std::printf(
            "cleanup of %zu items in %d folder(s): bookkeeping %.1f ms, %d map layout(s), %d refresh(es) "
            "per panel, sheet opened in %.1f ms; %zu left in the tree, %zu on the list\n",
            toClean.size(), folders, bookkeepingMs, layouts, refreshes, sheetMs,
            size_t(std::count_if(toClean.begin(), toClean.end(),
                                 [&](const FileNodePtr& n) { return isInTree(*n, *root); })),
            app.cleanupListStore().items().size());
        worstBookkeeping = std::max(worstBookkeeping, bookkeepingMs);
        worstSheet = std::max(worstSheet, sheetMs);
        worstLayouts = std::max(worstLayouts, layouts);
        worstPanelRefreshes = std::max(worstPanelRefreshes, refreshes);
    }
    std::printf("cleanup: worst %d map layout(s), %d refresh(es) per panel\n", worstLayouts,
                worstPanelRefreshes);

    std::printf(
        "root_change_ms=%.1f longest_stall_ms=%.1f selection_refreshes=%d cleanup_bookkeeping_ms=%.1f "
        "sheet_open_ms=%.1f rss_growth=%.3f\n",
        std::max(firstPaintMs, rescanPaintMs), longestStall, selectionRefreshes, worstBookkeeping, worstSheet,
        rssGrowth);
    return 0;
}

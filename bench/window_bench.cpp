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
// - resident memory over 20 switches between the two cached trees: VmRSS after the 20th
//   over VmRSS after the first, both read once the window is idle (the high-water mark
//   would hide any growth below the peak of the rescan, when two trees were alive);
// - two cleanups of 10,000 files of the scanned tree over a file layer that does nothing
//   (so only the window's own bookkeeping is timed): 100 files from each of 100 folders,
//   then 10,000 from the folder with the most files, shown in the folder list. The sheet's
//   opening and the confirmation each run as one event of the window; reported are their
//   times, map layouts, panel refreshes, and how long until the panels are up to date.
//
// Every phase prints its longest stall and what was being delivered; longest_stall_ms is
// the longest of all phases. The last line reads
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
        // Read before the event is handled, which may delete the receiver or the event; the
        // class name is static data. The text is made only for a new longest stall, so its
        // cost stays out of the timed span.
        const char* const className = receiver->metaObject()->className();
        const QEvent::Type type = event->type();
        const Clock::time_point start = Clock::now();
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        const double ms = msSince(start);
        if (!phase.empty()) {
            Stall& stall = stalls[phase];
            if (ms > stall.ms) {
                stall.ms = ms;
                stall.what = className;
                stall.what.append(" event ").append(std::to_string(int(type)));
            }
        }
        if (type == QEvent::Paint)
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

    struct Stall {
        double ms = 0;
        std::string what;
    };
    // Events are timed while a phase is named; each phase keeps its longest.
    std::string phase;
    std::map<std::string, Stall> stalls;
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
    // When each panel last published the result of a refresh.
    Clock::time_point biggestRefreshedAt;
    Clock::time_point categoriesRefreshedAt;

    bool panelsRefreshedSince(int biggestBefore, int categoriesBefore) const {
        return biggestRefreshes > biggestBefore && categoryRefreshes > categoriesBefore;
    }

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
            return panelsRefreshedSince(biggestBefore, categoriesBefore) &&
                   paintedSince(window.mapView(), rootChangedAt) &&
                   paintedSince(window.lowerPane()->fileListView(), rootChangedAt);
        });
        if (!done)
            std::fprintf(stderr, "the window never painted the new tree\n");
        Clock::time_point last = rootChangedAt;
        for (QWidget* w : {static_cast<QWidget*>(window.mapView()),
                           static_cast<QWidget*>(window.lowerPane()->fileListView())})
            last = std::max(last, lastPaint(w).value_or(rootChangedAt));
        last = std::max({last, biggestRefreshedAt, categoriesRefreshedAt});
        return std::chrono::duration<double, std::milli>(last - rootChangedAt).count();
    }
};

// The files of the scanned tree to clean up: 100 from each of the first 100 folders (in the
// order of a depth-first walk) that hold at least 100 files, or, for `folders` == 1, up to
// 10,000 from the folder holding the most files, which is returned in `holder`.
std::vector<FileNodePtr> filesToClean(const FileNodePtr& root, int folders, FileNodePtr& holder) {
    constexpr size_t kItems = 10'000;
    const size_t perFolder = kItems / size_t(folders);
    std::vector<FileNodePtr> chosen;
    size_t most = 0;
    std::vector<FileNodePtr> stack{root};
    while (!stack.empty()) {
        FileNodePtr folder = std::move(stack.back());
        stack.pop_back();
        std::vector<FileNodePtr> files;
        for (const FileNodePtr& child : folder->children()) {
            if (child->isDirectory())
                stack.push_back(child);
            else
                files.push_back(child);
        }
        if (folders == 1) {
            if (files.size() > most) {
                most = files.size();
                holder = folder;
                files.resize(std::min(files.size(), kItems));
                chosen = std::move(files);
            }
        } else if (files.size() >= perFolder && chosen.size() < kItems) {
            chosen.insert(chosen.end(), files.begin(), files.begin() + std::ptrdiff_t(perFolder));
        }
    }
    if (folders != 1)
        holder = root;
    return chosen;
}

// Runs `work` as one event delivered to `receiver`, as a click would be, so the stall it
// causes is timed like any other.
template <class Work> void deliver(QObject* receiver, Work work) {
    QMetaObject::invokeMethod(receiver, std::move(work), Qt::QueuedConnection);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_bench DIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Line by line, so a run cut short still shows its phases.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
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
    // Only a finished refresh counts, not the emptying before a walk on a worker.
    QObject::connect(&model.biggestFiles(), &BiggestFilesViewModel::entriesChanged, [&] {
        if (model.biggestFiles().isUpdating())
            return;
        ++bench.biggestRefreshes;
        bench.biggestRefreshedAt = Clock::now();
    });
    QObject::connect(&model.categories(), &CategoriesViewModel::summariesChanged, [&] {
        if (model.categories().isUpdating())
            return;
        ++bench.categoryRefreshes;
        bench.categoriesRefreshedAt = Clock::now();
    });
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

    auto scanAndPaint = [&](const QUuid& id, bool rescan, const char* phase) {
        const int biggestBefore = bench.biggestRefreshes;
        const int categoriesBefore = bench.categoryRefreshes;
        const int rootsBefore = bench.rootChanges;
        const Clock::time_point start = Clock::now();
        timedApp()->phase = phase;
        if (rescan)
            model.coordinator().rescan(id);
        else
            sidebar.setSelectedSourceID(id);
        // The scan runs on its own thread; the GUI thread idles until its result arrives.
        waitUntil([&] { return bench.rootChanges > rootsBefore; });
        const double scanMs = msSince(start);
        const double paintMs = bench.waitForFullPaint(biggestBefore, categoriesBefore);
        return std::pair(scanMs, paintMs);
    };
    auto printStall = [](const char* phase) {
        const TimedApplication::Stall& stall = timedApp()->stalls[phase];
        std::printf("  longest stall of the %s: %.1f ms delivering a %s\n", phase, stall.ms,
                    stall.what.c_str());
    };

    const auto [firstScanMs, firstPaintMs] = scanAndPaint(large, false, "first scan");
    std::printf("first scan of %s: %.0f ms until the result, then %.1f ms to the first full paint\n",
                dir.c_str(), firstScanMs, firstPaintMs);
    printStall("first scan");
    const auto [rescanMs, rescanPaintMs] = scanAndPaint(large, true, "rescan");
    std::printf("rescan replacing the tree: %.0f ms until the result, then %.1f ms to the first full paint\n",
                rescanMs, rescanPaintMs);
    printStall("rescan");
    scanAndPaint(small, false, "scan of the small tree");
    timedApp()->phase = "switches";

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

    // Twenty switches between the two cached trees. Resident memory is read once the window
    // is idle after the first and after the last, so what a switch leaves behind adds up.
    long rssAfterFirst = 0;
    double longestSwitchMs = 0;
    auto settledRss = [] {
        waitUntil([] { return false; }, 500);
        return bench::residentKiB();
    };
    for (int i = 1; i <= 20; ++i) {
        const int b = bench.biggestRefreshes;
        const int c = bench.categoryRefreshes;
        const Clock::time_point start = Clock::now();
        sidebar.setSelectedSourceID(i % 2 == 1 ? small : large);
        bench.waitForFullPaint(b, c);
        longestSwitchMs = std::max(longestSwitchMs, msSince(start));
        if (i == 1)
            rssAfterFirst = settledRss();
    }
    const long rssAfterLast = settledRss();
    const double rssGrowth = rssAfterFirst ? double(rssAfterLast) / double(rssAfterFirst) : 0;
    std::printf("20 switches between the cached trees: resident %ld KiB after the first, %ld KiB after the "
                "20th (x%.3f; peak %ld KiB); slowest switch %.1f ms\n",
                rssAfterFirst, rssAfterLast, rssGrowth, bench::peakRssKiB(), longestSwitchMs);
    printStall("switches");

    // Cleanups of 10,000 files of the scanned tree, bookkeeping only. The large tree is shown.
    timedApp()->phase.clear();
    const FileNodePtr scanned = map.rootNode();
    CleanupListStore& cleanupList = app.cleanupListStore();
    CleanupOperations& operations = model.operations();
    double worstBookkeeping = 0, worstSheet = 0, worstSettle = 0;
    int worstLayouts = 0, worstPanelRefreshes = 0;
    for (int folders : {100, 1}) {
        FileNodePtr holder;
        std::vector<FileNodePtr> toClean = filesToClean(scanned, folders, holder);
        const Clock::time_point focusedAt = Clock::now();
        if (map.focusedNode() != holder) {
            map.focus(holder);
            waitUntil([&] { return bench.paintedSince(window.lowerPane()->fileListView(), focusedAt); });
        }
        waitUntil([] { return false; }, 100);

        timedApp()->phase = "list add";
        const Clock::time_point addStart = Clock::now();
        deliver(&cleanupList, [&] {
            cleanupList.removeAll();
            cleanupList.add(toClean);
        });
        waitUntil([&] { return cleanupList.items().size() == toClean.size(); });
        const double addMs = msSince(addStart);
        waitUntil([] { return false; }, 100);

        timedApp()->phase = "cleanup";
        const Clock::time_point sheetStart = Clock::now();
        deliver(&operations, [&] { operations.requestTrashOfCleanupList(); });
        waitUntil([&] { return window.sheet() && bench.paintedSince(window.sheet(), sheetStart); });
        const double sheetMs = msSince(sheetStart);

        const int layoutsBefore = window.mapView()->layoutCount();
        const int b1 = bench.biggestRefreshes;
        const int c1 = bench.categoryRefreshes;
        // The sheet's opening is part of the cleanup's stall; the confirmation's is read alone.
        const TimedApplication::Stall stallBefore = timedApp()->stalls["cleanup"];
        timedApp()->stalls["cleanup"] = {};
        const Clock::time_point start = Clock::now();
        deliver(&operations, [&] { operations.confirmTrash(); });
        waitUntil([&] { return !window.sheet(); });
        // The file work runs on a worker; the tree follows once the batch has ended.
        waitUntil([&] { return !operations.isBatchRunning(); });
        const double bookkeepingMs = timedApp()->stalls["cleanup"].ms;
        waitUntil([&] {
            return bench.panelsRefreshedSince(b1, c1) && bench.paintedSince(window.mapView(), start) &&
                   bench.paintedSince(window.lowerPane()->fileListView(), start);
        });
        const double settleMs = msSince(start);
        waitUntil([] { return false; }, 100);
        if (stallBefore.ms > timedApp()->stalls["cleanup"].ms)
            timedApp()->stalls["cleanup"] = stallBefore;
        const int layouts = window.mapView()->layoutCount() - layoutsBefore;
        const int refreshes = std::max(bench.biggestRefreshes - b1, bench.categoryRefreshes - c1);
        std::printf(
            "cleanup of %zu files of the scanned tree in %d folder(s): listed in %.1f ms, sheet opened in "
            "%.1f "
            "ms, confirmation %.1f ms, panels and views up to date after %.1f ms; %d map layout(s), %d "
            "refresh(es) per panel; %zu left in the tree, %zu on the list\n",
            toClean.size(), folders, addMs, sheetMs, bookkeepingMs, settleMs, layouts, refreshes,
            size_t(std::count_if(toClean.begin(), toClean.end(),
                                 [&](const FileNodePtr& n) { return isInTree(*n, *scanned); })),
            cleanupList.items().size());
        worstBookkeeping = std::max(worstBookkeeping, bookkeepingMs);
        worstSheet = std::max(worstSheet, sheetMs);
        worstSettle = std::max(worstSettle, settleMs);
        worstLayouts = std::max(worstLayouts, layouts);
        worstPanelRefreshes = std::max(worstPanelRefreshes, refreshes);
    }
    timedApp()->phase.clear();
    std::printf("cleanup: worst %d map layout(s), %d refresh(es) per panel, up to date after %.1f ms\n",
                worstLayouts, worstPanelRefreshes, worstSettle);
    printStall("list add");
    printStall("cleanup");

    double longestStall = 0;
    for (const char* phase : {"first scan", "rescan", "switches", "cleanup"})
        longestStall = std::max(longestStall, timedApp()->stalls[phase].ms);
    std::printf(
        "root_change_ms=%.1f longest_stall_ms=%.1f selection_refreshes=%d cleanup_bookkeeping_ms=%.1f "
        "sheet_open_ms=%.1f rss_growth=%.3f\n",
        std::max(firstPaintMs, rescanPaintMs), longestStall, selectionRefreshes, worstBookkeeping, worstSheet,
        rssGrowth);
    return 0;
}

// Rescans one folder many times through the scan coordinator and reports whether the
// process's memory levels off or keeps growing with every rescan, and whether the memory
// of a replaced tree goes back to the system.
//
//     rescan_bench [--scans N] [--settle S] DIR
//
// DIR becomes a favourite in a sidebar model of its own (favourites file in a temporary
// folder, no volumes), and the coordinator with the real engines, the map's model and a
// cleanup list take it from there, as in the application. Before each rescan the map
// is cleared, its history emptied and the coordinator drops its cached tree; all of them
// let go of it on background threads, as the application does, and the benchmark waits
// for every such thread (and the previous scan's own) to end, so one tree is alive at a
// time. N is 50 by default. Output shows the peak resident set every tenth scan. S
// seconds (5 by default) after the first scan and after the last one, once every
// background thread has ended, it reads the resident set as it is then (VmRSS). Its last
// line is
//
//     scans=N nodes=M first_peak_rss_kib=A last_peak_rss_kib=B ratio=R
//         first_rss_kib=C last_rss_kib=D rss_ratio=Q
//
// (one line) with A the process's peak after the first scan, B after the last, R = B / A,
// C and D the resident sets S seconds after the first and the last scan, and Q = D / C.
// Then it rescans once more the way the window does, with the tree still shown while its
// successor is scanned, and adds shown_rescan_rss_kib=E shown_rescan_rss_ratio=E/C: the
// resident set S seconds after that. The exit status is 1 when any ratio is above 1.2:
// memory a rescan frees should serve the next one, and what the replaced tree held should
// not stay resident beside the new one.

#include "bench/BenchSupport.h"
#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/ScanCoordinator.h"
#include "model/SidebarViewModel.h"
#include "model/core/WorkerPool.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr double kAllowedGrowth = 1.2;

int usage() {
    std::fprintf(stderr, "usage: rescan_bench [--scans N] [--settle S] DIR\n");
    return 2;
}

// The ids of the process's threads.
std::set<long> threadIDs() {
    std::set<long> ids;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] != '.')
                ids.insert(std::strtol(e->d_name, nullptr, 10));
        }
        ::closedir(d);
    }
    return ids;
}

// The coordinator starts a thread for each scan and frees trees on detached threads;
// once every thread but those in `lasting` has ended, the trees they were handed are gone.
void waitForThreadsToEnd(const std::set<long>& lasting) {
    for (;;) {
        bool anyOther = false;
        for (long id : threadIDs())
            anyOther = anyOther || !lasting.count(id);
        if (!anyOther)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Runs the event loop until `done` holds, for at most ten minutes.
template <typename Done> bool waitFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the event loop until the coordinator has shown a tree and ended its scan.
bool waitForScan(qv::SidebarViewModel& sidebar, qv::QuorvaViewModel& map) {
    return waitFor([&] { return map.rootNode() && !sidebar.scanningSourceID(); });
}

} // namespace

int main(int argc, char** argv) {
    int scans = 50;
    double settle = 5;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--scans" && i + 1 < argc) {
            scans = std::atoi(argv[++i]);
            if (scans < 1)
                return usage();
        } else if (a == "--settle" && i + 1 < argc) {
            settle = std::atof(argv[++i]);
            if (settle < 0)
                return usage();
        } else if (a.starts_with("-") || !dir.empty()) {
            return usage();
        } else {
            dir = std::string(a);
        }
    }
    if (dir.empty())
        return usage();

    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    if (!temp.isValid()) {
        std::fprintf(stderr, "rescan_bench: no temporary folder\n");
        return 1;
    }
    QFile table(temp.filePath("mountinfo"));
    if (!table.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "rescan_bench: cannot write %s\n", qPrintable(table.fileName()));
        return 1;
    }
    table.close();

    qv::SidebarViewModel::Environment environment;
    environment.favoritesFolder = temp.filePath("favorites");
    environment.mountTable.mountInfo = QFile::encodeName(table.fileName()).toStdString();
    environment.listVolumes = [] { return std::vector<qv::MountedVolume>{}; };
    environment.readCapacity = [](const std::string&) { return std::optional<qv::VolumeCapacity>(); };
    qv::SidebarViewModel sidebar(std::move(environment));
    sidebar.addFavorite(qv::bench::absolutePath(dir));
    const QUuid source = sidebar.favorites().back().id;

    qv::QuorvaViewModel map;
    qv::CleanupListStore cleanupList;
    qv::ScanCoordinator coordinator(sidebar, map, cleanupList);
    // The scans' worker pool lives as long as the process; started now, its threads are
    // known before the first scan, beside this one and Qt's.
    qv::WorkerPool::shared();
    const std::set<long> lasting = threadIDs();

    long firstPeak = 0;
    long lastPeak = 0;
    long firstRss = 0;
    long lastRss = 0;
    uint64_t nodes = 0;
    for (int scan = 1; scan <= scans; ++scan) {
        if (scan == 1) {
            sidebar.setSelectedSourceID(source);
        } else {
            // The window lets go of the tree it shows, then the rescan drops the cached one.
            // The map keeps its history (the window could still go back) until the next
            // tree arrives; here it goes too, to a background thread like the rest.
            sidebar.resetSelection();
            coordinator.showSelectedSource();
            std::vector<qv::FileNodePtr> history = map.history();
            map.setHistory({});
            qv::releaseInBackground(std::move(history));
            coordinator.rescan(source);
            waitForThreadsToEnd(lasting);
        }
        coordinator.showSelectedSource();
        if (!waitForScan(sidebar, map)) {
            std::fprintf(stderr, "rescan_bench: scan %d did not end\n", scan);
            return 1;
        }
        lastPeak = qv::bench::peakRssKiB();
        if (scan == 1) {
            firstPeak = lastPeak;
            nodes = qv::bench::countNodes(*map.rootNode());
        }
        if (scan == 1 || scan == scans) {
            // What stays resident once the process is quiet: the tree shown and whatever
            // the trees before it left behind.
            waitForThreadsToEnd(lasting);
            std::this_thread::sleep_for(std::chrono::duration<double>(settle));
            (scan == 1 ? firstRss : lastRss) = qv::bench::residentKiB();
        }
        if (scan == 1 || scan % 10 == 0 || scan == scans) {
            std::printf("scan=%d peak_rss_kib=%ld rss_kib=%ld\n", scan, lastPeak, qv::bench::residentKiB());
            std::fflush(stdout);
        }
    }

    // One more rescan, the way the window makes it: the tree stays shown while its
    // successor is scanned, and goes once that is shown, so two trees are alive for a
    // while. What the old one held must not stay resident after it went.
    const qv::FileNode* const shown = map.rootNode().get();
    coordinator.rescan(source);
    if (!waitFor(
            [&] { return map.rootNode() && map.rootNode().get() != shown && !sidebar.scanningSourceID(); })) {
        std::fprintf(stderr, "rescan_bench: the rescan of the shown tree did not end\n");
        return 1;
    }
    const long shownPeak = qv::bench::peakRssKiB();
    waitForThreadsToEnd(lasting);
    std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    const long shownRss = qv::bench::residentKiB();
    std::printf("rescan of the shown tree: peak_rss_kib=%ld rss_kib=%ld\n", shownPeak, shownRss);

    const double ratio = double(lastPeak) / double(firstPeak);
    const double rssRatio = double(lastRss) / double(firstRss);
    const double shownRatio = double(shownRss) / double(firstRss);
    std::printf(
        "scans=%d nodes=%llu first_peak_rss_kib=%ld last_peak_rss_kib=%ld ratio=%.3f first_rss_kib=%ld "
        "last_rss_kib=%ld rss_ratio=%.3f shown_rescan_rss_kib=%ld shown_rescan_rss_ratio=%.3f\n",
        scans, (unsigned long long)nodes, firstPeak, lastPeak, ratio, firstRss, lastRss, rssRatio, shownRss,
        shownRatio);
    std::fflush(stdout);
    return ratio > kAllowedGrowth || rssRatio > kAllowedGrowth || shownRatio > kAllowedGrowth ? 1 : 0;
}

// shell_bench
//
// Measures how quickly the sources sidebar and the drive gallery follow the system:
//  1. mount → a row in the sidebar and a card in the gallery, and → their capacity
//     caption, for a real ext4 image mounted through a loop device (when run as root
//     with losetup and mkfs.ext4 at hand; otherwise through a simulated mount table);
//  2. a capacity read that never returns (injected): the volume still shows, without
//     its caption, and the longest the GUI thread went without running its event loop
//     while mounts kept changing;
//  3. the sidebar's update for 50 sources: nothing changed, one row changed, one volume
//     mounted among 50, all 50 replaced; and the same with the gallery beside it.
// Medians over the repetitions, maxima where a bound matters. Runs offscreen.

#include "BenchTiming.h"
#include "StallMeter.h"
#include "model/SidebarViewModel.h"
#include "model/VolumeWatcher.h"
#include "shell/DriveGalleryView.h"
#include "shell/SidebarItemModel.h"
#include "shell/SidebarView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qv;
using bench::Clock;
using bench::median;
using bench::msSince;
using bench::StallMeter;

namespace {

// Runs the event loop until `done` holds or `limitMs` passes; returns the time it took.
double waitUntil(const std::function<bool()>& done, double limitMs) {
    const auto start = Clock::now();
    while (!done() && msSince(start) < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return msSince(start);
}

bool rowShown(SidebarView& sidebar, const std::string& mountPoint, SidebarViewModel& model,
              bool withCaption) {
    for (const ScanSource& volume : model.volumes())
        if (volume.url == mountPoint) {
            auto* items = sidebar.findChild<QTreeView*>("sourceList")->model();
            auto* sidebarItems = static_cast<SidebarItemModel*>(items);
            const QModelIndex row = sidebarItems->indexOf(volume.id);
            if (!row.isValid())
                return false;
            return !withCaption || row.data(SidebarItemModel::statusTextRole).toString().contains("free of");
        }
    return false;
}

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

void realMounts(const QTemporaryDir& dir) {
    const std::string image = QFile::encodeName(dir.filePath("volume.img")).toStdString();
    const std::string target = QFile::encodeName(dir.filePath("QVBENCH")).toStdString();
    QDir().mkpath(QString::fromStdString(target));
    std::string loop;
    if (::geteuid() == 0 && run("truncate -s 64M " + image) && run("mkfs.ext4 -q -L QVBENCH " + image))
        loop = capture("losetup -f --show " + image);
    if (loop.empty()) {
        std::printf("real mount: skipped (needs root, losetup and mkfs.ext4)\n");
        return;
    }

    SidebarViewModel::Environment environment;
    environment.favoritesFolder = dir.filePath("favorites");
    SidebarViewModel model(environment);
    SidebarView sidebar(&model, {});
    DriveGalleryView gallery(&model, {});
    sidebar.show();
    gallery.show();
    waitUntil([&] { return model.capacityReadsPending() == 0; }, 2000);

    std::vector<double> toRow, toCaption, toGone;
    for (int i = 0; i < 7; ++i) {
        if (::mount(loop.c_str(), target.c_str(), "ext4", 0, nullptr) != 0) {
            std::printf("real mount: mount(2) failed\n");
            break;
        }
        const auto mounted = Clock::now();
        waitUntil([&] { return rowShown(sidebar, target, model, false); }, 2000);
        toRow.push_back(msSince(mounted));
        waitUntil([&] { return rowShown(sidebar, target, model, true); }, 3000);
        toCaption.push_back(msSince(mounted));
        ::umount(target.c_str());
        const auto unmounted = Clock::now();
        waitUntil([&] { return !rowShown(sidebar, target, model, false); }, 2000);
        toGone.push_back(msSince(unmounted));
        waitUntil([] { return false; }, 50);
    }
    run("losetup -d " + loop);
    if (toRow.empty())
        return;
    std::printf("real mount (ext4 on %s, %zu times): row and card after %.1f ms (max %.1f), capacity caption "
                "after %.1f ms (max %.1f); unmount gone after %.1f ms (max %.1f)\n",
                loop.c_str(), toRow.size(), median(toRow), *std::max_element(toRow.begin(), toRow.end()),
                median(toCaption), *std::max_element(toCaption.begin(), toCaption.end()), median(toGone),
                *std::max_element(toGone.begin(), toGone.end()));
}

// A capacity read that blocks until released, as statvfs does on a dead network mount.
struct StuckReads {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::optional<VolumeCapacity> read(const std::string& path) {
        if (path.find("dead") != std::string::npos) {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return release; });
            return std::nullopt;
        }
        return VolumeCapacity{.total = 64'000'000'000, .available = 16'000'000'000};
    }
    void releaseAll() {
        std::lock_guard lock(mutex);
        release = true;
        released.notify_all();
    }
};

MountedVolume volumeAt(std::string mountPoint, VolumeLocation location = VolumeLocation::external) {
    MountedVolume v;
    v.name = mountPoint.substr(mountPoint.rfind('/') + 1);
    v.mountPoint = std::move(mountPoint);
    v.location = location;
    return v;
}

SidebarViewModel::Environment simulated(const QTemporaryDir& dir, std::vector<MountedVolume>* mounted,
                                        std::shared_ptr<StuckReads> reads) {
    QDir().mkpath(dir.filePath("favorites-sim"));
    QFile favorites(dir.filePath("favorites-sim/favorites.json"));
    if (favorites.open(QIODevice::WriteOnly))
        favorites.write("[]");
    QFile table(dir.filePath("mountinfo"));
    if (table.open(QIODevice::WriteOnly))
        table.write("");
    SidebarViewModel::Environment environment;
    environment.favoritesFolder = dir.filePath("favorites-sim");
    environment.mountTable.mountInfo = QFile::encodeName(dir.filePath("mountinfo")).toStdString();
    environment.listVolumes = [mounted] { return *mounted; };
    environment.readCapacity = [reads](const std::string& path) { return reads->read(path); };
    return environment;
}

void stuckCapacity(const QTemporaryDir& dir) {
    auto reads = std::make_shared<StuckReads>();
    std::vector<MountedVolume> mounted{volumeAt("/mnt/dead-nas", VolumeLocation::network)};
    SidebarViewModel model(simulated(dir, &mounted, reads));
    SidebarView sidebar(&model, {});
    DriveGalleryView gallery(&model, {});
    sidebar.show();
    gallery.show();

    StallMeter stall;
    stall.start();
    std::vector<double> shown;
    for (int i = 0; i < 20; ++i) {
        // Mount and unmount a healthy volume beside the dead one, as the watcher reports it.
        mounted.push_back(volumeAt("/media/u/STICK" + std::to_string(i)));
        const auto start = Clock::now();
        model.volumeWatcher()->noticeMountTableChange();
        waitUntil([&] { return rowShown(sidebar, mounted.back().mountPoint, model, true); }, 2000);
        shown.push_back(msSince(start));
        mounted.pop_back();
        model.volumeWatcher()->noticeMountTableChange();
        waitUntil([] { return false; }, 40);
    }
    waitUntil([] { return false; }, 500);
    const double worst = stall.stop();
    const bool deadShown = rowShown(sidebar, "/mnt/dead-nas", model, false);
    const bool deadCaption = rowShown(sidebar, "/mnt/dead-nas", model, true);
    std::printf("stuck capacity read (simulated mounts, 20 changes over %.1f s): dead volume shown=%s "
                "caption=%s, reads still out=%d; healthy volume with caption after %.2f ms (max %.2f); "
                "longest event-loop gap %.2f ms\n",
                (20 * 40 + 500) / 1000.0, deadShown ? "yes" : "no", deadCaption ? "yes" : "no",
                model.capacityReadsPending(), median(shown), *std::max_element(shown.begin(), shown.end()),
                worst);
    reads->releaseAll();
    waitUntil([&] { return model.capacityReadsPending() == 0; }, 2000);
}

// Times the views' own handling of the model's announcements: a probe connected before
// the views starts the clock and one connected after them stops it (slots run in the
// order they were connected), so the model's work and its capacity threads are left out.
class ViewProbe {
public:
    explicit ViewProbe(SidebarViewModel& model) : model_(model) {
        for (auto signal : {&SidebarViewModel::volumesChanged, &SidebarViewModel::favoritesChanged,
                            &SidebarViewModel::thisComputerChanged})
            QObject::connect(&model_, signal, [this] { start_ = Clock::now(); });
    }
    void connectEnd() {
        for (auto signal : {&SidebarViewModel::volumesChanged, &SidebarViewModel::favoritesChanged,
                            &SidebarViewModel::thisComputerChanged})
            QObject::connect(&model_, signal, [this] { total_ += msSince(start_); });
    }
    // The views' time over what `action` makes the model announce.
    double measure(const std::function<void()>& action) {
        total_ = 0;
        action();
        return total_;
    }

private:
    SidebarViewModel& model_;
    Clock::time_point start_;
    double total_ = 0;
};

void fiftySources(const QTemporaryDir& dir, bool withGallery) {
    auto reads = std::make_shared<StuckReads>();
    std::vector<MountedVolume> mounted;
    for (int i = 0; i < 49; ++i)
        mounted.push_back(volumeAt("/media/u/DISK" + std::to_string(i),
                                   i % 3 == 0 ? VolumeLocation::internal : VolumeLocation::external));
    SidebarViewModel model(simulated(dir, &mounted, reads));
    waitUntil([&] { return model.capacityReadsPending() == 0; }, 3000);
    ViewProbe probe(model);

    auto built = Clock::now();
    SidebarView sidebar(&model, {});
    std::unique_ptr<DriveGalleryView> gallery;
    if (withGallery)
        gallery = std::make_unique<DriveGalleryView>(&model, [] {});
    const double buildMs = msSince(built);
    probe.connectEnd();
    sidebar.resize(260, 900);
    sidebar.show();
    if (gallery) {
        gallery->resize(1100, 900);
        gallery->show();
    }
    waitUntil([] { return false; }, 100);

    std::vector<double> same, oneRow, mountOne, capacity, replaceAll, paint;
    for (int i = 0; i < 31; ++i) {
        same.push_back(probe.measure([&] { Q_EMIT model.volumesChanged(); }));
        // One row's data changed, as a finished scan changes it.
        oneRow.push_back(probe.measure([&] {
            model.recordScan(model.volumes()[size_t(i) % 49].id, QDateTime::currentDateTime(), 1000 + i,
                             false);
        }));
        mounted.insert(mounted.begin() + 10, volumeAt("/media/u/NEW"));
        mountOne.push_back(probe.measure([&] { model.refreshVolumes(); }));
        // The new volume's capacity answer changes its row and card in place.
        capacity.push_back(
            probe.measure([&] { waitUntil([&] { return model.capacityReadsPending() == 0; }, 3000); }));
        mounted.erase(mounted.begin() + 10);
        model.refreshVolumes();

        for (MountedVolume& volume : mounted)
            volume.mountPoint += "x";
        replaceAll.push_back(probe.measure([&] { model.refreshVolumes(); }));

        const auto start = Clock::now();
        sidebar.repaint();
        if (gallery)
            gallery->repaint();
        paint.push_back(msSince(start));
        waitUntil([&] { return model.capacityReadsPending() == 0; }, 3000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf(
        "50 sources%s, the views' own time: first build %.2f ms; update with nothing changed %.3f ms, "
        "one row changed %.3f ms, one volume mounted among them %.3f ms (max %.3f), all 50 replaced "
        "%.3f ms (max %.3f), its capacity answer %.3f ms; full repaint %.2f ms\n",
        withGallery ? " (sidebar and gallery)" : " (sidebar alone)", buildMs, median(same), median(oneRow),
        median(mountOne), worst(mountOne), median(replaceAll), worst(replaceAll), median(capacity),
        median(paint));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    realMounts(dir);
    stuckCapacity(dir);
    fiftySources(dir, false);
    fiftySources(dir, true);
    return 0;
}

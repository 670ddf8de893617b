/*
 * Gives tests a sidebar model that sees a made-up mount list, a table of capacities and a
 * favourites file in a temporary folder. A test changes mounted or capacities, calls make(), then
 * uses mount(), unmount() and settle() to move the model on. Capacity reads share one locked table
 * with the test, which can block chosen paths and release them later.
 */
#pragma once

// A SidebarViewModel over a mount list and capacities the test controls, with no
// favourites to begin with, for the sidebar and gallery tests.

#include "model/SidebarViewModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qv::test {

// Capacity reads answered from a table; a path in `stuck` blocks until released, as
// statvfs blocks on a dead network mount.
struct Capacities {
    std::mutex mutex;
    std::condition_variable released;
    std::map<std::string, VolumeCapacity> table;
    std::set<std::string> stuck;

    // The table is searched only after the wait, so a value set while the path was held is the one
    // returned. A path without an entry gives no value.
    std::optional<VolumeCapacity> read(const std::string& path) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return !stuck.count(path); });
        auto it = table.find(path);
        return it == table.end() ? std::nullopt : std::optional<VolumeCapacity>(it->second);
    }
    void set(const std::string& path, VolumeCapacity capacity) {
        std::lock_guard lock(mutex);
        table[path] = capacity;
    }
    // Affects reads that have not yet passed the wait; one that already has still returns its
    // answer.
    void hold(const std::string& path) {
        std::lock_guard lock(mutex);
        stuck.insert(path);
    }
    void releaseAll() {
        std::lock_guard lock(mutex);
        stuck.clear();
        released.notify_all();
    }
};

inline MountedVolume mountedVolume(std::string mountPoint, VolumeLocation location) {
    MountedVolume v;
    // "/media/u/STICK" gives "STICK". The root is kept as "/", since the text after its last slash
    // would be empty. The name must be taken before mountPoint is moved from below.
    v.name = mountPoint == "/" ? "/" : mountPoint.substr(mountPoint.rfind('/') + 1);
    v.isStartupDisk = mountPoint == "/";
    v.mountPoint = std::move(mountPoint);
    v.location = location;
    return v;
}

class SourcesFixture {
public:
    SourcesFixture() {
        QDir().mkpath(dir.filePath("favorites"));
        // Holds an empty JSON array, so the model starts without favourites.
        QFile favorites(dir.filePath("favorites/favorites.json"));
        if (favorites.open(QIODevice::WriteOnly))
            favorites.write("[]");
        QFile table(dir.filePath("mountinfo"));
        if (table.open(QIODevice::WriteOnly))
            table.write("");
        mounted = {mountedVolume("/", VolumeLocation::internal)};
    }
    ~SourcesFixture() {
        // Comes before the model goes away, so that no read is left waiting on a path that nobody
        // would release.
        capacities->releaseAll();
        model.reset();
    }

    SidebarViewModel& make() {
        SidebarViewModel::Environment environment;
        environment.favoritesFolder = dir.filePath("favorites");
        environment.mountTable.mountInfo = QFile::encodeName(dir.filePath("mountinfo")).toStdString();
        environment.listVolumes = [this] { return mounted; };
        // Captures its own shared pointer, so the table stays alive for as long as a read can
        // still use it. listVolumes captures this instead and needs the fixture itself.
        environment.readCapacity = [capacities = capacities](const std::string& path) {
            return capacities->read(path);
        };
        model = std::make_unique<SidebarViewModel>(std::move(environment));
        return *model;
    }

    // Mounts or unmounts as the watcher would report it.
    void mount(std::string mountPoint, VolumeLocation location) {
        mounted.push_back(mountedVolume(std::move(mountPoint), location));
        // Needs a model, so make() must have run; before that, tests add to mounted directly.
        model->refreshVolumes();
    }
    void unmount(const std::string& mountPoint) {
        std::erase_if(mounted, [&](const MountedVolume& v) { return v.mountPoint == mountPoint; });
        model->refreshVolumes();
    }

    // Lets every capacity read but `stuck` ones come back and be applied.
    void settle(int stuck = 0) {
        // Gives up after five seconds without failing, so a read that never returns shows up in
        // the checks that follow. Pass the number of held paths as stuck, or the whole five
        // seconds are spent waiting for them.
        QDeadlineTimer deadline(5000);
        while (model->capacityReadsPending() > stuck && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::vector<MountedVolume> mounted;
    std::shared_ptr<Capacities> capacities = std::make_shared<Capacities>();
    std::unique_ptr<SidebarViewModel> model;
};

} // namespace qv::test

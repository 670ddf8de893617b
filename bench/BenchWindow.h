#pragma once

// What the benchmarks that drive the main window share: an application over an empty
// mount table and settings of its own, and a wait that keeps the event loop turning.

#include "BenchTiming.h"
#include "app/QuorvaneApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <vector>

namespace qv::bench {

// Runs the event loop until `condition` holds; false once `timeoutMs` has passed.
inline bool waitUntil(const std::function<bool()>& condition, double timeoutMs = 600'000) {
    const Clock::time_point start = Clock::now();
    while (!condition()) {
        if (msSince(start) > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

// Favourites, mount table and settings in `temp`; no volumes; links open nowhere.
inline QuorvaneApp::Environment isolatedEnvironment(const QTemporaryDir& temp) {
    QuorvaneApp::Environment environment;
    QDir().mkpath(temp.filePath(QStringLiteral("data")));
    QFile(temp.filePath(QStringLiteral("data/mountinfo"))).open(QIODevice::WriteOnly);
    environment.sidebar.favoritesFolder = temp.filePath(QStringLiteral("data"));
    environment.sidebar.mountTable.mountInfo =
        QFile::encodeName(temp.filePath(QStringLiteral("data/mountinfo"))).toStdString();
    environment.sidebar.listVolumes = [] { return std::vector<MountedVolume>{}; };
    environment.settingsPath = temp.filePath(QStringLiteral("settings.ini"));
    environment.window.openUrl = [](const QUrl&) {};
    return environment;
}

} // namespace qv::bench

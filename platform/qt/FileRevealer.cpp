/*
 * Reveals an item by passing its percent-encoded URI to the backend's showItems, with a callback
 * that opens the parent folder if the answer is false. The parent's URL is worked out before the
 * call, so the callback needs nothing from the revealer when the answer comes. The system backend
 * sends a D-Bus call and answers from the event loop, or at once when the bus is not connected.
 */
#include "platform/qt/FileRevealer.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>

#include <memory>
#include <utility>

namespace qv {

namespace {

constexpr int kShowItemsTimeoutMs = 5000;

// The result points into the caller's bytes and must not outlive them. A lone "/" is kept.
std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

void showItemsOnSessionBus(const QStringList& uris, std::function<void(bool)> done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a startup ID after the URIs; it is empty here, but the argument must be
    // there to match the method's signature.
    call << uris << QString();
    // Asynchronous, so a file manager that is slow to start never blocks the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kShowItemsTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         const bool ok = !w->isError();
                         // The watcher has no parent, so it is released here, and deferred because
                         // its own signal is still being delivered.
                         w->deleteLater();
                         done(ok);
                     });
}

} // namespace

QString fileUriForPath(std::string_view path) {
    const QByteArray raw(path.data(), qsizetype(path.size()));
    return QStringLiteral("file://") + QString::fromLatin1(raw.toPercentEncoding("/"));
}

std::string parentFolderPath(std::string_view path) {
    path = withoutTrailingSlashes(path);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0)
        return "/";
    // Trimmed again for doubled slashes: "/a//b" is cut to "/a/", then "/a".
    return std::string(withoutTrailingSlashes(path.substr(0, slash)));
}

DesktopFileRevealer::DesktopFileRevealer() : backend_(systemBackend()) {}

DesktopFileRevealer::DesktopFileRevealer(Backend backend) : backend_(std::move(backend)) {}

DesktopFileRevealer::Backend DesktopFileRevealer::systemBackend() {
    Backend backend;
    backend.showItems = showItemsOnSessionBus;
    backend.openFolder = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };
    return backend;
}

void DesktopFileRevealer::reveal(const std::string& path) {
    if (path.empty())
        return;
    const QUrl parent = QUrl::fromEncoded(fileUriForPath(parentFolderPath(path)).toLatin1());
    // The fallback is captured by value: the reply may arrive after this revealer is gone.
    auto openFolder = backend_.openFolder;
    auto fallback = [openFolder, parent](bool shown) {
        if (!shown && openFolder)
            openFolder(parent);
    };
    if (!backend_.showItems) {
        fallback(false);
        return;
    }
    backend_.showItems(QStringList{fileUriForPath(path)}, fallback);
}

} // namespace qv

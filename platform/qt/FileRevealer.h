#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <string>
#include <string_view>

namespace qv {

// Shows an item, selected, in the desktop's file manager. The map's Ctrl-click and
// the lists' reveal commands go through this interface so tests can watch them.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    // `path` is the item's absolute location as raw bytes.
    virtual void reveal(const std::string& path) = 0;
};

// The file:// URI of a raw path. Every byte outside the URI's unreserved characters
// and "/" is percent-encoded, so names that are not valid UTF-8 keep their bytes
// (QUrl::fromLocalFile(QFile::decodeName(...)) would replace them).
QString fileUriForPath(std::string_view path);

// The folder that holds `path`: everything before its last component ("/" for the
// root itself and for items directly under it). Trailing slashes are ignored.
std::string parentFolderPath(std::string_view path);

// Reveals through the freedesktop FileManager1 ShowItems call on the session bus.
// When that call fails (no bus, no file manager answering), the item's parent folder
// is opened instead. The item itself is never opened: for a file that could start a
// program or open a document.
class DesktopFileRevealer final : public FileRevealer {
public:
    struct Backend {
        // Asks the file manager to show `uris`; calls `done` with whether it agreed,
        // possibly later from the event loop.
        std::function<void(const QStringList& uris, std::function<void(bool)> done)> showItems;
        // Opens a folder's URL in whatever the desktop uses for folders.
        std::function<void(const QUrl& folder)> openFolder;
    };

    // The session bus and QDesktopServices.
    DesktopFileRevealer();
    explicit DesktopFileRevealer(Backend backend);

    void reveal(const std::string& path) override;

    static Backend systemBackend();

private:
    Backend backend_;
};

} // namespace qv

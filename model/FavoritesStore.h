#pragma once

#include "model/ScanSource.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <string>

namespace qv {

// Keeps the user's favourite folders between runs in one JSON file, "favorites.json". It only
// reads and writes that file and knows the default favourites; the sidebar model owns the
// list, decides when to load and when to save. GUI thread only.
//
// The file is a pretty-printed UTF-8 JSON array with one object per favourite, keys sorted:
// "displayName", "id" (lower-case 8-4-4-4-12 hex digits, no braces) and "path". Paths are
// raw bytes and JSON text is Unicode, so a path that is not valid UTF-8 is also written as
// "pathBytes" (its bytes in base64), which wins over "path" when reading; "path" then holds
// the path with its undecodable bytes shown as replacement characters, for a human reader.
//
// A file that is not a regular file, is larger than kMaxFileSize, is not valid UTF-8, is not
// a JSON array of such objects, or holds a path that is not absolute or contains a NUL
// character is rejected as a whole: load() gives no favourites and the file stays untouched.
// The store itself would replace it at the next save; its owner moves it aside first
// (setAside()), so a slip in the file never costs the favourites in it.
class FavoritesStore {
public:
    // The largest file read and the largest written, one limit for both, so that whatever
    // this program writes it reads back (some 100,000 favourites); anything bigger is not a
    // favourites file we wrote, and reading it is refused rather than risking memory on a
    // runaway or hostile file.
    static constexpr qint64 kMaxFileSize = 16 << 20;

    struct ReadResult {
        enum class State { absent, read, unreadable };
        // absent: nothing at the file's path; unreadable: something is there that is not a
        // favourites file this store can read (damaged, too large, not a regular file, or
        // refused by the system).
        State state = State::absent;
        QList<ScanSource> favorites;
    };

    // `folder` holds favorites.json; empty means $XDG_DATA_HOME/Quorvane (by default
    // ~/.local/share/Quorvane), or a "Quorvane" folder in the temporary folder when no data
    // folder can be found. Creates the folder with its parents; a failure is ignored.
    explicit FavoritesStore(const QString& folder = QString());

    // The favourites file's path.
    const QString& fileURL() const { return fileURL_; }

    // The favourites in file order, every one of kind favoriteFolder with no scan record and
    // no capacities; empty when the file is missing, unreadable or rejected. Never fails.
    QList<ScanSource> load() const;
    // load(), and what stood at the file's path.
    ReadResult read() const;

    // Replaces the file atomically with `sources` in list order. Failures are dropped
    // silently: the file then keeps its previous content. Nothing is written when the
    // content would exceed kMaxFileSize (it could not be read back), nor over something
    // that is not a regular file (whatever it is, it was never read).
    void save(const QList<ScanSource>& sources) const;

    // Renames what stands at the file's path to "favorites.json.unreadable-YYYYMMDD-HHMMSS"
    // (local time `now`, with "-2", "-3", … added when that name is taken; nothing is ever
    // replaced). The new path, or none when nothing could be moved.
    std::optional<QString> setAside(const QDateTime& now) const;

    // The home folder, /Applications, then the user's Desktop, Documents, Downloads, Videos,
    // Music and Pictures folders (as named by the XDG user directories), keeping those that
    // exist, each folder once (a disabled user directory points at the home folder). Fresh
    // ids on every call.
    static QList<ScanSource> defaultFavorites();

    // The user's home folder as raw bytes: $HOME, else the password database's entry; empty
    // when neither names one.
    static std::string homeFolderPath();

private:
    QString fileURL_;
};

} // namespace qv

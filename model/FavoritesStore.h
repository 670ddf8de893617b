#pragma once

#include "model/ScanSource.h"

#include <QList>
#include <QString>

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
// character is rejected as a whole: load() gives no favourites and the file stays untouched
// until the next save replaces it.
class FavoritesStore {
public:
    // Anything bigger is not a favourites file we wrote; reading it is refused rather than
    // risking memory on a runaway or hostile file.
    static constexpr qint64 kMaxFileSize = 1 << 20;

    // `folder` holds favorites.json; empty means $XDG_DATA_HOME/Quorvane (by default
    // ~/.local/share/Quorvane), or a "Quorvane" folder in the temporary folder when no data
    // folder can be found. Creates the folder with its parents; a failure is ignored.
    explicit FavoritesStore(const QString& folder = QString());

    // The favourites file's path.
    const QString& fileURL() const { return fileURL_; }

    // The favourites in file order, every one of kind favoriteFolder with no scan record and
    // no capacities; empty when the file is missing, unreadable or rejected. Never fails.
    QList<ScanSource> load() const;

    // Replaces the file atomically with `sources` in list order. Failures are dropped
    // silently: the file then keeps its previous content.
    void save(const QList<ScanSource>& sources) const;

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

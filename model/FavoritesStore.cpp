/*
 * Turns a list of folder sources into JSON and back, and keeps it in a single file whose path the
 * constructor settles once. Reading runs from a check of what stands at the path, through a
 * size-limited read, to a decoder that accepts the whole text or nothing; saving runs the other
 * way and applies the same path test and size limit, so the two directions must be changed
 * together. No list is held between calls: apart from the path there is no state, and every read
 * goes back to the disk. An owner that finds the file unreadable has to call setAside() before
 * save(), because save() replaces a regular file whatever it contains.
 */
#include "model/FavoritesStore.h"

#include "model/core/Paths.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

const QString kDisplayNameKey = QStringLiteral("displayName");
const QString kIDKey = QStringLiteral("id");
const QString kPathKey = QStringLiteral("path");
const QString kPathBytesKey = QStringLiteral("pathBytes");

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view s) {
    // Each pass starts at the lead byte of a character and moves past the whole character, so a
    // stray continuation byte turns up as a lead and is refused.
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        uint32_t cp;
        // C0 and C1 are left out because they could only begin overlong forms: C0 AF would give
        // 0x2F, a plain slash.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Written as a subtraction because i is below the size here, so it cannot wrap. It also
        // keeps s[i + k] below inside the text when the last character is cut short.
        if (s.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC starts as 0x02, becomes 0x82 and ends
            // as 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        // The lead byte alone cannot rule these out: E0 9F BF decodes to 0x7FF, which fits in two
        // bytes, and ED A0 80 to the surrogate 0xD800.
        if (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
            return false;
        // In the same way F0 8F BF BF gives 0xFFFF, which fits in three bytes, and F4 90 80 80
        // gives 0x110000, just past the end of Unicode.
        if (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))
            return false;
        i += length;
    }
    return true;
}

// Only an absolute path without NUL can name a folder; anything else would be resolved
// against the working directory or cut short by the system call.
bool isUsablePath(std::string_view path) {
    return !path.empty() && path.front() == '/' && path.find('\0') == std::string_view::npos;
}

// Only the standard 8-4-4-4-12 form, in either case; QUuid alone would also take braces.
std::optional<QUuid> parseID(const QString& text) {
    // Text that QUuid accepts in another form, such as with braces, prints back differently and so
    // fails the comparison.
    const QUuid id = QUuid::fromString(text);
    if (id.toString(QUuid::WithoutBraces).compare(text, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return id;
}

// "path" must be a string even when "pathBytes" supplies the result, and a malformed "pathBytes"
// is an error, not a reason to fall back to the readable text.
std::optional<std::string> parsePath(const QJsonObject& object) {
    const QJsonValue path = object.value(kPathKey);
    if (!path.isString())
        return std::nullopt;
    std::string result;
    if (object.contains(kPathBytesKey)) {
        const QJsonValue raw = object.value(kPathBytesKey);
        if (!raw.isString())
            return std::nullopt;
        // Without the abort option, characters outside the alphabet would be skipped and damaged
        // base64 would quietly name a different path.
        const auto decoded = QByteArray::fromBase64Encoding(raw.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        result = decoded.decoded.toStdString();
    } else {
        result = path.toString().toStdString();
    }
    // Tested after decoding, since both base64 and a JSON escape can carry a NUL.
    if (!isUsablePath(result))
        return std::nullopt;
    return result;
}

// One bad element discards the whole list. A partial result would look like a good read, and the
// next save would then drop the missing entries for good.
std::optional<QList<ScanSource>> decode(const QByteArray& bytes) {
    if (!isValidUtf8(std::string_view(bytes.constData(), size_t(bytes.size()))))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<ScanSource> sources;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        const QJsonValue id = object.value(kIDKey);
        const QJsonValue displayName = object.value(kDisplayNameKey);
        if (!id.isString() || !displayName.isString())
            return std::nullopt;
        const std::optional<QUuid> parsedID = parseID(id.toString());
        std::optional<std::string> path = parsePath(object);
        if (!parsedID || !path)
            return std::nullopt;
        sources.push_back(ScanSource{.id = *parsedID,
                                     .url = std::move(*path),
                                     .displayName = displayName.toString(),
                                     .kind = ScanSourceKind::favoriteFolder});
    }
    return sources;
}

QJsonObject encode(const ScanSource& source) {
    QJsonObject object;
    object.insert(kDisplayNameKey, source.displayName);
    object.insert(kIDKey, source.id.toString(QUuid::WithoutBraces));
    const QByteArray path = QByteArray::fromStdString(source.url);
    // Shown with replacement characters when it is not UTF-8; the bytes travel beside it.
    object.insert(kPathKey, QString::fromUtf8(path));
    // Tests the original bytes, not the converted text, because after conversion the replacement
    // characters are themselves valid.
    if (!isValidUtf8(source.url))
        object.insert(kPathBytesKey, QString::fromLatin1(path.toBase64()));
    return object;
}

} // namespace

// $HOME is returned as it stands, even when relative, so a caller that needs an absolute path has
// to check.
std::string FavoritesStore::homeFolderPath() {
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return home.toStdString();
    std::vector<char> buffer(16 * 1024);
    struct passwd entry;
    struct passwd* found = nullptr;
    // A zero return with a null `found` means that the user has no entry. pw_dir points into
    // `buffer`, so it is copied into the returned string before the buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

FavoritesStore::FavoritesStore(const QString& folder) {
    QString location = folder;
    if (location.isEmpty()) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        location = QDir(data.isEmpty() ? QDir::tempPath() : data).filePath(QStringLiteral("Quorvane"));
    }
    QDir().mkpath(location);
    fileURL_ = QDir(location).filePath(QStringLiteral("favorites.json"));
}

QList<ScanSource> FavoritesStore::load() const {
    return read().favorites;
}

FavoritesStore::ReadResult FavoritesStore::read() const {
    using State = ReadResult::State;
    const std::string path = QFile::encodeName(fileURL_).toStdString();
    // Asked before reading, because an empty result from the read alone would not separate a
    // missing file from a refused one.
    if (fileKindAt(path) == FileKind::absent)
        return {State::absent, {}};
    const std::optional<std::string> bytes = readRegularFile(path, size_t(kMaxFileSize));
    if (!bytes)
        return {State::unreadable, {}};
    std::optional<QList<ScanSource>> favorites = decode(QByteArray::fromStdString(*bytes));
    if (!favorites)
        return {State::unreadable, {}};
    return {State::read, std::move(*favorites)};
}

std::optional<QString> FavoritesStore::setAside(const QDateTime& now) const {
    const QString base =
        fileURL_ + QStringLiteral(".unreadable-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QByteArray from = QFile::encodeName(fileURL_);
    // The first try uses the bare name, the second adds "-2", and after "-100" the search gives
    // up.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString target = attempt == 1 ? base : base + QStringLiteral("-%1").arg(attempt);
        const QByteArray to = QFile::encodeName(target);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno == EEXIST)
            continue;
        // These two codes mean that the flag is not supported. With any other error a different
        // name would not help, so the search ends.
        if (errno != EINVAL && errno != ENOSYS)
            return std::nullopt;
        // A file system without the no-replace rename: look first, then rename.
        struct stat st;
        // lstat, so that a dangling link also counts as a taken name.
        if (::lstat(to.constData(), &st) == 0)
            continue;
        if (::rename(from.constData(), to.constData()) == 0)
            return target;
        return std::nullopt;
    }
    return std::nullopt;
}

void FavoritesStore::save(const QList<ScanSource>& sources) const {
    QJsonArray array;
    for (const ScanSource& source : sources)
        // A path load() would refuse names no folder; writing it would cost every other
        // favourite at the next start.
        if (isUsablePath(source.url))
            array.append(encode(source));
    const QByteArray json = QJsonDocument(array).toJson(QJsonDocument::Indented);
    // What load() would refuse is not written: the file keeps favourites it can read back.
    if (json.size() > kMaxFileSize)
        return;
    // An absent file passes, which is how the first save creates it.
    if (fileKindAt(QFile::encodeName(fileURL_).toStdString()) == FileKind::other)
        return;
    // The data goes to a temporary file that takes the real name only in commit(), so leaving
    // early keeps the old content.
    QSaveFile file(fileURL_);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(json) != json.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

// The order of the candidates matters: when two of them are the same folder, the earlier one
// stays.
QList<ScanSource> FavoritesStore::defaultFavorites() {
    std::vector<std::string> candidates;
    candidates.push_back(homeFolderPath());
    candidates.push_back("/Applications");
    for (QStandardPaths::StandardLocation location :
         {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
          QStandardPaths::DownloadLocation, QStandardPaths::MoviesLocation, QStandardPaths::MusicLocation,
          QStandardPaths::PicturesLocation})
        candidates.push_back(QFile::encodeName(QStandardPaths::writableLocation(location)).toStdString());

    QList<ScanSource> favorites;
    // Compared as files, not as texts, so "$HOME/", a link to a folder and the folder itself
    // give one favourite.
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const std::string& candidate : candidates) {
        if (candidate.empty() || candidate.front() != '/')
            continue;
        const std::string path = scanRootPath(candidate);
        struct stat st;
        // stat follows links, so a link yields its target's device and inode. If the Desktop
        // location is the home folder, its pair is already in `seen`, the insertion fails and it
        // is skipped.
        if (::stat(path.c_str(), &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second)
            continue;
        QString name = displayNameForPath(path);
        favorites.push_back(ScanSource{.id = QUuid::createUuid(),
                                       .url = std::move(path),
                                       .displayName = std::move(name),
                                       .kind = ScanSourceKind::favoriteFolder});
    }
    return favorites;
}

} // namespace qv

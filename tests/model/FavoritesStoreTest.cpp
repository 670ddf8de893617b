/*
 * Checks how the list of favourite folders is kept in a JSON file, from creating its folder
 * through saving and loading to the defaults offered to a new user. Each test works in its own
 * temporary directory and often writes the file by hand to see what the reader makes of it.
 * Reading is all or nothing, so one bad entry gives an empty list and leaves the file alone;
 * saving drops unusable paths and declines a result too large to be read back. Tests that depend
 * on the user's folders redirect the environment variables first, before the code under test
 * consults them.
 */
#include "model/FavoritesStore.h"
#include "support/FifoWatchdog.h"
#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

// The path is a std::string, so a test can hand in bytes that are not valid UTF-8, or even a NUL,
// which a favourite must be able to carry as far as the store.
ScanSource favorite(const char* id, std::string path, const QString& name) {
    return ScanSource{.id = QUuid::fromString(QLatin1String(id)),
                      .url = std::move(path),
                      .displayName = name,
                      .kind = ScanSourceKind::favoriteFolder};
}

class FavoritesStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Names the folder without creating it: neither data nor the level below exists yet, and
        // making them is the store's job.
        folder = dir.filePath("data/Quorvane");
    }

    // Gives an empty array when the file cannot be opened, so a missing file and an empty one look
    // alike here; tests that care check for existence separately.
    QByteArray fileContents(const FavoritesStore& store) const {
        QFile file(store.fileURL());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Puts bytes in the file behind the store's back. The folder must exist already, which it does
    // once a store has been constructed. The ASSERT macros require the function to return void.
    void writeFile(const FavoritesStore& store, const QByteArray& bytes) const {
        QFile file(store.fileURL());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Removes the directory and all that is in it when the fixture is destroyed.
    QTemporaryDir dir;
    QString folder;
};

TEST_F(FavoritesStoreTest, CreationMakesTheFolderAndWritesNothing) {
    FavoritesStore store(folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(store.fileURL(), QDir(folder).filePath("favorites.json"));
    EXPECT_FALSE(QFile::exists(store.fileURL()));
    EXPECT_TRUE(store.load().isEmpty()) << "no file gives no favourites";

    // Set before the store without arguments is made, since that one finds its folder through this
    // variable: xdg gives xdg/Quorvane/favorites.json. The test thereby stays out of the real data
    // folder.
    const test::ScopedVariable dataHome("XDG_DATA_HOME",
                                        QFile::encodeName(dir.filePath("xdg")).toStdString());
    FavoritesStore user;
    EXPECT_EQ(user.fileURL(), dir.filePath("xdg/Quorvane/favorites.json"));
    EXPECT_TRUE(QFileInfo(dir.filePath("xdg/Quorvane")).isDir());
}

TEST_F(FavoritesStoreTest, SavedFavoritesReadBackWithTheirIdsPathsNamesAndOrder) {
    FavoritesStore store(folder);
    // Its scan fields are filled in below so that loading can show they are not stored: a
    // favourite comes back with its id, path and name, and no scan results.
    ScanSource scanned =
        favorite("7c9e6679-7425-40de-944b-e07fc1f90ae7", "/srv/gone", QStringLiteral("Gone"));
    scanned.lastScanDate = QDateTime::currentDateTime();
    scanned.lastScanAllocatedSize = 42;
    scanned.volumeTotalCapacity = 7;
    scanned.lastScanWasRestricted = true;
    // Besides the scanned entry, the list has a name with accented letters and a path whose last
    // bytes are not valid UTF-8, which plain JSON text could not carry.
    const QList<ScanSource> saved = {
        favorite("0f8fad5b-d9cb-469f-a165-70867728950e", "/home/me/Bilder",
                 QString::fromUtf8("Fotos \xc3\xa9t\xc3\xa9")),
        scanned,
        favorite("16fd2706-8baf-433b-82eb-8c7fada847da", "/srv/caf\xe9\xff", QStringLiteral("raw")),
    };
    store.save(saved);

    // A second store object does the loading, so the result must come from the file and not from
    // anything the first one remembers.
    const QList<ScanSource> loaded = FavoritesStore(folder).load();
    ASSERT_EQ(loaded.size(), saved.size());
    for (qsizetype i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded[i].id, saved[i].id);
        EXPECT_EQ(loaded[i].url, saved[i].url) << "raw path bytes survive";
        EXPECT_EQ(loaded[i].displayName, saved[i].displayName);
        EXPECT_EQ(loaded[i].kind, ScanSourceKind::favoriteFolder);
        EXPECT_EQ(loaded[i].lastScanDate, std::nullopt);
        EXPECT_EQ(loaded[i].lastScanAllocatedSize, std::nullopt);
        EXPECT_EQ(loaded[i].volumeTotalCapacity, std::nullopt);
        EXPECT_FALSE(loaded[i].lastScanWasRestricted);
    }
}

// Fixes the exact text of the file: keys are sorted within an entry, but entries keep the order of
// the list. Ids are written in lower case even when given in upper case.
TEST_F(FavoritesStoreTest, TheFileIsPrettyPrintedJsonWithSortedKeys) {
    FavoritesStore store(folder);
    // The second path is valid UTF-8 and is written as it is, with its quotes escaped. The third
    // is not, so path shows a replacement character and pathBytes adds the exact bytes in base64;
    // entries that do not need pathBytes go without it.
    store.save({
        favorite("0F8FAD5B-D9CB-469F-A165-70867728950E", "/home/me", QStringLiteral("me")),
        favorite("7c9e6679-7425-40de-944b-e07fc1f90ae7", "/srv/\"q\"/caf\xc3\xa9", QStringLiteral("Work")),
        favorite("16fd2706-8baf-433b-82eb-8c7fada847da", "/srv/caf\xe9", QStringLiteral("caf")),
    });
    // clang-format off
    EXPECT_EQ(fileContents(store).toStdString(), R"([
    {
        "displayName": "me",
        "id": "0f8fad5b-d9cb-469f-a165-70867728950e",
        "path": "/home/me"
    },
    {
        "displayName": "Work",
        "id": "7c9e6679-7425-40de-944b-e07fc1f90ae7",
        "path": "/srv/\"q\"/caf)" "\xc3\xa9" R"("
    },
    {
        "displayName": "caf",
        "id": "16fd2706-8baf-433b-82eb-8c7fada847da",
        "path": "/srv/caf)" "\xef\xbf\xbd" R"(",
        "pathBytes": "L3Nydi9jYWbp"
    }
]
)");
    // clang-format on
}

TEST_F(FavoritesStoreTest, APathThatNamesNoFolderIsLeftOutRatherThanSpoilingTheFile) {
    FavoritesStore store(folder);
    // The length 8 is given because a constructor without it would stop at the NUL after six
    // characters and yield a perfectly good path. If either bad entry were written, the reader
    // would reject the whole file and /srv/kept with it.
    store.save({
        favorite("0f8fad5b-d9cb-469f-a165-70867728950e", "relative/path", QStringLiteral("a")),
        favorite("7c9e6679-7425-40de-944b-e07fc1f90ae7", std::string("/srv/a\0b", 8), QStringLiteral("b")),
        favorite("16fd2706-8baf-433b-82eb-8c7fada847da", "/srv/kept", QStringLiteral("c")),
    });
    const QList<ScanSource> loaded = store.load();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].url, "/srv/kept");
}

TEST_F(FavoritesStoreTest, ARejectedFileGivesNoFavoritesAndStaysUntouchedUntilTheNextSave) {
    // A sound entry that several cases put next to a bad one, to show that the good part is not
    // rescued.
    const QByteArray valid =
        R"({"displayName": "a", "id": "0f8fad5b-d9cb-469f-a165-70867728950e", "path": "/a"})";
    // Inserts its arguments as raw JSON, so the caller supplies the quotes. That lets a case put a
    // number or null where a string belongs.
    auto entry = [](const char* id, const char* path, const char* name) {
        return QByteArray(R"({"id": )") + id + R"(, "path": )" + path + R"(, "displayName": )" + name + "}";
    };
    // Everything but pathBytes is sound here, so a rejection can only come from that key.
    auto withPathBytes = [](const char* base64) {
        return QByteArray(
                   R"({"displayName": "a", "id": "0f8fad5b-d9cb-469f-a165-70867728950e", "path": "/a", )") +
               R"("pathBytes": ")" + base64 + R"("})";
    };
    // Padded with spaces between the entry and the closing bracket: still well-formed JSON, and
    // too long by just the entry and the brackets, so nothing but its size can be the reason for
    // refusing it.
    const QByteArray oversized = "[" + valid + QByteArray(FavoritesStore::kMaxFileSize, ' ') + "]";
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"an empty array", "[]"},
        {"an empty file", ""},
        {"not JSON", "favourites: /a"},
        {"cut short", "[" + valid},
        {"an object, not an array", valid},
        {"an element that is no object", "[" + valid + ", 1]"},
        {"the second object without displayName",
         "[" + valid + R"(, {"id": "7c9e6679-7425-40de-944b-e07fc1f90ae7", "path": "/b"}])"},
        {"an id that is a number", "[" + entry("1", R"("/b")", R"("b")") + "]"},
        {"an id in braces",
         "[" + entry(R"("{7c9e6679-7425-40de-944b-e07fc1f90ae7}")", R"("/b")", R"("b")") + "]"},
        {"an id that is no UUID", "[" + entry(R"("7c9e6679")", R"("/b")", R"("b")") + "]"},
        {"a path that is null",
         "[" + entry(R"("7c9e6679-7425-40de-944b-e07fc1f90ae7")", "null", R"("b")") + "]"},
        {"a relative path",
         "[" + entry(R"("7c9e6679-7425-40de-944b-e07fc1f90ae7")", R"("b")", R"("b")") + "]"},
        {"a path with NUL",
         "[" + entry(R"("7c9e6679-7425-40de-944b-e07fc1f90ae7")", R"("/b\u0000/etc")", R"("b")") + "]"},
        {"a name that is a number",
         "[" + entry(R"("7c9e6679-7425-40de-944b-e07fc1f90ae7")", R"("/b")", "2") + "]"},
        {"bytes that are not UTF-8",
         "[" + entry(R"("7c9e6679-7425-40de-944b-e07fc1f90ae7")", "\"/caf\xe9\"", R"("b")") + "]"},
        {"an overlong UTF-8 form",
         "[" + entry(R"("7c9e6679-7425-40de-944b-e07fc1f90ae7")", "\"/\xc0\xaf\"", R"("b")") + "]"},
        {"raw path bytes that are no base64", "[" + withPathBytes("*") + "]"},
        {"raw path bytes of a relative path", "[" + withPathBytes("YQ==") + "]"},
        {"more than the size limit", oversized},
    };
    // Each round overwrites the file of the one before. The bytes are compared again after
    // loading, because a reader that tidied up or deleted a file it could not use would destroy
    // what the user might still repair.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FavoritesStore store(folder);
        writeFile(store, c.bytes);
        EXPECT_TRUE(store.load().isEmpty());
        EXPECT_EQ(fileContents(store), c.bytes);
    }

    FavoritesStore store(folder);
    store.save({favorite("7c9e6679-7425-40de-944b-e07fc1f90ae7", "/b", QStringLiteral("b"))});
    ASSERT_EQ(store.load().size(), 1) << "the next save replaces the rejected file";
}

TEST_F(FavoritesStoreTest, UnknownKeysAreIgnoredAndEitherCaseOfIdIsRead) {
    FavoritesStore store(folder);
    // Holds an unknown key with an array as its value, and an id in capitals that must equal its
    // lower-case form.
    writeFile(store, R"([{"displayName": "a", "extra": [1], "id": "0F8FAD5B-D9CB-469F-A165-70867728950E",
                         "path": "/a"}])");
    const QList<ScanSource> loaded = store.load();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].id, QUuid::fromString(QLatin1String("0f8fad5b-d9cb-469f-a165-70867728950e")));
    EXPECT_EQ(loaded[0].url, "/a");
}

TEST_F(FavoritesStoreTest, SomethingOtherThanAFileInItsPlaceIsNotReadAndDoesNotBlock) {
    FavoritesStore store(folder);
    // Opening a FIFO for reading normally waits until somebody opens it for writing, and nobody
    // does here, so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(store.fileURL()).constData(), 0600), 0);
    EXPECT_TRUE(store.load().isEmpty()) << "a FIFO with no writer must not stall the read";
    ASSERT_EQ(::unlink(QFile::encodeName(store.fileURL()).constData()), 0);

    // Creates a directory under the file's own name; the FIFO had to be unlinked first to make
    // room for it.
    ASSERT_TRUE(QDir().mkpath(store.fileURL()));
    EXPECT_TRUE(store.load().isEmpty());
}

// Writing never waits on a FIFO, nor replaces one unread: its owner moves it aside first.
TEST_F(FavoritesStoreTest, ASaveOverSomethingOtherThanAFileWritesNothingAndDoesNotBlock) {
    FavoritesStore store(folder);
    const std::string path = QFile::encodeName(store.fileURL()).toStdString();
    ASSERT_TRUE(test::makeFifo(path));
    const QList<ScanSource> one = {
        favorite("7c9e6679-7425-40de-944b-e07fc1f90ae7", "/b", QStringLiteral("b"))};
    // The save runs under a watchdog that is given the path of the FIFO, so a blocking write shows
    // up as a failed check.
    EXPECT_TRUE(test::finishesWithoutBlocking({path}, [&] { store.save(one); }));
    // lstat looks at the entry itself. Still finding a FIFO there shows that the save did not
    // rename a new file over it.
    struct stat st;
    EXPECT_TRUE(::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "left in its place";
}

// The writer keeps to the reader's limit: what it writes is read back, and a list too large
// to read back leaves the file as it was.
TEST_F(FavoritesStoreTest, WhatTheStoreWritesItReadsBack) {
    FavoritesStore store(folder);
    QList<ScanSource> many;
    for (int i = 0; i < 8000; ++i)
        many.push_back({.id = QUuid::createUuid(),
                        .url = "/srv/projects/customer-" + std::to_string(i) + "/deliverables/final",
                        .displayName = QStringLiteral("Final deliverables of customer %1").arg(i)});
    store.save(many);
    // Guards the test itself: the file has to exceed 1,048,576 bytes for the successful read below
    // to say anything about large lists.
    ASSERT_GT(QFileInfo(store.fileURL()).size(), 1 << 20) << "more than the reader once took";
    EXPECT_EQ(store.load().size(), 8000);

    const QByteArray before = fileContents(store);
    // The name alone has as many characters as the file may have bytes, so with the rest of the
    // entry around it the text must exceed the limit.
    const QList<ScanSource> huge = {
        favorite("7c9e6679-7425-40de-944b-e07fc1f90ae7", "/b", QString(FavoritesStore::kMaxFileSize, u'x'))};
    store.save(huge);
    // The earlier 8,000 favourites must survive the refused save byte for byte, and the read that
    // follows confirms the file is still accepted.
    EXPECT_EQ(fileContents(store), before);
    EXPECT_EQ(store.read().state, FavoritesStore::ReadResult::State::read);
}

TEST_F(FavoritesStoreTest, DefaultsAreHomeAndTheUserFoldersThatExistEachOnce) {
    const QString home = dir.filePath("home");
    // The empty suffix creates home itself. Music is missing on purpose, because the configuration
    // below names it.
    for (const char* sub : {"", "/Desktop", "/Docs", "/Videos", "/Pictures"})
        ASSERT_TRUE(QDir().mkpath(home + sub));
    // A second name for Desktop; the same folder reached through a link must not be offered twice.
    ASSERT_TRUE(QFile::link(home + "/Desktop", home + "/DesktopLink"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("config")));
    QFile userDirs(dir.filePath("config/user-dirs.dirs"));
    ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
    userDirs.write("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                   "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                   "XDG_DOWNLOAD_DIR=\"$HOME/\"\n" // disabled: points at home
                   "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n"
                   "XDG_MUSIC_DIR=\"$HOME/Music\"\n"            // does not exist
                   "XDG_PICTURES_DIR=\"$HOME/DesktopLink\"\n"); // the Desktop again
    // Closing flushes the text to disk, which must happen before defaultFavorites() reads it.
    userDirs.close();

    // Both variables are needed: HOME gives the first favourite and replaces $HOME in the entries,
    // and XDG_CONFIG_HOME leads to the file just written.
    const test::ScopedVariable homeVariable("HOME", QFile::encodeName(home).toStdString());
    const test::ScopedVariable configHome("XDG_CONFIG_HOME",
                                          QFile::encodeName(dir.filePath("config")).toStdString());

    std::vector<std::string> expected = {QFile::encodeName(home).toStdString()};
    // Depends on the machine running the test, so the expectation adapts; when present, the folder
    // comes right after home.
    if (QFileInfo::exists("/Applications"))
        expected.push_back("/Applications");
    for (const char* sub : {"/Desktop", "/Docs", "/Videos"})
        expected.push_back(QFile::encodeName(home + sub).toStdString());

    const QList<ScanSource> defaults = FavoritesStore::defaultFavorites();
    std::vector<std::string> urls;
    for (const ScanSource& source : defaults) {
        urls.push_back(source.url);
        EXPECT_EQ(source.kind, ScanSourceKind::favoriteFolder);
        EXPECT_EQ(source.lastScanDate, std::nullopt);
    }
    EXPECT_EQ(urls, expected);
    ASSERT_FALSE(defaults.isEmpty());
    EXPECT_EQ(defaults[0].displayName, "home");
    // The last one is Videos because the two entries that follow it in the file drop out: Music
    // does not exist and Pictures leads back to Desktop.
    EXPECT_EQ(defaults.back().displayName, "Videos");

    const QList<ScanSource> again = FavoritesStore::defaultFavorites();
    ASSERT_EQ(again.size(), defaults.size());
    std::set<QUuid> ids;
    for (const ScanSource& source : defaults)
        ids.insert(source.id);
    for (const ScanSource& source : again)
        ids.insert(source.id);
    // The set reaches twice the size only if no id repeats within a call or between the two: four
    // defaults must give eight ids.
    EXPECT_EQ(ids.size(), size_t(defaults.size() * 2)) << "every call makes new favourites";
}

} // namespace
} // namespace qv

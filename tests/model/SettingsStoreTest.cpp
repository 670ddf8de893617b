/*
 * Feeds the settings store from three sides: text in an INI file, typed values put straight into a
 * QSettings, and assignments through the store's properties. Tables of key, input and expected
 * value go through the meta-object, so one loop serves properties of different types. Where rows
 * could disturb each other, each gets a settings file of its own. The last test puts a FIFO or a
 * folder where the file should be and expects a store that works from memory alone.
 */
#include "model/SettingsStore.h"
#include "support/FifoWatchdog.h"
#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QSettings>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

using Mode = SettingsStore::AppearanceMode;

// Wraps the enum under its own metatype, so a comparison with the property's value compares modes
// and not text.
QVariant mode(Mode m) {
    return QVariant::fromValue(m);
}

// Each property is named after its key, so the tables can go through the meta-object.
QVariant read(const SettingsStore& store, const char* key) {
    // A key that names no property gives an invalid QVariant, which equals none of the expected
    // values, so a misspelt key fails its row.
    return store.property(key);
}

class SettingsStoreTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on with paths in a
    // folder that wasn't made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A fresh file for every use: QSettings shares what it read of a file within a process.
    QString freshPath() { return dir.filePath(QStringLiteral("settings-%1.conf").arg(++files)); }

    // Puts one line under [General], the group in which the INI format keeps keys without a group,
    // so the store finds it by its bare key. The file is closed on return, so its bytes are on
    // disk before a store opens it.
    QString writeIni(const QByteArray& body) {
        const QString path = freshPath();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + body + "\n");
        return path;
    }

    // A missing file gives the same empty array as an empty one; a check that must tell them apart
    // needs QFile::exists.
    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    // Raised before use, so the first file is settings-1.conf. It starts again with each test,
    // whose folder is new as well.
    int files = 0;
};

TEST_F(SettingsStoreTest, EmptySettingsGiveTheDefaultsAndCreationWritesNothing) {
    const QString path = freshPath();
    {
        SettingsStore store(path);
        EXPECT_EQ(store.appearanceMode(), Mode::system);
        EXPECT_FALSE(store.allowDeletingHiddenFiles());
        EXPECT_EQ(store.smallerObjectsThresholdPercent(), 0.0);
        EXPECT_TRUE(store.groupHiddenItems());
        EXPECT_EQ(store.biggestFilesLimit(), 200);
        EXPECT_EQ(store.diagnosticReportsAgeDays(), 30);
        EXPECT_EQ(store.cacheStalenessAgeDays(), 14);
        EXPECT_TRUE(store.sortFoldersToTop());
        EXPECT_FALSE(store.fdaOnboardingDismissed());
        EXPECT_TRUE(store.settings()->allKeys().isEmpty());
    }
    // Looked at only after the store is gone, since QSettings writes what is still pending when it
    // is destroyed.
    EXPECT_FALSE(QFile::exists(path));

    // The user's store keeps the file QSettings keeps for organisation and application
    // "Quorvane".
    SettingsStore application;
    EXPECT_EQ(application.settings()->fileName(),
              QSettings(QStringLiteral("Quorvane"), QStringLiteral("Quorvane")).fileName());
    EXPECT_EQ(SettingsStore::userSettingsPath(), application.settings()->fileName());
}

// What a hand-edited or foreign settings file holds, as text read back from disk.
TEST_F(SettingsStoreTest, StoredTextIsReadByItsTypeNotByLooseConversion) {
    // Text that is no number reads as 0 and is then raised to the lowest value on offer, which
    // gives 50 for the limit and 7 for an age. A fraction is cut off, not rounded: "250.7" gives
    // 250. A present but unusable Boolean reads as false even where the default is true, as for
    // groupHiddenItems.
    struct Case {
        const char* key;
        const char* text;
        QVariant expected;
    } cases[] = {
        {"appearanceMode", "dark", mode(Mode::dark)},
        {"appearanceMode", "light", mode(Mode::light)},
        {"appearanceMode", "Dark", mode(Mode::system)},
        {"appearanceMode", "2", mode(Mode::system)},
        {"appearanceMode", "dark, light", mode(Mode::system)}, // a list, not text
        {"appearanceMode", "", mode(Mode::system)},
        {"allowDeletingHiddenFiles", "true", true},
        {"allowDeletingHiddenFiles", "abc", false}, // QVariant would call this true
        {"allowDeletingHiddenFiles", "1", true},
        {"groupHiddenItems", "abc", false}, // present but no Boolean: false, not the default
        {"groupHiddenItems", "false", false},
        {"groupHiddenItems", "TRUE", true},
        {"groupHiddenItems", "0", false},
        {"sortFoldersToTop", "", false},
        {"sortFoldersToTop", "yes", true},
        {"fdaOnboardingDismissed", "true", true},
        {"fdaOnboardingDismissed", "no", false},
        {"smallerObjectsThresholdPercent", "0.01", 0.01},
        {"smallerObjectsThresholdPercent", "0.049", 0.049},
        {"smallerObjectsThresholdPercent", "1e-3", 0.001},
        {"smallerObjectsThresholdPercent", "abc", 0.0},
        {"smallerObjectsThresholdPercent", "true", 0.0},
        {"biggestFilesLimit", "500", qint64(500)},
        {"biggestFilesLimit", "250.7", qint64(250)},
        {"biggestFilesLimit", "abc", qint64(50)}, // reads as 0, which the panel can't use
        {"diagnosticReportsAgeDays", "60", qint64(60)},
        {"cacheStalenessAgeDays", "21", qint64(21)},
        {"cacheStalenessAgeDays", "true", qint64(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        const QString path = writeIni(QByteArray(c.key) + "=" + c.text);
        // Taken before the store opens the file. The comparison comes after the inner block has
        // destroyed the store, when a change it still held would have reached the disk.
        const QByteArray before = contents(path);
        {
            SettingsStore store(path);
            EXPECT_EQ(read(store, c.key), c.expected);
        }
        EXPECT_EQ(contents(path), before) << "reading leaves the stored value as it was";
    }
}

// Values put in by code, which QSettings hands back with their own types until the file is
// read again.
TEST_F(SettingsStoreTest, StoredValuesOfTheWrongTypeAreNotConverted) {
    // The rows are chosen so that a plain conversion gives another answer. The largest unsigned
    // 64-bit value would become -1 in a cast to qint64 and end at 50, but must end at 1000. A
    // Boolean true taken as the number 1 would make the threshold 0.05, but must give 0.0.
    struct Case {
        const char* key;
        QVariant stored;
        QVariant expected;
    } cases[] = {
        {"appearanceMode", 2, mode(Mode::system)},
        {"appearanceMode", QByteArray("dark"), mode(Mode::system)},
        {"appearanceMode", QStringList{"dark"}, mode(Mode::system)},
        {"groupHiddenItems", QStringList{"true"}, false},
        {"groupHiddenItems", 0, false},
        {"groupHiddenItems", 2.0, true},
        {"allowDeletingHiddenFiles", QByteArray("true"), false},
        {"biggestFilesLimit", 300.9, qint64(300)},
        {"biggestFilesLimit", true, qint64(50)},
        {"biggestFilesLimit", std::numeric_limits<qulonglong>::max(), qint64(1000)},
        {"smallerObjectsThresholdPercent", qint64(0), 0.0},
        {"smallerObjectsThresholdPercent", true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString() + " of type " +
                     c.stored.metaType().name());
        QSettings settings(freshPath(), QSettings::IniFormat);
        settings.setValue(c.key, c.stored);
        // Declared after the settings it is given a pointer to, so it is destroyed before them.
        SettingsStore store(&settings);
        EXPECT_EQ(read(store, c.key), c.expected);
    }
}

// A limit of 0 or a huge one, a negative age or a threshold that is not a number must not
// break the panels and layouts that use them.
TEST_F(SettingsStoreTest, StoredValuesOutsideTheOfferedRangesAreBroughtIntoThem) {
    // The rows pin down the ranges: 50 to 1000 for the limit, 7 to 365 days for the reports' age,
    // 7 to 90 days for the cache's, and 0 to 0.05 for the threshold. Integers too long for 64 bits
    // must still end at the near bound, so twenty nines give 1000. NaN needs a case of its own,
    // because every ordered comparison with it is false and a clamp made of comparisons would let
    // it through.
    struct Case {
        const char* key;
        const char* text;
        QVariant expected;
    } cases[] = {
        {"biggestFilesLimit", "0", qint64(50)},
        {"biggestFilesLimit", "-3", qint64(50)},
        {"biggestFilesLimit", "1001", qint64(1000)},
        {"biggestFilesLimit", "9223372036854775807", qint64(1000)},
        {"biggestFilesLimit", "99999999999999999999", qint64(1000)},
        {"biggestFilesLimit", "-1e300", qint64(50)},
        {"diagnosticReportsAgeDays", "-1", qint64(7)},
        {"diagnosticReportsAgeDays", "100000", qint64(365)},
        {"cacheStalenessAgeDays", "0", qint64(7)},
        {"cacheStalenessAgeDays", "1000", qint64(90)},
        {"smallerObjectsThresholdPercent", "0.5", 0.05},
        {"smallerObjectsThresholdPercent", "-0.01", 0.0},
        {"smallerObjectsThresholdPercent", "nan", 0.0},
        {"smallerObjectsThresholdPercent", "inf", 0.05},
        {"smallerObjectsThresholdPercent", "-inf", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        SettingsStore store(writeIni(QByteArray(c.key) + "=" + c.text));
        EXPECT_EQ(read(store, c.key), c.expected);
    }
}

TEST_F(SettingsStoreTest, EveryAssignmentIsWrittenButOnlyAChangeIsAnnounced) {
    // What callers see and what is stored can differ in type: the appearance mode is an enum as a
    // property but the text "dark" in the settings.
    struct Case {
        const char* key;
        QVariant current; // the default
        QVariant changed;
        QVariant storedChange; // as written: raw text, Boolean, double or integer
    } cases[] = {
        {"appearanceMode", mode(Mode::system), mode(Mode::dark), QStringLiteral("dark")},
        {"allowDeletingHiddenFiles", false, true, true},
        {"smallerObjectsThresholdPercent", 0.0, 0.02, 0.02},
        {"groupHiddenItems", true, false, false},
        {"biggestFilesLimit", qint64(200), qint64(500), qint64(500)},
        {"diagnosticReportsAgeDays", qint64(30), qint64(37), qint64(37)},
        {"cacheStalenessAgeDays", qint64(14), qint64(21), qint64(21)},
        {"sortFoldersToTop", true, false, false},
        {"fdaOnboardingDismissed", false, true, true},
    };
    // All rows share one file and one store, so that the copy made at the end holds every key.
    const QString path = freshPath();
    QSettings settings(path, QSettings::IniFormat);
    SettingsStore store(&settings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // An unknown name gives index -1 and so an invalid property, which the assertion catches
        // before its signal is used.
        const QMetaProperty property =
            store.metaObject()->property(store.metaObject()->indexOfProperty(c.key));
        ASSERT_TRUE(property.isValid());
        QSignalSpy announced(&store, property.notifySignal());

        ASSERT_TRUE(store.setProperty(c.key, c.current));
        EXPECT_EQ(announced.count(), 0) << "assigning the current value announces nothing";
        EXPECT_TRUE(settings.contains(c.key)) << "but still writes it";

        ASSERT_TRUE(store.setProperty(c.key, c.changed));
        EXPECT_EQ(announced.count(), 1);
        EXPECT_EQ(read(store, c.key), c.changed);
        const QVariant stored = settings.value(c.key);
        // The types are compared apart from the values, because QVariant calls numbers of
        // different types equal when their values are.
        EXPECT_EQ(stored.metaType(), c.storedChange.metaType());
        EXPECT_EQ(stored, c.storedChange);

        // With the key gone, only a write by the setter can bring it back. The count stays at 1,
        // so the store has to compare with the value it holds itself: a fresh look at the settings
        // would find nothing there, take the default and announce a change.
        settings.remove(c.key);
        ASSERT_TRUE(store.setProperty(c.key, c.changed));
        EXPECT_EQ(announced.count(), 1);
        EXPECT_EQ(settings.value(c.key), c.storedChange) << "an unchanged value is written again";
    }
    // The copy below is made from the file, so pending writes must be on disk first.
    settings.sync();

    // What was written reads back from the file's text the same. A copy, because QSettings
    // would answer from what this process already holds for the original.
    const QString copy = freshPath();
    ASSERT_TRUE(QFile::copy(path, copy));
    SettingsStore reread(copy);
    for (const Case& c : cases)
        EXPECT_EQ(read(reread, c.key), c.changed) << c.key;
}

TEST_F(SettingsStoreTest, AssignedValuesAreKeptInTheOfferedRangesToo) {
    struct Case {
        const char* key;
        QVariant assigned;
        QVariant kept;
    } cases[] = {
        {"biggestFilesLimit", qint64(0), qint64(50)},
        {"biggestFilesLimit", std::numeric_limits<qint64>::max(), qint64(1000)},
        {"diagnosticReportsAgeDays", qint64(-30), qint64(7)},
        {"cacheStalenessAgeDays", qint64(91), qint64(90)},
        {"smallerObjectsThresholdPercent", std::numeric_limits<double>::quiet_NaN(), 0.0},
        {"smallerObjectsThresholdPercent", 1.0, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QSettings settings(freshPath(), QSettings::IniFormat);
        SettingsStore store(&settings);
        ASSERT_TRUE(store.setProperty(c.key, c.assigned));
        EXPECT_EQ(read(store, c.key), c.kept);
        // What goes into the settings is the value brought into range, not the one assigned: 91
        // days is stored as 90, and a NaN threshold as 0.0.
        EXPECT_EQ(settings.value(c.key), c.kept);
    }
}

TEST_F(SettingsStoreTest, AppearanceModesMatchTheirRawValuesExactly) {
    // The loop below pairs the two lists by position, so a new mode needs its text in `raw` at the
    // same place, and a changed count stops the test here.
    ASSERT_EQ(SettingsStore::kAllAppearanceModes.size(), 3u);
    const char* raw[] = {"system", "light", "dark"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(SettingsStore::rawValue(SettingsStore::kAllAppearanceModes[i]), raw[i]);
        EXPECT_EQ(SettingsStore::appearanceModeFromRawValue(raw[i]), SettingsStore::kAllAppearanceModes[i]);
    }
    // No mode at all, rather than `system`: falling back to `system` for text such as "Dark"
    // belongs to the store's reading of its settings, not to this function.
    for (const char* other : {"Dark", " dark", "", "night"})
        EXPECT_EQ(SettingsStore::appearanceModeFromRawValue(other), std::nullopt) << other;
}

// QSettings opens its file to read it before anything else; a FIFO there would hold the
// program up before any window shows. Something other than a regular file in the settings'
// place gives the defaults for this run, written nowhere, and a line on standard error.
TEST_F(SettingsStoreTest, SomethingOtherThanAFileInPlaceOfTheSettingsGivesTheDefaultsAndWritesNothing) {
    const QByteArray configHome = QFile::encodeName(dir.filePath(QStringLiteral("config")));
    // Points the user's configuration folder into the temporary one, because one case puts a FIFO
    // in the place of the user's own file.
    const test::ScopedVariable configVariable("XDG_CONFIG_HOME", configHome.toStdString());
    const QString userFile = QString::fromLocal8Bit(configHome) + QStringLiteral("/Quorvane/Quorvane.conf");
    // Only the folder is made, so the file's place in it stays free for the FIFO.
    QDir().mkpath(QString::fromLocal8Bit(configHome) + QStringLiteral("/Quorvane"));

    const struct {
        const char* what;
        QString path; // empty: the user's settings
        bool isFifo;
    } cases[] = {
        {"a FIFO given as the file", dir.filePath(QStringLiteral("settings.fifo")), true},
        {"a FIFO in place of the user's file", QString(), true},
        {"a folder given as the file", dir.filePath(QStringLiteral("settings.folder")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = c.path.isEmpty() ? userFile : c.path;
        const std::string encoded = QFile::encodeName(path).toStdString();
        if (c.isFifo)
            ASSERT_TRUE(test::makeFifo(encoded));
        else
            ASSERT_TRUE(QDir().mkpath(path));

        // The message is printed while the store is being made, so capturing has to start before
        // that.
        testing::internal::CaptureStderr();
        // Declared outside the watched call, so that the store outlives it and can be questioned
        // afterwards.
        std::unique_ptr<SettingsStore> store;
        // Construction is the step that could hang: opening a FIFO for reading waits until
        // something opens it for writing.
        EXPECT_TRUE(test::finishesWithoutBlocking({encoded}, [&] {
            store =
                c.path.isEmpty() ? std::make_unique<SettingsStore>() : std::make_unique<SettingsStore>(path);
        }));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(encoded), std::string::npos) << said;
        // Without a QSettings behind it the store has only its own memory, where the limit of 500
        // set below must still be found.
        EXPECT_EQ(store->settings(), nullptr);
        EXPECT_EQ(store->biggestFilesLimit(), 200);
        EXPECT_EQ(store->cacheStalenessAgeDays(), 14);
        store->setBiggestFilesLimit(500);
        EXPECT_EQ(store->biggestFilesLimit(), 500) << "kept for this run";
        // Destroyed before the look at the path, so that a write made at the very end would show
        // too.
        store.reset();
        struct stat st;
        // lstat reads the type of the entry without opening it, so it can't hang on the FIFO.
        ASSERT_EQ(::lstat(encoded.c_str(), &st), 0);
        EXPECT_EQ(S_ISFIFO(st.st_mode), c.isFifo) << "left as it was";
        // The user's FIFO has to make way for the regular file that the block after the loop
        // writes to the same path.
        if (c.isFifo)
            ::unlink(encoded.c_str());
    }

    // Where nothing stands in its way the user's settings go where they always went.
    {
        SettingsStore store;
        ASSERT_NE(store.settings(), nullptr);
        store.setBiggestFilesLimit(300);
        store.settings()->sync();
    }
    EXPECT_TRUE(contents(userFile).contains("biggestFilesLimit=300")) << contents(userFile).toStdString();
}

} // namespace
} // namespace qv

/*
 * Tests that a change of the mount table reaches the owner of a VolumeWatcher through its callback
 * and its changed signal, gathered into one report per burst. Two cases call
 * noticeMountTableChange by hand and then turn the event loop to let the report out. Others check
 * what start makes of an ordinary or a missing file, and the last makes real mounts and waits for
 * the watcher to wake.
 */
#include "model/VolumeWatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

namespace qv {
namespace {

class VolumeWatcherTest : public ::testing::Test {
protected:
    // The QFile closes when it goes out of scope here, so the entry is written out before a test
    // opens the path.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile table(dir.filePath("mountinfo"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write("28 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
        tablePath = QFile::encodeName(table.fileName()).toStdString();
    }

    QTemporaryDir dir;
    std::string tablePath;
};

TEST_F(VolumeWatcherTest, ABurstOfNoticesGivesOneReportOnALaterTurn) {
    int reports = 0;
    VolumeWatcher watcher([&] { ++reports; }, tablePath);
    QSignalSpy changed(&watcher, &VolumeWatcher::changed);
    ASSERT_TRUE(watcher.start());

    watcher.noticeMountTableChange();
    watcher.noticeMountTableChange();
    watcher.noticeMountTableChange();
    EXPECT_EQ(reports, 0) << "a notice must not report synchronously";

    // Three notices before the loop turns fold into one report. The fourth comes after that report
    // and gets its own, which shows that the pending state was reset.
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(changed.count(), 1);

    watcher.noticeMountTableChange();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(VolumeWatcherTest, ANoticeWhileTheOwnerHandlesAReportGetsAReportOfItsOwn) {
    int reports = 0;
    VolumeWatcher* self = nullptr;
    VolumeWatcher watcher(
        [&] {
            // A notice from inside a report must not be folded into that report, as the owner may
            // already have read the table. The condition ends the chain after one more report.
            if (++reports == 1)
                self->noticeMountTableChange();
        },
        tablePath);
    self = &watcher;

    watcher.noticeMountTableChange();
    // The inner notice is sent during the first turn, so its report may need the second.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 2);
}

TEST_F(VolumeWatcherTest, AReadableFileThatIsNotTheKernelTableGivesNoNotices) {
    VolumeWatcher watcher({}, tablePath);
    QSignalSpy changed(&watcher, &VolumeWatcher::changed);
    ASSERT_TRUE(watcher.start());
    // Waits out the full 100 ms. poll() treats a regular file as readable at any time, so taking
    // readability for a change would set off notices here.
    EXPECT_FALSE(changed.wait(100));
}

TEST_F(VolumeWatcherTest, AMissingMountTableCannotBeWatched) {
    VolumeWatcher watcher({}, tablePath + ".missing");
    EXPECT_FALSE(watcher.start());
    EXPECT_FALSE(watcher.isWatching());
}

// Needs the right to mount. The test thread moves into a mount namespace of its own first,
// so nothing it mounts is seen outside this process.
TEST_F(VolumeWatcherTest, AMountAndAnUnmountEachReachTheWatcher) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no permission to make a private mount namespace";
    QByteArray mountPoint = QFile::encodeName(dir.filePath("mnt"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("mnt")));

    VolumeWatcher watcher;
    QSignalSpy changed(&watcher, &VolumeWatcher::changed);
    // The watcher must be running before the mount below, or that change would pass unseen.
    ASSERT_TRUE(watcher.start());

    if (::mount("qv-test", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no permission to mount";
    // Unmounts on an early return from a failed ASSERT, before the fixture removes the folder
    // underneath. The flag is cleared after the explicit umount so that it is not done twice.
    struct Unmount {
        QByteArray path;
        bool mounted = true;
        ~Unmount() {
            if (mounted)
                ::umount(path.constData());
        }
    } guard{mountPoint};
    EXPECT_TRUE(changed.wait(5000));
    EXPECT_EQ(changed.count(), 1);

    ASSERT_EQ(::umount(mountPoint.constData()), 0);
    guard.mounted = false;
    EXPECT_TRUE(changed.wait(5000));
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
} // namespace qv

// Quitting ends the program, whatever a worker of it waits for in a file system.

#include "support/HungFuseMount.h"

#include "platform/VolumeCapacity.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qv {
namespace {

using namespace std::chrono_literals;

// With an external volume whose file system took the capacity request and never answers,
// the program quits, and its process is gone within two seconds. A capacity read made in
// the process itself would hold it for good: not even the end of the process interrupts
// the waiting request.
TEST(Quitting, TheProcessEndsWhileACapacityReadHangsInTheFileSystem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string mountPoint = QFile::encodeName(dir.filePath(QStringLiteral("hung"))).toStdString();
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("hung"))));
    test::HungFuseMount mount(mountPoint);
    if (!mount.ok())
        GTEST_SKIP() << mount.why();

    const std::string state = QFile::encodeName(dir.filePath(QStringLiteral("state"))).toStdString();
    char* const argv[] = {const_cast<char*>(QV_QUIT_PROBE), const_cast<char*>(mountPoint.c_str()),
                          const_cast<char*>(state.c_str()), nullptr};
    char platform[] = "QT_QPA_PLATFORM=offscreen";
    char locale[] = "LC_ALL=C.UTF-8";
    const std::string home = "HOME=" + state;
    char* const environment[] = {platform, locale, const_cast<char*>(home.c_str()), nullptr};
    int output[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    pid_t probe = -1;
    const int spawned = ::posix_spawn(&probe, QV_QUIT_PROBE, &actions, nullptr, argv, environment);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ASSERT_EQ(spawned, 0);

    ASSERT_TRUE(mount.waitForHeldRequest(20s)) << "the capacity read never reached the file system";
    // The probe says when it quits; from then on it has two seconds to be gone.
    std::string said;
    pollfd readable{.fd = output[0], .events = POLLIN, .revents = 0};
    while (said.find("quitting") == std::string::npos && ::poll(&readable, 1, 20000) == 1) {
        char buffer[64];
        const ssize_t n = ::read(output[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        said.append(buffer, size_t(n));
    }
    ::close(output[0]);
    EXPECT_NE(said.find("quitting"), std::string::npos) << "the probe never quit";
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    int status = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        ended = ::waitpid(probe, &status, WNOHANG) == probe;
        if (!ended)
            std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(ended) << "the process is still there, held by the hung file system";
    mount.abort();
    if (!ended) {
        ::kill(probe, SIGKILL);
        ::waitpid(probe, &status, 0);
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// The helper's answer is four counts: the fragment size and the total, free and available
// blocks; anything else is no answer.
TEST(VolumeCapacityHelper, ReadsTheFourCountsAndRefusesAnythingElse) {
    struct Case {
        const char* answer;
        std::optional<VolumeCapacity> expected;
    };
    const Case cases[] = {
        {"4096 1000 400 300\n", VolumeCapacity{.total = 4096 * 900, .available = 4096 * 300}},
        {"512 10 10 10", VolumeCapacity{.total = 5120, .available = 5120}},
        {"4096 1000 400\n", std::nullopt},
        {"4096 1000 400 300 7\n", std::nullopt},
        {"0 1000 400 300\n", std::nullopt},
        {"4096 -1 400 300\n", std::nullopt},
        {"", std::nullopt},
        {"stat: cannot read file system information\n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseCapacityHelperAnswer(c.answer), c.expected) << c.answer;
    // The real helper agrees with a read in this process.
    const std::optional<VolumeCapacity> here = volumeCapacity("/");
    const std::optional<VolumeCapacity> apart = volumeCapacityFromHelper("/");
    ASSERT_TRUE(here && apart);
    EXPECT_EQ(apart->total, here->total);
    EXPECT_NEAR(double(apart->available), double(here->available), 64.0 * 1024 * 1024) << "a busy disk moves";
    EXPECT_FALSE(volumeCapacityFromHelper("/no/such/folder/anywhere"));
}

} // namespace
} // namespace qv

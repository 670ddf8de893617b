#pragma once

// Permission tests. Root reads and searches every folder whatever its mode bits, and the
// tests run as root in CI, so such a test runs itself again in a child process that has
// given up every capability (through setpriv): there the mode bits hold for root too.
//
//     TEST(Foo, AFolderWithoutSearchPermissionIsRestricted) {
//         QV_RUN_WITHOUT_FILE_CAPABILITIES();
//         ... the test, which now runs where the mode bits hold ...
//     }

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qv::test {

enum class CapabilityDrop {
    runHere,     // this process is held to the mode bits already: go on with the test
    ranInChild,  // the test ran in a child without capabilities; its outcome is reported
    unavailable, // nothing here can give them up
};

namespace detail {

inline constexpr const char* kChildMarkerVariable = "QV_TEST_WITHOUT_CAPABILITIES_MARKER";

// The effective capability set from /proc/self/status; all bits set when unreadable, so a
// process that cannot tell is treated as privileged.
inline uint64_t effectiveCapabilities() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("CapEff:", 0) == 0)
            return std::strtoull(line.c_str() + 7, nullptr, 16);
    }
    return ~uint64_t(0);
}

inline std::string findSetpriv() {
    for (const char* candidate : {"/usr/bin/setpriv", "/bin/setpriv"}) {
        if (::access(candidate, X_OK) == 0)
            return candidate;
    }
    return {};
}

} // namespace detail

inline CapabilityDrop runWithoutFileCapabilities() {
    if (const char* marker = std::getenv(detail::kChildMarkerVariable)) {
        std::ofstream(marker) << "ran\n";
        return CapabilityDrop::runHere;
    }
    constexpr uint64_t kDacOverride = uint64_t(1) << 1;
    constexpr uint64_t kDacReadSearch = uint64_t(1) << 2;
    constexpr uint64_t kSetPcap = uint64_t(1) << 8; // needed to empty the bounding set
    const uint64_t caps = detail::effectiveCapabilities();
    if (!(caps & (kDacOverride | kDacReadSearch)))
        return CapabilityDrop::runHere;
    const std::string setpriv = detail::findSetpriv();
    if (setpriv.empty() || !(caps & kSetPcap))
        return CapabilityDrop::unavailable;

    std::vector<char> exe(4096);
    const ssize_t length = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (length <= 0)
        return CapabilityDrop::unavailable;
    exe[size_t(length)] = '\0';

    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    // With an empty bounding set an exec gives root no capabilities at all.
    std::vector<std::string> args = {setpriv, "--bounding-set=-all", "--inh-caps=-all", "--", exe.data(),
                                     filter};

    TempDir scratch;
    const std::string marker = scratch / "ran";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(detail::kChildMarkerVariable) + "=" + marker);

    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> out;
        for (std::string& s : strings)
            out.push_back(s.data());
        out.push_back(nullptr);
        return out;
    };
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = -1;
    if (::posix_spawn(&child, setpriv.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        ADD_FAILURE() << "could not start " << setpriv;
        return CapabilityDrop::ranInChild;
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "lost the child running the test";
        return CapabilityDrop::ranInChild;
    }
    struct stat st {};
    EXPECT_EQ(::stat(marker.c_str(), &st), 0) << "the child without capabilities never reached the test";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the test failed without capabilities (status " << status << "); its output is above";
    return CapabilityDrop::ranInChild;
}

// Gives a folder of the fixture a mode of its own until the object goes, then 0755
// again, so that the fixture can be removed.
class TemporaryMode {
public:
    TemporaryMode(std::string path, mode_t mode) : path_(std::move(path)) {
        EXPECT_EQ(::chmod(path_.c_str(), mode), 0) << path_;
    }
    ~TemporaryMode() { ::chmod(path_.c_str(), 0755); }
    TemporaryMode(const TemporaryMode&) = delete;
    TemporaryMode& operator=(const TemporaryMode&) = delete;

private:
    std::string path_;
};

} // namespace qv::test

#define QV_RUN_WITHOUT_FILE_CAPABILITIES()                                                                   \
    switch (::qv::test::runWithoutFileCapabilities()) {                                                      \
    case ::qv::test::CapabilityDrop::ranInChild:                                                             \
        return;                                                                                              \
    case ::qv::test::CapabilityDrop::unavailable:                                                            \
        GTEST_SKIP() << "cannot give up the capabilities that override file modes";                          \
    case ::qv::test::CapabilityDrop::runHere:                                                                \
        break;                                                                                               \
    }

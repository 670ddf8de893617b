#include "platform/FolderAccess.h"

#include "support/TempDir.h"
#include "support/WithoutFileCapabilities.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

using test::TempDir;
using test::TemporaryMode;

// Only a folder the system will not list for want of permission is a refusal; whatever
// else makes the listing fail (nothing there, a file, a folder below a file) is not.
TEST(FolderAccess, OnlyAPermissionRefusalCounts) {
    QV_RUN_WITHOUT_FILE_CAPABILITIES();
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "open").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "locked").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "unsearchable").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "unsearchable/inner").c_str(), 0755), 0);
    const int fd = ::open((dir / "file").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const TemporaryMode locked(dir / "locked", 0);
    const TemporaryMode unsearchable(dir / "unsearchable", 0600);

    struct Case {
        const char* path;
        bool refused;
    } cases[] = {
        {"open", false},   {"missing", false}, {"file", false},
        {"file/x", false}, {"locked", true},   {"unsearchable/inner", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folderListingRefused(dir / c.path), c.refused) << c.path;
}

} // namespace
} // namespace qv

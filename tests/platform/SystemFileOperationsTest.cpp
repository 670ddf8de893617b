#include "platform/FileOperations.h"

#include "FileFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qv {
namespace {

using test::TempDir;
using test::writeFile;

TEST(SystemFileOperations, TrashIntoTheDataHomeAndRefuseToRemoveDownloads) {
    TempDir dir;
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    std::unique_ptr<FileOperations> operations = makeSystemFileOperations();
    saved ? ::setenv("XDG_DATA_HOME", previous.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");

    writeFile(dir / "old.log", "log");
    FileOperationResult trashed = operations->moveToTrash(dir / "old.log", {});
    ASSERT_TRUE(trashed.succeeded()) << trashed.message;
    EXPECT_EQ(test::readFile(dir / "data/Trash/files/old.log"), "log");

    writeFile(dir / "downloaded", "data");
    FileOperationResult evicted = operations->evictItem(dir / "downloaded");
    EXPECT_FALSE(evicted.succeeded());
    EXPECT_EQ(evicted.message, "Removing downloads is not supported on this system.");
    EXPECT_EQ(test::readFile(dir / "downloaded"), "data");
}

} // namespace
} // namespace qv

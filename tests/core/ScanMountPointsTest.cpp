/*
 * Checks how a list of mount points is narrowed to those below a scan's root and then looked up,
 * by folder through namesIn() or by full path through contains(). The first test uses made-up
 * paths; the second needs a real link on disk, because the list holds resolved paths while lookups
 * use the root as the caller spelled it.
 */
#include "model/core/ScanMountPoints.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace qv {
namespace {

using test::TempDir;

// Copies the names out, in the order found, so they can be compared with a plain vector.
std::vector<std::string> names(const ScanMountPoints& points, const std::string& folder) {
    std::span<const std::string> found = points.namesIn(folder);
    return {found.begin(), found.end()};
}

TEST(ScanMountPoints, FindsTheMountPointsBelowTheRootByTheirFolder) {
    // Holds a root's own mount, a sibling sharing its first bytes ("/home/me2/x"), a duplicate and
    // a name that is not UTF-8. The expected names follow the order of this list: "proc" before
    // "home".
    const std::vector<std::string> table = {"/",           "/proc",        "/home",        "/home/me/nfs",
                                            "/home/me2/x", "/home/me/a/b", "/home/me/a/b", "/home/me",
                                            "/srv/bad\xff"};
    struct Case {
        const char* root;
        std::vector<std::pair<std::string, std::vector<std::string>>> expected;
    } cases[] = {
        // The root's own mount and a folder that merely starts with the same bytes are
        // not below it; two mounts at one place are one mount point.
        {"/home/me", {{"/home/me", {"nfs"}}, {"/home/me/a", {"b"}}, {"/home", {}}}},
        {"/", {{"/", {"proc", "home"}}, {"/home", {"me"}}, {"/home/me2", {"x"}}, {"/srv", {"bad\xff"}}}},
        {"/home/me/nfs", {{"/home/me/nfs", {}}}},
        {"/elsewhere", {{"/elsewhere", {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        ScanMountPoints points(c.root, table);
        for (const auto& [folder, expected] : c.expected)
            EXPECT_EQ(names(points, folder), expected) << folder;
    }
    ScanMountPoints points("/home/me", table);
    EXPECT_TRUE(points.contains("/home/me/nfs"));
    EXPECT_TRUE(points.contains("/home/me/a/b"));
    // Only the exact mount point counts: not a folder on the way to it, not the root itself, nor a
    // path beneath it.
    EXPECT_FALSE(points.contains("/home/me/a"));
    EXPECT_FALSE(points.contains("/home/me"));
    EXPECT_FALSE(points.contains("/home/me/nfs/x"));
    EXPECT_TRUE(ScanMountPoints("/x", {"/proc"}).empty());
}

TEST(ScanMountPoints, ARootReachedThroughALinkNamesTheMountPointsBelowTheLink) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("real", (dir / "link").c_str()), 0);
    // The temporary folder may itself be reached through a link, so the expected prefix is fully
    // resolved first. realpath() allocates the result, which is freed once copied.
    char* resolved = ::realpath((dir / "real").c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    const std::string real = resolved;
    std::free(resolved);

    ScanMountPoints points(dir / "link", {real + "/share", real + "/deep/nfs"});
    EXPECT_EQ(names(points, dir / "link"), std::vector<std::string>{"share"});
    // The resolved prefix is exchanged for the link's: "deep/nfs" below the real folder is found
    // as "nfs" in "link/deep".
    EXPECT_EQ(names(points, dir / "link/deep"), std::vector<std::string>{"nfs"});
    EXPECT_TRUE(points.contains(dir / "link/share"));
    EXPECT_TRUE(names(points, real).empty()) << "named as the scan names its folders";
}

} // namespace
} // namespace qv

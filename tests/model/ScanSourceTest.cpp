/*
 * Holds the scan source's equality and the naming of a source after its path, with paths as raw
 * bytes that need not be UTF-8.
 */
#include "model/ScanSource.h"
#include "model/core/Paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

TEST(ScanSourceTest, EqualityComparesEveryFieldAndNoneDiffersFromZero) {
    const ScanSource base{.id = QUuid::createUuid(), .url = "/srv", .displayName = "srv"};
    ScanSource dated = base;
    dated.lastScanDate = QDateTime::fromSecsSinceEpoch(1);
    ScanSource zero = base;
    // A size of 0 is a known size and must not compare equal to an absent one.
    zero.lastScanAllocatedSize = 0;
    ScanSource restricted = base;
    restricted.lastScanWasRestricted = true;
    EXPECT_EQ(base, ScanSource(base));
    for (const ScanSource& other : {dated, zero, restricted}) {
        EXPECT_NE(base, other);
        EXPECT_EQ(base.id, other.id);
    }
}

TEST(ScanSourceTest, TheDisplayNameIsTheLastPathComponent) {
    struct Case {
        std::string path;
        std::string component;
    };
    // Trailing slashes don't count, so "/srv/data/" gives "data", but a path of slashes alone
    // gives "/".
    for (const Case& c : std::vector<Case>{
             {"/media/u/STICK", "STICK"}, {"/srv/data/", "data"}, {"/", "/"}, {"//", "/"}, {"rel", "rel"}}) {
        EXPECT_EQ(lastPathComponent(c.path), c.component) << c.path;
    }
    EXPECT_EQ(displayNameForPath("/srv/caf\xe9"), QString::fromUtf8("caf\xe9"));
}

} // namespace
} // namespace qv

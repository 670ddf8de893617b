/*
 * Exercises the code that turns a folder's children into the entries the map displays, where small
 * hidden children can be merged into one aggregate. The tests build on each other: first the ids
 * of aggregates, then the rule for a single child, then the list with merging off and on, and last
 * the partition that also sorts children by a caller's rule. Folders are built in memory, so the
 * limits can be hit to the byte.
 */
#include "map/DisplayChild.h"
#include "support/LayoutTestTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

using test::file;
using test::folderOfSize;

constexpr int64_t MB = 1'000'000;
constexpr int64_t GiB = 1073741824;

// Evaluated at compile time, so both functions must stay constexpr and a changed id scheme stops
// the build. In numbers, 1281 is 5 × 256 + 1 and 1282 is 5 × 256 + 2.
static_assert(hiddenAggregateID(5) == -1281);
static_assert(smallerObjectsAggregateID(5) == -1282);

TEST(DisplayChildren, AggregateIdsAreNegativeDistinctAndDerivedFromTheParent) {
    for (int64_t p : {int64_t(0), int64_t(1), int64_t(5), (int64_t(1) << 55) - 1}) {
        EXPECT_LT(hiddenAggregateID(p), 0) << p;
        EXPECT_LT(smallerObjectsAggregateID(p), 0) << p;
        EXPECT_NE(hiddenAggregateID(p), smallerObjectsAggregateID(p)) << p;
        EXPECT_NE(hiddenAggregateID(p), hiddenAggregateID(p + 1)) << p;
    }
}

// The hidden-items rule at its boundaries: 1 GiB, 2 % of the parent, parent below 1 byte.
TEST(DisplayChildren, HiddenRuleBoundaries) {
    // With a parent of at least one byte, a hidden child groups only when it is under both limits,
    // 2 % of the parent and 1 GiB. For the parent of 10^12 bytes the share is 2 × 10^10, far above
    // 1 GiB, so there the fixed limit decides alone.
    struct Case {
        int64_t parentSize;
        int64_t childSize;
        bool hidden;
        bool small;
    } cases[] = {
        {100 * MB, 1 * MB, true, true},
        {100 * MB, 3 * MB, true, false},
        {100 * MB, 2 * MB, true, false},      // exactly 2 %: not below it
        {100 * MB, 2 * MB - 1, true, true},   // just below 2 %
        {100 * MB, 1000, false, false},       // visible children never group
        {1000 * 1000 * MB, GiB, true, false}, // exactly 1 GiB stays apart, however small a share
        {1000 * 1000 * MB, GiB - 1, true, true},
        {0, GiB - 1, true, true}, // parent below 1 byte: every hidden child under 1 GiB
        {0, 0, true, true},
        {0, GiB, true, false},
        {1, 0, true, true}, // 0 < 1 × 0.02
        {1, 1, true, false},
    };
    for (const Case& c : cases) {
        auto child = file("x", c.childSize, c.hidden);
        EXPECT_EQ(isSmallHiddenChild(*child, c.parentSize), c.small)
            << "parent " << c.parentSize << " child " << c.childSize;
    }
}

TEST(DisplayChildren, GroupingOffListsEveryChildInStoredOrder) {
    // With grouping on, a (1 MB, under 2 % of 100 MB) and c would be merged, so listing them as
    // plain nodes shows that the flag switches the rule off.
    auto parent =
        folderOfSize("p", 100 * MB, {file("a", 1 * MB, true), file("b", 50 * MB), file("c", 10, true)});
    auto result = makeDisplayChildren(*parent, false);
    ASSERT_EQ(result.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(result[i].kind, DisplayChild::Kind::node);
        EXPECT_EQ(result[i].node, parent->children()[i]);
    }
}

TEST(DisplayChildren, GroupingOnSumsSmallHiddenChildrenIntoOneTrailingAggregate) {
    // Logical and allocated sizes differ here, so a sum taken from the wrong field shows up:
    // 1,004,096 allocated against 705 logical.
    auto h1 = FileNode::create({.name = ".a", .logicalSize = 700, .allocatedSize = 1 * MB, .isHidden = true});
    auto big = file(".big", 3 * MB, true);
    auto visible = file("v", 1000);
    auto h2 = FileNode::create({.name = ".b", .logicalSize = 5, .allocatedSize = 4096, .isHidden = true});
    // Fills the parent up to exactly 100 MB, which puts the limit at 2 MB: .a and .b fall under it
    // and .big with 3 MB does not.
    auto rest = file("rest", 100 * MB - 3 * MB - 1000 - 4096 - 1 * MB);
    auto parent = folderOfSize("p", 100 * MB, {h1, big, visible, h2, rest});

    auto result = makeDisplayChildren(*parent, true);
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[0].node, big);
    EXPECT_EQ(result[1].node, visible);
    EXPECT_EQ(result[2].node, rest);
    const DisplayChild& agg = result[3];
    EXPECT_EQ(agg.kind, DisplayChild::Kind::hiddenAggregate);
    EXPECT_EQ(agg.id(), hiddenAggregateID(parent->id()));
    ASSERT_EQ(agg.aggregate.members.size(), 2u);
    EXPECT_EQ(agg.aggregate.members[0], h1);
    EXPECT_EQ(agg.aggregate.members[1], h2);
    EXPECT_EQ(agg.aggregate.allocatedSize, 1 * MB + 4096);
    EXPECT_EQ(agg.aggregate.logicalSize, 705);
    EXPECT_EQ(smallHiddenChildren(*parent), agg.aggregate.members);
}

TEST(DisplayChildren, AggregateAppearsOnlyWhenThereIsSomethingToGroup) {
    // The hidden child holds 40 of 100 bytes, well over the limit of 2, so no aggregate entry is
    // added, not even an empty one.
    auto none = folderOfSize("p", 100, {file("a", 60), file(".b", 40, true)});
    auto noneResult = makeDisplayChildren(*none, true);
    ASSERT_EQ(noneResult.size(), 2u);
    EXPECT_EQ(noneResult[1].kind, DisplayChild::Kind::node);

    auto all = folderOfSize("q", 0, {file(".a", 0, true), file(".b", 0, true)});
    auto allResult = makeDisplayChildren(*all, true);
    ASSERT_EQ(allResult.size(), 1u);
    EXPECT_EQ(allResult[0].kind, DisplayChild::Kind::hiddenAggregate);
    EXPECT_EQ(allResult[0].aggregate.members.size(), 2u);

    auto empty = folderOfSize("e", 0);
    EXPECT_TRUE(makeDisplayChildren(*empty, true).empty());
    EXPECT_TRUE(makeDisplayChildren(*empty, false).empty());
}

// The pass both layouts share: each child that is not a grouped hidden one lands where the
// layout's rule puts it, in stored order, and every byte is counted in exactly one place.
TEST(DisplayChildren, PartitionCountsEachChildWhereTheLayoutPutsIt) {
    auto parent = folderOfSize("p", 100 * MB,
                               {file("big", 60 * MB), file(".h", 1 * MB, true), file("small", 10),
                                file("zero", 0), file("mid", 30 * MB), file(".big", 9 * MB, true)});
    // Children of a megabyte or more show as themselves, empty ones take no part.
    auto place = [](const FileNode&, int64_t size) {
        // The test for empty comes first; otherwise a size of 0 would fall through to the smaller
        // objects.
        return size <= 0 ? ChildPlace::none : size >= MB ? ChildPlace::node : ChildPlace::smallerObjects;
    };
    struct Case {
        bool groupHidden;
        std::vector<std::string> nodes;
        int64_t smallerSum;
        // Counts the children outside the hidden group, wherever the rule puts them: 6 children
        // less .h make 5, with small and zero included.
        size_t nodeEntryCount;
        std::vector<uint32_t> hidden;
    } cases[] = {
        {true, {"big", "mid", ".big"}, 10, 5, {1}},
        {false, {"big", ".h", "mid", ".big"}, 10, 6, {}},
    };
    for (const Case& c : cases) {
        const ChildPartition parts = partitionChildren(*parent, c.groupHidden, place);
        std::vector<std::string> names;
        for (const SizedChild& child : parts.nodes) {
            names.emplace_back(child.node->name());
            // order is the index among all stored children, not the position in nodes: with
            // grouping on, mid is second in nodes but has order 4.
            EXPECT_EQ(child.node, parent->children()[child.order].get());
            EXPECT_EQ(child.size, child.node->allocatedSize());
        }
        EXPECT_EQ(names, c.nodes) << c.groupHidden;
        EXPECT_EQ(parts.smallerObjectsSum, c.smallerSum) << c.groupHidden;
        EXPECT_EQ(parts.nodeEntryCount, c.nodeEntryCount) << c.groupHidden;
        EXPECT_EQ(parts.hidden, c.hidden) << c.groupHidden;
        EXPECT_EQ(parts.hiddenSum, c.hidden.empty() ? 0 : 1 * MB) << c.groupHidden;
    }
}

} // namespace
} // namespace qv

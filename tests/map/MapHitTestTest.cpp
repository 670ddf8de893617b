/*
 * Checks that a point on the map leads back to the segment drawn there, for the sunburst and the
 * treemap. Segments come from the layout engines, and the hit functions return a pointer into that
 * vector, or null where nothing is drawn, so the tests compare addresses. One test sends every
 * segment's middle through the lookup, others probe chosen points such as margins, gaps and the
 * sunburst's hole, and the last checks the ids used for highlighting.
 */
#include "map/MapHitTest.h"
#include "map/DisplayChild.h"
#include "map/SunburstLayoutEngine.h"
#include "map/TreemapLayoutEngine.h"
#include "support/LayoutTestTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qv {
namespace {

using test::file;
using test::folder;

// Three levels with equal sizes, hidden items and children below one point, so every
// kind of segment occurs.
FileNodePtr makeTree() {
    // The folders m0 to m4 in one parent are equally large, as are same and same2, so ties occur.
    // The whole tree adds up to 1,330,300 bytes; .hidden with 20,000 is about 1.5 % of that and
    // therefore joins the hidden aggregate, and the 2,000 specks together come to the same 20,000.
    std::vector<FileNodePtr> top;
    for (int i = 0; i < 6; ++i) {
        std::vector<FileNodePtr> mid;
        for (int j = 0; j < 5; ++j) {
            std::vector<FileNodePtr> leaves;
            for (int k = 0; k < 4; ++k)
                leaves.push_back(file("l" + std::to_string(k), 1000 * (k + 1) * (i + 1)));
            leaves.push_back(file("crumb", 3));
            leaves.push_back(file(".dot", 7, true));
            mid.push_back(folder("m" + std::to_string(j), leaves));
        }
        mid.push_back(file("same", 20000));
        mid.push_back(file("same2", 20000));
        top.push_back(folder("t" + std::to_string(i), mid));
    }
    top.push_back(file(".hidden", 20000, true));
    for (int i = 0; i < 2000; ++i) // each too small to show, together a visible aggregate
        top.push_back(file("speck", 10));
    return folder("/", top);
}

struct Mode {
    const char* name;
    bool treemap;
    std::optional<VolumeContext> volume;
};

TEST(MapHitTest, EverySegmentsMiddleHitsThatSegment) {
    auto root = makeTree();
    const int64_t size = root->allocatedSize();
    // Of four parts of capacity two are free and one is accounted for by the tree; the part left
    // over gives the inaccessible segment.
    const VolumeContext volume{{.volumeTotalCapacity = size * 4,
                                .volumeAvailableCapacity = size * 2,
                                .enumeratedAllocatedSize = size,
                                .restrictedPathCount = 1},
                               true};
    const QRectF view(0, 0, 900, 640);
    const QRectF treemapRect = view.adjusted(12, 12, -12, -12);
    for (const Mode& mode : {Mode{"sunburst", false, std::nullopt}, Mode{"sunburst volume", false, volume},
                             Mode{"treemap", true, std::nullopt}, Mode{"treemap volume", true, volume}}) {
        SCOPED_TRACE(mode.name);
        std::vector<MapSegment> segs;
        if (mode.treemap)
            segs = TreemapLayoutEngine(0, true, kMapStyle).layout(root, mode.volume, treemapRect);
        else
            segs = SunburstLayoutEngine(0, true, kMapStyle).layout(root, mode.volume, view);
        // Without a minimum count an almost empty layout would pass the loop unnoticed.
        ASSERT_GT(segs.size(), mode.treemap ? 7u : 60u);
        bool kinds[4] = {};
        for (const MapSegment& s : segs) {
            kinds[0] |= s.isGroupedSmallerObjects;
            kinds[1] |= s.isHiddenAggregate;
            kinds[2] |= s.isFreeSpace;
            kinds[3] |= s.isInaccessibleSpace;
            const QPointF mid = segmentMidPoint(s, view);
            const MapSegment* hit =
                mode.treemap ? treemapSegmentAt(segs, mid) : sunburstSegmentAt(segs, mid, view);
            // Compared by address, so a neighbour of equal name and size does not count as a hit.
            ASSERT_EQ(hit, &s) << s.node->name() << " depth " << s.depth;
            if (!mode.treemap) {
                EXPECT_FALSE(isInSunburstHole(mid, view));
            }
        }
        // A volume's treemap has no threshold, so no smaller-objects rectangle.
        EXPECT_EQ(kinds[0], !(mode.treemap && mode.volume));
        EXPECT_TRUE(kinds[1]);
        EXPECT_EQ(kinds[2], mode.volume.has_value());
        EXPECT_EQ(kinds[3], mode.volume.has_value());
    }
}

TEST(MapHitTest, SunburstAnglesGrowClockwiseOnScreen) {
    // The larger child comes first in the layout although it is stored second, so segs[0] is big.
    // With 750 of 1000 bytes it covers 270 degrees.
    auto big = file("big", 750), small = file("small", 250);
    auto root = folder("root", {small, big});
    const QRectF view(0, 0, 200, 200);
    auto segs = SunburstLayoutEngine(0, true, kMapStyle).layout(root, std::nullopt, view);
    ASSERT_EQ(segs.size(), 2u);
    // Ring 1 spans radii 35.5 to 56.35 around (100, 100). The big child starts at +x and
    // runs through the bottom (y down) and the left to the top; the small one fills the
    // quarter from the top back to +x.
    EXPECT_EQ(sunburstSegmentAt(segs, {146, 100}, view), &segs[0]); // right
    EXPECT_EQ(sunburstSegmentAt(segs, {100, 146}, view), &segs[0]); // below
    EXPECT_EQ(sunburstSegmentAt(segs, {54, 100}, view), &segs[0]);  // left
    EXPECT_EQ(sunburstSegmentAt(segs, {133, 67}, view), &segs[1]);  // upper right
    EXPECT_EQ(sunburstSegmentAt(segs, {100, 100}, view), nullptr);  // centre
    EXPECT_EQ(sunburstSegmentAt(segs, {100, 199}, view), nullptr);  // outside the rings
    EXPECT_TRUE(isInSunburstHole({100, 100}, view));
    // The hole ends where ring 1 begins, at 35.5: a distance of 30 is inside it and 36 is outside.
    EXPECT_TRUE(isInSunburstHole({130, 100}, view));
    EXPECT_FALSE(isInSunburstHole({136, 100}, view));
}

TEST(MapHitTest, TreemapMarginAndGapsHitNothing) {
    auto root = folder("root", {file("a", 50), file("b", 50)});
    // The margin of 12 leaves the width from x 12 to 388, so the two equal files meet at 200 and
    // the probe there lands in the gap.
    const QRectF view(0, 0, 400, 300);
    auto segs =
        TreemapLayoutEngine(0, true, kMapStyle).layout(root, std::nullopt, view.adjusted(12, 12, -12, -12));
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(treemapSegmentAt(segs, {5, 5}), nullptr);
    EXPECT_EQ(treemapSegmentAt(segs, {200, 150}), nullptr); // the gap between the halves
    EXPECT_EQ(treemapSegmentAt(segs, {100, 150}), &segs[0]);
    EXPECT_EQ(treemapSegmentAt(segs, {300, 150}), &segs[1]);
}

TEST(MapHitTest, HighlightIdsOfEachKind) {
    auto root = folder("root", {file("a", 1000), file(".h", 1, true), file("tiny", 1)});
    VolumeContext ctx{
        {.volumeTotalCapacity = 4000, .volumeAvailableCapacity = 1000, .enumeratedAllocatedSize = 1002},
        true};
    auto segs = SunburstLayoutEngine(0, true, kMapStyle).layout(root, ctx, QRectF(0, 0, 300, 300));
    // .h is 1 of 1002 bytes, under 2 %, and turns into the hidden aggregate, whose id comes from
    // the root. Free and inaccessible space have no id to highlight by. The rest use their node's
    // own id.
    for (const MapSegment& s : segs) {
        if (s.isHiddenAggregate)
            EXPECT_EQ(s.highlightID(), hiddenAggregateID(root->id()));
        else if (s.isFreeSpace || s.isInaccessibleSpace)
            EXPECT_EQ(s.highlightID(), std::nullopt);
        else
            EXPECT_EQ(s.highlightID(), s.node->id());
    }
}

} // namespace
} // namespace qv

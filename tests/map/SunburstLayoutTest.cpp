/*
 * Builds small trees with known byte sizes, lays them out as rings and compares the segments with
 * angles, radii, hues and order worked out by hand. The sunburst() helper makes a new engine for
 * each call, so no state passes between tests; ring radii and the hue lookup are also checked
 * directly. Segments come back depth first, so their index is part of what is checked. A plain
 * folder divides the circle by its own bytes, while a volume root divides it by a total that can
 * include inaccessible and free space.
 */
#include "map/DisplayChild.h"
#include "map/SunburstLayoutEngine.h"
#include "support/LayoutTestTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qv {
namespace {

using test::file;
using test::folder;
using test::folderOfSize;

constexpr double kPi = std::numbers::pi;
constexpr double kTurn = 2 * kPi;
constexpr double kEps = 1e-9;
const QRectF kRect(0, 0, 200, 200); // R = 100: radii 35.5, 57, 78.5, 100

// With the defaults the share threshold is off and hidden items are grouped, so a test that passes
// just a node still sees small children merged by the minimum arc length.
std::vector<MapSegment> sunburst(const FileNodePtr& node, std::optional<VolumeContext> volume = std::nullopt,
                                 QRectF rect = kRect, double threshold = 0, bool groupHidden = true) {
    return SunburstLayoutEngine(threshold, groupHidden, kMapStyle).layout(node, volume, rect);
}

void expectHue(const QColor& c, double hue) {
    // QColor keeps hue in hundredths of a degree; an achromatic hue reads -1.
    EXPECT_NEAR(c.hsvHueF() < 0 ? 0 : c.hsvHueF(), hue, 1e-3);
}

TEST(SunburstLayout, RingBoundariesTable) {
    // The first row has equal rings of 64.5 / 3 = 21.5. With taper 0.5 the second ring is half as
    // thick as the first, so 30 splits into 20 and 10. A count of zero or below gives the two
    // ends, as one ring would.
    struct Case {
        int count;
        double inner, outer, taper;
        std::vector<double> radii;
    } cases[] = {
        {3, 35.5, 100, 1.0, {35.5, 57, 78.5, 100}},
        {0, 10, 20, 1.0, {10, 20}},
        {-2, 10, 20, 1.0, {10, 20}},
        {2, 20, 10, 1.0, {20, 20, 20}}, // outer below inner: thickness 0
        {2, 0, 30, 0.5, {0, 20, 30}},   // innermost ring thickest
    };
    for (const Case& c : cases) {
        auto radii = SunburstLayoutEngine::ringBoundaries(c.count, c.inner, c.outer, c.taper);
        ASSERT_EQ(radii.size(), c.radii.size()) << c.count;
        for (size_t i = 0; i < radii.size(); ++i)
            EXPECT_NEAR(radii[i], c.radii[i], kEps) << c.count << " " << i;
    }
    // Taper is clamped to 0.05 at the bottom and 1 at the top, so both calls compute with the same
    // number and must match exactly.
    EXPECT_EQ(SunburstLayoutEngine::ringBoundaries(3, 0, 90, 0.01),
              SunburstLayoutEngine::ringBoundaries(3, 0, 90, 0.05));
    EXPECT_EQ(SunburstLayoutEngine::ringBoundaries(3, 0, 90, 2),
              SunburstLayoutEngine::ringBoundaries(3, 0, 90, 1));
}

// Stored B(300), A(400: 300 + 100), C(300: 200 + 100): sorted A, B, C.
struct ReferenceTree {
    // Members are initialised in declaration order, so files must stay above the folders that take
    // them. B and C tie at 300 bytes; B comes first both as stored and by name, so either tie rule
    // gives the expected order.
    FileNodePtr a1 = file("a1", 300), a2 = file("a2", 100);
    FileNodePtr c1 = file("c1", 200), c2 = file("c2", 100);
    FileNodePtr a = folder("A", {a1, a2});
    FileNodePtr b = file("B", 300);
    FileNodePtr c = folder("C", {c1, c2});
    FileNodePtr root = folder("root", {b, a, c});
};

TEST(SunburstLayout, RingsComeOutDepthFirstWithRadiiAnglesAndHues) {
    // The 1000 bytes fill 2π, so A's 400 end at 0.8π and a1's 300 at 0.6π. Children begin at their
    // parent's start angle and are listed before its next sibling. The three top-level entries
    // take hues 0, 1/3 and 2/3, which their children inherit.
    ReferenceTree t;
    auto segs = sunburst(t.root);
    struct Expected {
        FileNodePtr node;
        int depth;
        double start, end; // in units of π
        double hue;
    } expected[] = {
        {t.a, 1, 0, 0.8, 0},         {t.a1, 2, 0, 0.6, 0},       {t.a2, 2, 0.6, 0.8, 0},
        {t.b, 1, 0.8, 1.4, 1 / 3.},  {t.c, 1, 1.4, 2.0, 2 / 3.}, {t.c1, 2, 1.4, 1.8, 2 / 3.},
        {t.c2, 2, 1.8, 2.0, 2 / 3.},
    };
    ASSERT_EQ(segs.size(), std::size(expected));
    for (size_t i = 0; i < segs.size(); ++i) {
        const MapSegment& s = segs[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(std::string(e.node->name()));
        EXPECT_EQ(s.node, e.node);
        EXPECT_EQ(s.depth, e.depth);
        EXPECT_NEAR(s.startAngle, e.start * kPi, kEps);
        EXPECT_NEAR(s.endAngle, e.end * kPi, kEps);
        // The gap comes off the outer edge alone, so inner radii stay on the ring boundaries:
        // depth 1 runs from 35.5 to 57 less ringGap.
        const double inner = e.depth == 1 ? 35.5 : 57;
        const double outer = (e.depth == 1 ? 57 : 78.5) - kMapStyle.ringGap;
        EXPECT_NEAR(s.innerRadius, inner, kEps);
        EXPECT_NEAR(s.outerRadius, outer, kEps);
        EXPECT_FALSE(s.rect);
        EXPECT_TRUE(s.isNodeSegment());
        EXPECT_FALSE(s.aggregateID);
        expectHue(s.color, e.hue);
        EXPECT_NEAR(s.color.hsvSaturationF(), e.depth == 1 ? 0.875 : 0.586, 1e-3);
        EXPECT_NEAR(s.color.valueF(), 0.95, 1e-3);
    }
}

TEST(SunburstLayout, NothingToDrawGivesNoSegments) {
    EXPECT_TRUE(sunburst(file("f", 100)).empty());
    // A folder of zero bytes has no total to divide by, so it must end in an empty list before any
    // share is computed.
    EXPECT_TRUE(sunburst(folderOfSize("zero", 0, {file("z", 0)})).empty());
    EXPECT_TRUE(sunburst(nullptr).empty());
    ReferenceTree t;
    EXPECT_TRUE(sunburst(t.root, std::nullopt, QRectF(0, 0, 0, 100)).empty());
}

// With the threshold at 0, the minimum arc length alone decides. One short child is enough to
// create the aggregate, which names the parent as its node and runs to the end of the circle.
TEST(SunburstLayout, ChildrenShorterThanOnePointMergeIntoTheSmallerObjectsArc) {
    // Ring 1's middle circumference is about 289 points; 10 of 10010 bytes is 0.3 points.
    auto big = file("big", 10000);
    auto root = folder("root", {file("tiny", 10), big});
    auto segs = sunburst(root);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].node, big);
    const MapSegment& smaller = segs[1];
    EXPECT_TRUE(smaller.isGroupedSmallerObjects);
    EXPECT_EQ(smaller.node, root);
    EXPECT_EQ(smaller.aggregateID, smallerObjectsAggregateID(root->id()));
    EXPECT_EQ(smaller.aggregateSize, 10);
    EXPECT_NEAR(smaller.startAngle, segs[0].endAngle, kEps);
    EXPECT_NEAR(smaller.endAngle, kTurn, kEps);
    expectHue(smaller.color, 0); // the root view's smaller objects take hue 0
    EXPECT_NEAR(smaller.color.alphaF(), kMapStyle.smallerObjectsOpacity, 1e-3);
}

TEST(SunburstLayout, ThresholdMergesChildrenBelowItsShare) {
    // The limit is 5% of 1000 bytes, so b at 60 stays and c at 40 merges. c's arc would be over 11
    // points long, so the threshold decides here and not the minimum length.
    auto a = file("a", 900), b = file("b", 60), c = file("c", 40);
    auto root = folder("root", {a, b, c});
    auto segs = sunburst(root, std::nullopt, kRect, 0.05);
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[0].node, a);
    EXPECT_EQ(segs[1].node, b);
    EXPECT_TRUE(segs[2].isGroupedSmallerObjects);
    EXPECT_EQ(segs[2].aggregateSize, 40);
}

TEST(SunburstLayout, DeeperSmallerObjectsTakeTheirBranchHueAndZeroByteRestsGetNoArc) {
    // X is larger, 10001 bytes against 5000, and so takes the first hue although it is stored
    // second. Its aggregate sits in ring 2 and is listed after x1 but before Y, because the order
    // is depth first.
    auto x = folder("X", {file("x1", 10000), file("xtiny", 1)});
    auto y = folder("Y", {file("y1", 5000), file("yzero", 0)});
    auto root = folder("root", {y, x});
    auto segs = sunburst(root);
    // X(hue 0), x1, X's smaller objects, Y(hue 1/2), y1 — Y's zero-byte child adds no arc.
    ASSERT_EQ(segs.size(), 5u);
    EXPECT_EQ(segs[0].node, x);
    EXPECT_TRUE(segs[2].isGroupedSmallerObjects);
    EXPECT_EQ(segs[2].node, x);
    EXPECT_EQ(segs[2].depth, 2);
    EXPECT_EQ(segs[2].aggregateID, smallerObjectsAggregateID(x->id()));
    expectHue(segs[2].color, 0);
    EXPECT_EQ(segs[3].node, y);
    expectHue(segs[3].color, 0.5);
    EXPECT_EQ(segs[4].node->name(), "y1");
    for (const MapSegment& s : segs)
        EXPECT_FALSE(s.isGroupedSmallerObjects && s.node == y);
}

TEST(SunburstLayout, HiddenItemsArcFollowsTheSmallerObjects) {
    // The hidden file has 100 of 10105 bytes, about 2.9 points of ring 1, so it is long enough for
    // its own arc once grouping is off. The tiny file, at about 0.14 points, merges in both runs.
    auto big = file("big", 10000);
    auto hidden = file(".cfg", 100, true);
    auto root = folder("root", {hidden, file("tiny", 5), big});
    auto segs = sunburst(root);
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_TRUE(segs[1].isGroupedSmallerObjects);
    const MapSegment& h = segs[2];
    EXPECT_TRUE(h.isHiddenAggregate);
    EXPECT_EQ(h.node, root);
    EXPECT_EQ(h.aggregateID, hiddenAggregateID(root->id()));
    EXPECT_EQ(h.aggregateSize, 100);
    EXPECT_NEAR(h.startAngle, segs[1].endAngle, kEps);
    EXPECT_NEAR(h.endAngle, kTurn, kEps);
    EXPECT_NEAR(h.color.valueF(), kMapStyle.hiddenItemsGray, 1e-3);
    EXPECT_NEAR(h.color.hsvSaturationF(), 0, 1e-3);

    // Grouping off: the hidden child is an arc of its own.
    auto ungrouped = sunburst(root, std::nullopt, kRect, 0, false);
    ASSERT_EQ(ungrouped.size(), 3u);
    EXPECT_EQ(ungrouped[1].node, hidden);
    EXPECT_TRUE(ungrouped[1].isNodeSegment());
}

TEST(SunburstLayout, HuesWrapAfterTwelveTopLevelChildren) {
    std::vector<FileNodePtr> children;
    for (int i = 0; i < 13; ++i)
        children.push_back(file("c" + std::to_string(i), 100));
    // Equal sizes leave the order to the tie rule, so the checks go by position and not by name.
    // Position 12 wraps to hue 0 and must repeat the first colour exactly.
    auto root = folder("root", children);
    auto segs = sunburst(root, std::nullopt, QRectF(0, 0, 1000, 1000));
    ASSERT_EQ(segs.size(), 13u);
    for (int k = 0; k < 12; ++k)
        expectHue(segs[size_t(k)].color, k / 12.0);
    EXPECT_EQ(segs[12].color, segs[0].color);
}

TEST(SunburstLayout, FocusedBranchKeepsTheHueOfItsTopLevelAncestor) {
    // The layout receives just deep, so the hue has to come from walking up to the root. There mid
    // holds 100 bytes, between 500 and 50, which makes it index 1 of 3 and gives 1/3 to both
    // files.
    auto deep = folder("deep", {file("d1", 70), file("d2", 30)});
    auto mid = folder("mid", {deep});
    auto first = file("first", 500);
    auto root = folder("root", {first, mid, file("third", 50)});
    // Top level: first(0), mid(1), third(2): three hues.
    auto segs = sunburst(deep);
    ASSERT_EQ(segs.size(), 2u);
    for (const MapSegment& s : segs)
        expectHue(s.color, 1 / 3.0);
}

TEST(SunburstLayout, LayoutFocusFindsTheTopLevelPosition) {
    auto zChild = folder("zc", {file("z1", 10)});
    auto z = folder("Z", {zChild, file("z2", 90)});
    auto hChild = folder("hc", {file("h1", 10)});
    auto h = folder("H", {hChild, file("h2", 290)}, true);
    auto x = file("X", 600);
    auto root = folder("root", {z, h, x});

    auto atRoot = LayoutFocus::resolve(root, 0);
    EXPECT_TRUE(atRoot.isRoot);
    EXPECT_EQ(atRoot.focusHueIndex, 0);
    EXPECT_EQ(atRoot.topLevelCount, 2); // the hidden folder is not on the top level
    EXPECT_EQ(atRoot.treeRoot, root);

    auto inZ = LayoutFocus::resolve(zChild, 0);
    EXPECT_FALSE(inZ.isRoot);
    EXPECT_EQ(inZ.treeRoot, root);
    EXPECT_EQ(inZ.focusHueIndex, 1);
    // A branch that is not in the top-level list falls back to index 0. At threshold 0.2, Z's 100
    // of 1000 bytes are too few, so Z drops out and X is left as the single entry.
    EXPECT_EQ(LayoutFocus::resolve(hChild, 0).focusHueIndex, 0);   // hidden branch
    EXPECT_EQ(LayoutFocus::resolve(zChild, 0.2).focusHueIndex, 0); // branch below the threshold
    EXPECT_EQ(LayoutFocus::resolve(zChild, 0.2).topLevelCount, 1);

    auto map = topLevelIndexMap(std::vector<FileNodePtr>{x, z, x});
    EXPECT_EQ(map.at(x.get()), 2); // the later position wins
    EXPECT_EQ(map.at(z.get()), 1);
}

TEST(SunburstLayout, CloudPlaceholdersArePaler) {
    // 0.21875 is a quarter of 0.875: a placeholder loses saturation but keeps its brightness.
    auto root = folder("root", {file("p", 100, false, CloudStatus::cloudPlaceholder), file("q", 90)});
    auto segs = sunburst(root);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_NEAR(segs[0].color.hsvSaturationF(), 0.21875, 1e-3);
    EXPECT_NEAR(segs[0].color.valueF(), 0.95, 1e-3);
    EXPECT_NEAR(segs[1].color.hsvSaturationF(), 0.875, 1e-3);
}

TEST(SunburstLayout, TinyViewShowsOnlyTheAggregateArcs) {
    // The radius is 10 here, so ring 1 is a tenth of its length in kRect. The hidden arc covers 10
    // of 4010 bytes, under a tenth of a point, and is still drawn: the minimum length does not
    // apply to it.
    std::vector<FileNodePtr> children;
    for (int i = 0; i < 40; ++i)
        children.push_back(file("c" + std::to_string(i), 100));
    children.push_back(file(".h", 10, true));
    auto root = folder("root", children);
    auto segs = sunburst(root, std::nullopt, QRectF(0, 0, 20, 20)); // each child about 0.7 points
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_TRUE(segs[0].isGroupedSmallerObjects);
    EXPECT_EQ(segs[0].aggregateSize, 4000);
    EXPECT_TRUE(segs[1].isHiddenAggregate);
}

// A volume root: big 500, mid 300, small hidden 10; 2000 capacity, 800 free.
struct VolumeTree {
    FileNodePtr big = folder("big", {file("b1", 400), file("b2", 100)});
    FileNodePtr mid = file("mid", 300);
    FileNodePtr hidden = file(".h", 10, true);
    FileNodePtr root = folder("/", {mid, hidden, big});
};

TEST(SunburstLayout, VolumeRingReadsChildrenHiddenInaccessibleFree) {
    VolumeTree v;
    // Used space is 2000 - 800 = 1200 and the scan accounts for 810 of it, which leaves 390
    // inaccessible. Over the full 2000 that is 0.39π, followed by 0.8π of free space.
    VolumeContext ctx{
        {.volumeTotalCapacity = 2000, .volumeAvailableCapacity = 800, .enumeratedAllocatedSize = 810}, true};
    auto segs = sunburst(v.root, ctx);
    // These point into segs, which must not change while they are used. The filter is needed
    // because big's children stand between the arcs of ring 1.
    std::vector<const MapSegment*> ring1;
    for (const MapSegment& s : segs)
        if (s.depth == 1)
            ring1.push_back(&s);
    ASSERT_EQ(ring1.size(), 5u);
    struct Expected {
        double start, end; // units of π
    } expected[] = {{0, 0.5}, {0.5, 0.8}, {0.8, 0.81}, {0.81, 1.2}, {1.2, 2.0}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(ring1[i]->startAngle, expected[i].start * kPi, kEps) << i;
        EXPECT_NEAR(ring1[i]->endAngle, expected[i].end * kPi, kEps) << i;
    }
    EXPECT_EQ(ring1[0]->node, v.big);
    EXPECT_EQ(ring1[1]->node, v.mid);
    EXPECT_TRUE(ring1[2]->isHiddenAggregate);
    EXPECT_EQ(ring1[2]->aggregateID, hiddenAggregateID(v.root->id()));
    EXPECT_TRUE(ring1[3]->isInaccessibleSpace);
    EXPECT_FALSE(ring1[3]->aggregateID);
    EXPECT_NEAR(ring1[3]->color.valueF(), kMapStyle.inaccessibleGray, 1e-3);
    EXPECT_TRUE(ring1[4]->isFreeSpace);
    EXPECT_FALSE(ring1[4]->aggregateSize);
    EXPECT_NEAR(ring1[4]->color.valueF(), kMapStyle.freeSpaceGray, 1e-3);
    for (size_t i = 2; i < 5; ++i)
        EXPECT_EQ(ring1[i]->node, v.root);
    // Hues from the top-level list (big 0, mid 1 of 2); big's children in ring 2 follow it.
    expectHue(ring1[0]->color, 0);
    expectHue(ring1[1]->color, 0.5);
    // segs[1] is b1, the first child of big. Its 400 bytes end at 0.4π, so ring 2 is scaled by the
    // volume total of 2000 and not by the scanned 810.
    ASSERT_EQ(segs[1].depth, 2);
    expectHue(segs[1].color, 0);
    EXPECT_NEAR(segs[1].endAngle, 0.4 * kPi, kEps);
}

TEST(SunburstLayout, VolumeRingTotalWithoutFreeSpace) {
    VolumeTree v;
    // Used 1200 covers the scan: total = used, inaccessible 390 closes the circle.
    VolumeContext used{
        {.volumeTotalCapacity = 2000, .volumeAvailableCapacity = 800, .enumeratedAllocatedSize = 810}, false};
    auto segs = sunburst(v.root, used);
    // Without free space the circle stands for 1200 bytes, so big grows from 0.5π to about 0.83π.
    EXPECT_NEAR(segs.front().endAngle, 500.0 / 1200 * kTurn, kEps);
    EXPECT_TRUE(segs.back().isInaccessibleSpace);
    EXPECT_NEAR(segs.back().endAngle, kTurn, kEps);

    // The scan found more than the volume reports used: total = enumerated, no inaccessible.
    VolumeContext over{
        {.volumeTotalCapacity = 2000, .volumeAvailableCapacity = 1500, .enumeratedAllocatedSize = 810},
        false};
    // Used space is 2000 - 1500 = 500, less than the 810 scanned. The difference of -310 must not
    // turn into an arc.
    auto overSegs = sunburst(v.root, over);
    EXPECT_NEAR(overSegs.front().endAngle, 500.0 / 810 * kTurn, kEps);
    for (const MapSegment& s : overSegs)
        EXPECT_FALSE(s.isInaccessibleSpace || s.isFreeSpace);
    EXPECT_TRUE(overSegs.back().isHiddenAggregate);
    EXPECT_NEAR(overSegs.back().endAngle, kTurn, kEps);
}

// The ring total never falls below what ring 1 draws: with free space shown and the
// capacity unreadable the children still fill the circle (instead of vanishing), and
// when the scan found more than the volume reports used the arcs still end at 2π.
TEST(SunburstLayout, VolumeRingTotalNeverFallsBelowTheArcsOfRingOne) {
    VolumeTree v;
    VolumeContext unreadable{
        {.volumeTotalCapacity = 0, .volumeAvailableCapacity = 0, .enumeratedAllocatedSize = 810}, true};
    auto segs = sunburst(v.root, unreadable);
    ASSERT_FALSE(segs.empty());
    EXPECT_EQ(segs.front().node, v.big);
    EXPECT_NEAR(segs.front().endAngle, 500.0 / 810 * kTurn, kEps);
    EXPECT_TRUE(segs.back().isHiddenAggregate);
    EXPECT_NEAR(segs.back().endAngle, kTurn, kEps);

    VolumeContext over{
        {.volumeTotalCapacity = 1000, .volumeAvailableCapacity = 500, .enumeratedAllocatedSize = 810}, true};
    // Used space is 500, but the children and hidden items need 810, so the total is 810 + 500
    // free = 1310 and free space starts at 810 / 1310 of a turn.
    auto overSegs = sunburst(v.root, over);
    ASSERT_TRUE(overSegs.back().isFreeSpace);
    EXPECT_NEAR(overSegs.back().startAngle, 810.0 / 1310 * kTurn, kEps);
    EXPECT_NEAR(overSegs.back().endAngle, kTurn, kEps);
    for (const MapSegment& s : overSegs)
        EXPECT_LE(s.endAngle, kTurn + kEps);
}

TEST(SunburstLayout, VolumeRingDrawsEveryChildAndNothingForAnEmptyVolume) {
    // A one-byte file beside a million bytes covers about 0.0003 points. In a plain folder it
    // would merge into the smaller objects; at a volume root it keeps its own arc.
    std::vector<FileNodePtr> children{file("big", 1'000'000)};
    for (int i = 0; i < 5; ++i)
        children.push_back(file("t" + std::to_string(i), 1));
    auto root = folder("/", children);
    VolumeContext ctx{{.volumeTotalCapacity = 0,
                       .volumeAvailableCapacity = 0,
                       .enumeratedAllocatedSize = root->allocatedSize()},
                      false};
    auto segs = sunburst(root, ctx);
    EXPECT_EQ(segs.size(), 6u); // no minimum arc in the volume ring

    auto empty = folderOfSize("/", 0);
    EXPECT_TRUE(sunburst(empty, VolumeContext{}).empty());
}

} // namespace
} // namespace qv

/*
 * Checks how a folder's children become rectangles: first the squarified placement itself, then
 * the merging, hidden items, volume space, gaps and colours around it. The treemap() helper builds
 * an engine for each call and returns a flat list, in which children ordered by size come before
 * the smaller objects, the hidden items, the inaccessible space and the free space. Expected areas
 * are shares of the view by bytes; a gap is cut from the rectangles, so area checks add it back
 * first. expectSound is the shared guard against missing, non-finite, empty or flipped rectangles.
 */
#include "map/DisplayChild.h"
#include "map/MapHitTest.h"
#include "map/TreemapLayoutEngine.h"
#include "support/LayoutTestTree.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

using test::file;
using test::folder;
using test::folderOfSize;

constexpr double kEps = 1e-9;

std::vector<MapSegment> treemap(const FileNodePtr& node, QRectF rect,
                                std::optional<VolumeContext> volume = {}, double threshold = 0) {
    return TreemapLayoutEngine(threshold, true, kMapStyle).layout(node, volume, rect);
}

void expectRect(const QRectF& r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.x(), x, kEps);
    EXPECT_NEAR(r.y(), y, kEps);
    EXPECT_NEAR(r.width(), w, kEps);
    EXPECT_NEAR(r.height(), h, kEps);
}

// A failed ASSERT_TRUE leaves this helper and not the calling test. An empty list passes, so
// callers also check the number of segments or look for the one they need.
void expectSound(const std::vector<MapSegment>& segs) {
    for (const MapSegment& s : segs) {
        ASSERT_TRUE(s.rect);
        const QRectF& r = *s.rect;
        EXPECT_TRUE(std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
                    std::isfinite(r.height()));
        EXPECT_GT(r.width(), 0);
        EXPECT_GT(r.height(), 0);
    }
}

TEST(TreemapLayout, SquarifyWorkedExample) {
    // The areas add up to 24, the size of the 6 × 4 rectangle. The two sixes share a column of
    // width 12 / 4 = 3; adding the 4 would worsen the worst ratio from 1.5 to 4. The remaining 3 ×
    // 4 is taller than wide, so 4 and 3 form a row of height 7 / 3 across its top. In the last 3 ×
    // 5/3 the entries 2, 2 and 1 each get a column.
    const double areas[] = {6, 6, 4, 3, 2, 2, 1};
    auto rects = TreemapLayoutEngine::squarify(areas, QRectF(0, 0, 6, 4), 0);
    ASSERT_EQ(rects.size(), 7u);
    expectRect(rects[0], 0, 0, 3, 2);
    expectRect(rects[1], 0, 2, 3, 2);
    expectRect(rects[2], 3, 0, 12.0 / 7, 7.0 / 3);
    expectRect(rects[3], 3 + 12.0 / 7, 0, 9.0 / 7, 7.0 / 3);
    expectRect(rects[4], 3, 7.0 / 3, 1.2, 5.0 / 3);
    expectRect(rects[5], 4.2, 7.0 / 3, 1.2, 5.0 / 3);
    expectRect(rects[6], 5.4, 7.0 / 3, 0.6, 5.0 / 3);
}

TEST(TreemapLayout, EqualWorstRatiosJoinTheRowAndTheGapInsetsEveryRectangle) {
    // Alone, a would be a 50 × 100 column with ratio 2. Together with b, both become 100 × 50,
    // again ratio 2. A tie joins the row, so b lies below a and not beside it.
    auto a = file("a", 50), b = file("b", 50);
    auto root = folder("root", {a, b});
    auto segs = treemap(root, QRectF(10, 20, 100, 100));
    ASSERT_EQ(segs.size(), 2u);
    // Half a gap comes off every side, so neighbours are a full gap apart and the outer edge keeps
    // half of one.
    const double h = kMapStyle.treemapGap / 2;
    expectRect(*segs[0].rect, 10 + h, 20 + h, 100 - 2 * h, 50 - 2 * h);
    expectRect(*segs[1].rect, 10 + h, 70 + h, 100 - 2 * h, 50 - 2 * h);
    for (const MapSegment& s : segs) {
        EXPECT_EQ(s.depth, 1);
        EXPECT_EQ(s.startAngle, 0);
        EXPECT_EQ(s.outerRadius, 0);
        EXPECT_TRUE(s.isNodeSegment());
        EXPECT_NEAR(s.color.hsvSaturationF(), 0.875, 1e-3);
        EXPECT_NEAR(s.color.valueF(), 0.95, 1e-3);
    }
    EXPECT_NEAR(segs[1].color.hsvHueF(), 0.5, 1e-3);
}

TEST(TreemapLayout, NothingToDrawGivesNoSegments) {
    auto root = folder("root", {file("a", 10)});
    EXPECT_TRUE(treemap(root, QRectF(0, 0, 0, 100)).empty());
    EXPECT_TRUE(treemap(root, QRectF(0, 0, 100, -1)).empty());
    EXPECT_TRUE(treemap(file("f", 100), QRectF(0, 0, 100, 100)).empty());
    EXPECT_TRUE(treemap(folder("z", {file("z", 0)}), QRectF(0, 0, 100, 100)).empty());
    EXPECT_TRUE(treemap(nullptr, QRectF(0, 0, 100, 100)).empty());
}

TEST(TreemapLayout, ThresholdSumsSmallChildrenIntoOneSmallerObjectsRectangle) {
    // The bytes add up to 100, so the limit is 5. The file of exactly 5 bytes stays, since merging
    // needs a share below the threshold; d and e fall under it and sum to 7.
    auto root = folder(
        "root", {file("d", 4), file("a", 50), file("e", 3), file("b", 30), file("c", 8), file("five", 5)});
    auto segs = treemap(root, QRectF(0, 0, 400, 400), {}, 0.05);
    ASSERT_EQ(segs.size(), 5u);
    const char* names[] = {"a", "b", "c", "five"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(segs[i].node->name(), names[i]);
    const MapSegment& smaller = segs[4];
    EXPECT_TRUE(smaller.isGroupedSmallerObjects);
    EXPECT_EQ(smaller.node, root);
    EXPECT_EQ(smaller.aggregateID, smallerObjectsAggregateID(root->id()));
    EXPECT_EQ(smaller.aggregateSize, 7);
    EXPECT_NEAR(smaller.color.alphaF(), kMapStyle.smallerObjectsOpacity, 1e-3);
    EXPECT_NEAR(smaller.color.hsvHueF(), 0, 1e-3);
}

TEST(TreemapLayout, HiddenItemsComeAfterTheSmallerObjects) {
    // Of 1000 bytes, tiny has 9% and merges under the 20% threshold. The hidden file has 1%, yet
    // it stays out of that sum and keeps its own aggregate.
    auto root = folder("root", {file(".h", 10, true), file("a", 900), file("tiny", 90)});
    auto segs = treemap(root, QRectF(0, 0, 400, 400), {}, 0.2);
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[0].node->name(), "a");
    EXPECT_TRUE(segs[1].isGroupedSmallerObjects);
    EXPECT_TRUE(segs[2].isHiddenAggregate);
    EXPECT_EQ(segs[2].aggregateID, hiddenAggregateID(root->id()));
    EXPECT_EQ(segs[2].aggregateSize, 10);
    EXPECT_NEAR(segs[2].color.valueF(), kMapStyle.hiddenItemsGray, 1e-3);
}

TEST(TreemapLayout, FocusedSubfolderUsesItsBranchHueAndTheTopLevelCount) {
    // The hue comes from the root's list and not from the focused folder's: sub, with 100 bytes,
    // is second of four, so both its files get 1/4.
    auto sub = folder("sub", {file("s1", 60), file("s2", 40)});
    auto root = folder("root", {file("first", 500), sub, file("third", 50), file("fourth", 40)});
    auto segs = treemap(sub, QRectF(0, 0, 300, 300));
    ASSERT_EQ(segs.size(), 2u);
    for (const MapSegment& s : segs)
        EXPECT_NEAR(s.color.hsvHueF(), 1 / 4.0, 1e-3);
}

TEST(TreemapLayout, CloudPlaceholdersArePaler) {
    auto root = folder("root", {file("p", 60, false, CloudStatus::cloudPlaceholder), file("q", 40)});
    auto segs = treemap(root, QRectF(0, 0, 300, 300));
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_NEAR(segs[0].color.hsvSaturationF(), 0.21875, 1e-3);
    EXPECT_NEAR(segs[1].color.hsvSaturationF(), 0.875, 1e-3);
}

TEST(TreemapLayout, VolumeRootEndsWithInaccessibleAndFreeSpace) {
    // The children hold 1491 + 30 + 400 = 1921 bytes and the volume uses 4000, which leaves 2079
    // inaccessible. The 18 segments are hiddenBig, 14 files, the hidden items, the inaccessible
    // space and the free space.
    std::vector<FileNodePtr> children;
    for (int i = 0; i < 14; ++i)
        children.push_back(file("c" + std::to_string(i), 100 + i));
    children.push_back(file(".h", 30, true));
    children.push_back(folder("hiddenBig", {file("x", 400)}, true)); // too big to group; not top level
    auto root = folder("/", children);
    const int64_t enumerated = root->allocatedSize();
    VolumeContext ctx{{.volumeTotalCapacity = 10000,
                       .volumeAvailableCapacity = 6000,
                       .enumeratedAllocatedSize = enumerated},
                      true};
    auto segs = treemap(root, QRectF(0, 0, 800, 600), ctx);
    ASSERT_EQ(segs.size(), 18u);
    EXPECT_EQ(segs[0].node->name(), "hiddenBig");
    EXPECT_EQ(segs[1].node->name(), "c13");
    EXPECT_TRUE(segs[15].isHiddenAggregate);
    EXPECT_TRUE(segs[16].isInaccessibleSpace);
    EXPECT_FALSE(segs[16].aggregateID);
    EXPECT_NEAR(segs[16].color.valueF(), kMapStyle.inaccessibleGray, 1e-3);
    EXPECT_TRUE(segs[17].isFreeSpace);
    EXPECT_NEAR(segs[17].color.valueF(), kMapStyle.freeSpaceGray, 1e-3);
    // Areas follow bytes: free space is 6000 of 10000.
    const QRectF& free = *segs[17].rect;
    // Adding one gap to each side undoes the inset, which gives 0.6 × 480000 = 288000. Multiplying
    // long sides enlarges their rounding errors, hence a wider tolerance than kEps.
    const double h = kMapStyle.treemapGap;
    EXPECT_NEAR((free.width() + h) * (free.height() + h), 0.6 * 800 * 600, 1e-6);
    // Hue count = the root's 15 node entries; hues come from the top-level list, where
    // the hidden folder is absent (index 0) and c13 leads.
    EXPECT_NEAR(segs[1].color.hsvHueF(), 0, 1e-3);
    // Fifteen entries are more than the twelve hues, so the step is 1/12 and not 1/15.
    EXPECT_NEAR(segs[2].color.hsvHueF(), 1 / 12.0, 1e-3);

    ctx.showFreeSpace = false;
    auto noFree = treemap(root, QRectF(0, 0, 800, 600), ctx);
    ASSERT_EQ(noFree.size(), 17u);
    EXPECT_TRUE(noFree.back().isInaccessibleSpace);
}

// At a volume root the inaccessible and free space follow the children and the hidden
// items, however large they are. Placed in that order, a run of tiny children opened a
// row along the whole side, the hidden items and the space after them joined it, and
// the hidden-items rectangle was left a strip too thin to see or click.
TEST(TreemapLayout, VolumeRootGivesTheHiddenItemsAnOpenableRectangle) {
    std::vector<FileNodePtr> children{folder("Photos", {file("a.jpg", 30'000'000)}),
                                      folder("Music", {file("b.flac", 15'000'000)}),
                                      folder("Documents", {file("c.pdf", 8'000'000)}),
                                      file("notes.db", 2'000'000), file("misc.zip", 1'000'000)};
    for (int i = 0; i < 25; ++i)
        children.push_back(file("tiny" + std::to_string(i), 100));
    for (int i = 0; i < 20; ++i)
        children.push_back(file("._" + std::to_string(i), 30'000, true)); // 600 kB of hidden items
    auto root = folder("", children);
    const int64_t enumerated = root->allocatedSize();
    // Wide and tall views are both needed, because the side along which a row is opened depends on
    // the shape of the space left.
    struct Case {
        QRectF rect;
        bool showFree;
    } cases[] = {
        {QRectF(12, 12, 776, 576), true},  {QRectF(12, 12, 776, 576), false},
        {QRectF(12, 12, 1076, 500), true}, {QRectF(12, 12, 1076, 500), false},
        {QRectF(12, 12, 400, 700), true},  {QRectF(12, 12, 400, 700), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rect.width() << "x" << c.rect.height() << " free " << c.showFree);
        VolumeContext ctx{{.volumeTotalCapacity = 100'000'000,
                           .volumeAvailableCapacity = 40'000'000,
                           .enumeratedAllocatedSize = enumerated},
                          c.showFree};
        auto segs = treemap(root, c.rect, ctx);
        expectSound(segs);
        auto hidden =
            std::find_if(segs.begin(), segs.end(), [](const MapSegment& s) { return s.isHiddenAggregate; });
        ASSERT_NE(hidden, segs.end());
        EXPECT_EQ(hidden->aggregateSize, 600'000);
        EXPECT_EQ(segs.back().isFreeSpace, c.showFree) << "the segments keep their order";
        const QRectF& r = *hidden->rect;
        // This compares addresses, since the hit test returns a pointer into segs. It fails too if
        // another segment is found at the hidden items' centre.
        EXPECT_EQ(treemapSegmentAt(segs, r.center()), &*hidden);
        // Its whole share of the area, in a shape that can be pointed at.
        const double g = kMapStyle.treemapGap;
        // The area stands for the whole capacity when free space is shown and for the used 60
        // million bytes otherwise. For 776 × 576 with free space, 446976 × 0.006 gives about 2682
        // square points.
        const double share = c.rect.width() * c.rect.height() * 600'000 / (c.showFree ? 100e6 : 60e6);
        EXPECT_NEAR((r.width() + g) * (r.height() + g), share, 1e-6 * share);
        // With the area fixed, a short side of at least a third of its square root keeps the long
        // side within three times that root, so the ratio is at most 9. For 2682 square points the
        // short side must reach about 17.3.
        EXPECT_GE(std::min(r.width(), r.height()) + g, std::sqrt(share) / 3);
    }
}

// Zero-byte children at threshold 0 used to become rectangles of width -treemapGap
// drawn into the gaps, and an entry of no area pulled every later one into its row.
TEST(TreemapLayout, ZeroByteChildrenGetNoRectangleAndDoNotDisturbTheOthers) {
    auto a = file("a", 600), b = file("b", 400);
    auto root = folder("root", {file("z1", 0), a, file(".h", 15, true), file("z2", 0), b});
    auto segs = treemap(root, QRectF(0, 0, 300, 200));
    expectSound(segs);
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[0].node, a);
    EXPECT_EQ(segs[1].node, b);
    EXPECT_TRUE(segs[2].isHiddenAggregate);

    VolumeContext ctx{{.volumeTotalCapacity = 3000,
                       .volumeAvailableCapacity = 1000,
                       .enumeratedAllocatedSize = root->allocatedSize()},
                      true};
    auto volume = treemap(root, QRectF(0, 0, 300, 200), ctx);
    expectSound(volume);
    ASSERT_EQ(volume.size(), 5u); // a, b, hidden, inaccessible, free
    // The free space still gets its share instead of being squeezed into a zero row.
    const QRectF& free = *volume.back().rect;
    const double g = kMapStyle.treemapGap;
    EXPECT_NEAR((free.width() + g) * (free.height() + g), 300.0 * 200 / 3, 1e-6);
}

// A side at zero or below is never divided by: no NaN, no flipped rectangle.
TEST(TreemapLayout, DegenerateSidesLeaveEntriesOutInsteadOfFlippingThem) {
    // Two of the areas are positive, so a null result for them comes from the bad side and not
    // from an empty entry. QRectF::isNull needs both sides to be zero, so a negative width would
    // fail.
    const double areas[] = {5, 0, 3, 0};
    for (QRectF r : {QRectF(0, 0, 0, 10), QRectF(0, 0, 10, 0), QRectF(0, 0, -5, 10)}) {
        for (const QRectF& out : TreemapLayoutEngine::squarify(areas, r, 2.0))
            EXPECT_TRUE(out.isNull());
    }
    // Narrower than the gap: every rectangle would come out negative, none is returned.
    auto root = folder("root", {file("a", 500), file("b", 300), file("c", 200)});
    EXPECT_TRUE(treemap(root, QRectF(0, 0, 2, 400)).empty());
    // At width 4 the three entries stack, each across the full width, because sharing a row would
    // make them thinner still. What the gap leaves of that width is positive, so none is dropped.
    auto thin = treemap(root, QRectF(0, 0, 4, 400));
    expectSound(thin);
    EXPECT_EQ(thin.size(), 3u);
}

TEST(TreemapLayout, ChildrenTooSmallToShowJoinTheSmallerObjects) {
    // Ten of 110000 bytes on 10000 square points is about 0.9. The threshold is 0, so the size on
    // screen alone causes the merge; together the thousand files cover about 909 square points and
    // can be shown.
    std::vector<FileNodePtr> children{file("big", 100'000)};
    for (int i = 0; i < 1000; ++i)
        children.push_back(file("t" + std::to_string(i), 10)); // about 0.9 pt² each, below one gap²
    auto root = folder("root", children);
    auto segs = treemap(root, QRectF(0, 0, 100, 100));
    expectSound(segs);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].node->name(), "big");
    EXPECT_TRUE(segs[1].isGroupedSmallerObjects);
    EXPECT_EQ(segs[1].aggregateSize, 10000);
}

} // namespace
} // namespace qv

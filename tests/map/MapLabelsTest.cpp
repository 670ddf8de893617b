/*
 * Covers how the map labels its segments: which text a segment gets, how long names are shortened,
 * which segments earn a label, where labels, badges and the hub's name go and which text colour is
 * readable. Segments are built by hand with fixed angles, radii or rectangles, so the expected
 * coordinates can be worked out on paper. The text width for the hub's name comes from a function
 * the test passes in, which keeps fonts out of the result.
 */
#include "map/MapLabels.h"

#include "items/SizeText.h"
#include "map/MapStyle.h"
#include "support/LayoutTestTree.h"

#include <gtest/gtest.h>

#include <numbers>
#include <set>

namespace qv {
namespace {

using test::file;
using test::folder;

constexpr double kPi = std::numbers::pi;

// Sunburst segment. With the default radii the middle lies at 125, which the leader and badge
// tests below count on.
MapSegment arc(FileNodePtr node, int depth, double start, double end, double inner = 100,
               double outer = 150) {
    MapSegment s;
    s.node = std::move(node);
    s.depth = depth;
    s.startAngle = start;
    s.endAngle = end;
    s.innerRadius = inner;
    s.outerRadius = outer;
    return s;
}

// Aggregates have no node of their own and carry their parent instead, so code that reads the node
// of an aggregate gets the parent's name and id.
MapSegment aggregateArc(FileNodePtr parent, int depth, double start, double end, int64_t id) {
    MapSegment s = arc(std::move(parent), depth, start, end);
    s.isGroupedSmallerObjects = true;
    s.aggregateID = id;
    s.aggregateSize = 1000;
    return s;
}

MapSegment box(FileNodePtr node, QRectF r) {
    MapSegment s;
    s.node = std::move(node);
    s.rect = r;
    return s;
}

TEST(SegmentLabel, NamesAndSizesFollowTheSegmentKind) {
    auto parent = folder("Parent", {file("a", 10)});
    auto child = file("report.pdf", 1'500'000);
    struct Case {
        const char* what;
        MapSegment segment;
        QString name;
        std::optional<QString> size;
        bool isAggregate;
    };
    // Each special segment uses Parent as its node, so a label taken from the node instead of the
    // flags would read "Parent" and fail.
    MapSegment hidden = arc(parent, 1, 0, 1);
    hidden.isHiddenAggregate = true;
    hidden.aggregateID = -1;
    hidden.aggregateSize = 4096;
    // A missing aggregateSize must give no size line; falling back to the node would show the
    // parent's size.
    MapSegment hiddenWithoutSize = hidden;
    hiddenWithoutSize.aggregateID.reset();
    hiddenWithoutSize.aggregateSize.reset();
    MapSegment smaller = aggregateArc(parent, 1, 0, 1, -2);
    MapSegment inaccessible = arc(parent, 1, 0, 1);
    inaccessible.isInaccessibleSpace = true;
    MapSegment freeSpace = arc(parent, 1, 0, 1);
    freeSpace.isFreeSpace = true;
    const Case cases[] = {
        {"hidden", hidden, "Hidden items", byteCountText(4096), true},
        {"hidden without size", hiddenWithoutSize, "Hidden items", std::nullopt, true},
        {"smaller", smaller, "Smaller objects", byteCountText(1000), true},
        {"inaccessible", inaccessible, "Inaccessible Space", std::nullopt, true},
        {"free", freeSpace, "Free Space", std::nullopt, true},
        {"node", arc(child, 1, 0, 1), "report.pdf", byteCountText(1'500'000), false},
    };
    for (const Case& c : cases) {
        const SegmentLabel label = segmentLabel(c.segment);
        EXPECT_EQ(label.name, c.name) << c.what;
        EXPECT_EQ(label.size, c.size) << c.what;
        EXPECT_EQ(label.isAggregate, c.isAggregate) << c.what;
    }
}

TEST(SegmentLabel, NamesThatAreNotUtf8AreShownWithReplacementCharacters) {
    // A lone 0xE9 byte followed by a dot is not valid UTF-8. It becomes U+FFFD, whose three UTF-8
    // bytes are EF BF BD.
    auto odd = file("caf\xe9.txt", 10);
    EXPECT_EQ(segmentLabel(arc(odd, 1, 0, 1)).name, QString::fromUtf8("caf\xef\xbf\xbd.txt"));
}

TEST(LabelText, SunburstNamesOver28CharactersKeepTheirEnds) {
    const QString name28 = QString(28, QChar('a'));
    EXPECT_EQ(shortenedSunburstName(name28), name28);
    // 29 characters are one over the limit: the first 20 and the last 10 are kept around the
    // ellipsis, which gives 31, with the t in both halves.
    const QString name29 = QStringLiteral("abcdefghijklmnopqrstuvwxyz012");
    const QString shortened = shortenedSunburstName(name29);
    EXPECT_EQ(shortened.size(), 31);
    EXPECT_EQ(shortened,
              QStringLiteral("abcdefghijklmnopqrst") + QChar(0x2026) + QStringLiteral("tuvwxyz012"));
    // A letter with a combining accent is one character: 28 of them stay whole.
    QString accented;
    // 28 letters with accents take 56 QChars, so a limit counted with size() would cut this name.
    for (int i = 0; i < 28; ++i)
        accented += QStringLiteral("e\u0301");
    EXPECT_EQ(shortenedSunburstName(accented), accented);
}

TEST(LabelText, MiddleTruncationKeepsSixtyFivePercentInFront) {
    // The limit counts the kept characters without the ellipsis. 65 % of 10 is 6.5, rounded down
    // to 6 in front, which leaves 4 at the end; with a limit of 1 the front gets 0 and the last
    // character stays.
    EXPECT_EQ(middleTruncated(QStringLiteral("abcdefghijklmnopqrst"), 10),
              QStringLiteral("abcdef") + QChar(0x2026) + QStringLiteral("qrst"));
    EXPECT_EQ(middleTruncated(QStringLiteral("abcdef"), 1), QString(QChar(0x2026)) + QStringLiteral("f"));
    EXPECT_EQ(middleTruncated(QStringLiteral("abcdef"), 0), QString(QChar(0x2026)));
}

TEST(HubName, UsesTheLargestSizeThatFitsThenTruncatesAtEleven) {
    // Every character is as wide as the point size / 2.
    auto width = [](const QString& text, int size) { return double(text.size()) * size / 2.0; };
    EXPECT_EQ(fitHubName(QStringLiteral("Music"), 40, width).pointSize, 15);  // 37.5 wide
    EXPECT_EQ(fitHubName(QStringLiteral("Musics"), 40, width).pointSize, 13); // 45 at 15, 39 at 13
    // 8 characters at 13 points are 52 wide and too much; at 11 they are exactly 44, and a name as
    // wide as the room still fits.
    const HubName eleven = fitHubName(QStringLiteral("Musicsss"), 44, width);
    EXPECT_EQ(eleven.pointSize, 11);
    EXPECT_EQ(eleven.text, QStringLiteral("Musicsss"));

    // 20 characters at 11 points are 110 wide; 60 allows 10 characters plus the ellipsis.
    const HubName cut = fitHubName(QStringLiteral("abcdefghijklmnopqrst"), 60.5, width);
    EXPECT_EQ(cut.pointSize, 11);
    EXPECT_EQ(cut.text, middleTruncated(QStringLiteral("abcdefghijklmnopqrst"), 10));

    // Nothing fits: the shortest form, an ellipsis and the last character.
    EXPECT_EQ(fitHubName(QStringLiteral("abcdefgh"), 1, width).text,
              QString(QChar(0x2026)) + QStringLiteral("h"));
    EXPECT_EQ(fitHubName(QStringLiteral("ab"), 1, width).text, QString(QChar(0x2026)) + QStringLiteral("b"));
}

TEST(SunburstLabels, CandidatesAreFirstRingAggregatesMarkedHoveredAndSelectedSegments) {
    auto parent = folder("P", {file("x", 1)});
    auto ring3 = file("deep", 1);
    auto onList = file("listed", 1);
    auto selected = file("picked", 1);
    MapMarks marks;
    std::set<int64_t> included{onList->id()};
    // Holds included by reference, so the set must live as long as marks is queried.
    marks.isOnCleanupList = [&](int64_t id) { return included.count(id) > 0; };
    marks.selectionID = selected->id();

    // An aggregate in the first ring qualifies without any mark; one ring further out it has to be
    // hovered, as tested below.
    EXPECT_TRUE(isLabelCandidate(aggregateArc(parent, 1, 0, 1, -7), marks));
    EXPECT_FALSE(isLabelCandidate(aggregateArc(parent, 2, 0, 1, -7), marks));
    EXPECT_FALSE(isLabelCandidate(arc(ring3, 3, 0, 1), marks));
    EXPECT_TRUE(isLabelCandidate(arc(onList, 3, 0, 1), marks));
    EXPECT_TRUE(isLabelCandidate(arc(selected, 2, 0, 1), marks));

    marks.highlightedID = ring3->id();
    EXPECT_TRUE(isLabelCandidate(arc(ring3, 3, 0, 1), marks));
    // Aggregates are matched by their aggregate id, not by the id of the parent they carry.
    marks.highlightedID = -7;
    EXPECT_TRUE(isLabelCandidate(aggregateArc(parent, 2, 0, 1, -7), marks));
    // An aggregate is never "selected", even when the selection is its parent's id.
    marks.highlightedID.reset();
    marks.selectionID = parent->id();
    EXPECT_FALSE(isLabelCandidate(aggregateArc(parent, 2, 0, 1, -7), marks));
    // Treemap rectangles are labelled inside themselves, never in columns.
    MapSegment rectAggregate = aggregateArc(parent, 1, 0, 1, -7);
    rectAggregate.rect = QRectF(0, 0, 10, 10);
    EXPECT_FALSE(isLabelCandidate(rectAggregate, marks));
}

// A first-ring smaller-objects arc centred on `angle`, so it is a label candidate.
MapSegment labelledAt(const FileNodePtr& parent, double angle, int64_t id) {
    return aggregateArc(parent, 1, angle - 0.01, angle + 0.01, id);
}

TEST(SunburstLabels, ASquareCanvasHasNoRoomForColumns) {
    auto parent = folder("P", {file("x", 1)});
    const std::vector<MapSegment> segments{labelledAt(parent, 0, -1), labelledAt(parent, kPi, -2)};
    EXPECT_TRUE(placeSunburstLabels(segments, QRectF(0, 0, 500, 500), {}).empty());
}

TEST(SunburstLabels, ColumnsSitBesideTheDiscWithLeadersAndSizes) {
    auto parent = folder("P", {file("x", 1)});
    // 800 x 400: the disc's square spans x 200..600.
    const std::vector<MapSegment> segments{labelledAt(parent, 0, -1), labelledAt(parent, kPi, -2)};
    const auto labels = placeSunburstLabels(segments, QRectF(0, 0, 800, 400), {});
    ASSERT_EQ(labels.size(), 2u);
    const PlacedSunburstLabel& left = labels[0];
    const PlacedSunburstLabel& right = labels[1];
    EXPECT_TRUE(left.isLeftColumn);
    // Margins are 200 wide. The text starts 20 from the disc's square (200 - 20 and 600 + 20), and
    // another 4 stay free at the canvas edge: 200 - 20 - 4 = 176.
    EXPECT_DOUBLE_EQ(left.textEdgeX, 180);
    EXPECT_DOUBLE_EQ(left.columnWidth, 176);
    EXPECT_FALSE(right.isLeftColumn);
    EXPECT_DOUBLE_EQ(right.textEdgeX, 620);
    EXPECT_DOUBLE_EQ(right.columnWidth, 176);
    // One entry per column: its row is centred on the canvas (200 - 18).
    EXPECT_DOUBLE_EQ(right.row.top(), 182);
    // The row is 36 high, from 182 to 218; the name starts 2 below its top and the size 15 below
    // the name.
    EXPECT_DOUBLE_EQ(right.nameTop.y(), 184);
    ASSERT_TRUE(right.size.has_value());
    EXPECT_DOUBLE_EQ(right.sizeTop.y(), 199);
    // The leader runs from the segment's middle (radius 125 at angle 0) to the text edge.
    EXPECT_NEAR(right.leader.p1().x(), 525, 1e-6);
    EXPECT_NEAR(right.leader.p1().y(), 200, 0.01);
    EXPECT_EQ(right.leader.p2(), QPointF(620, 200));
}

TEST(SunburstLabels, NarrowColumnsShowCentredNamesWithoutSizes) {
    auto parent = folder("P", {file("x", 1)});
    // 480 x 400: margins of 40 are too small; 500 x 400 gives 50-point margins and
    // 50 - 20 - 4 = 26-point columns, wide enough for names but not for sizes.
    const std::vector<MapSegment> segments{labelledAt(parent, 0, -1)};
    EXPECT_TRUE(placeSunburstLabels(segments, QRectF(0, 0, 480, 400), {}).empty());
    const auto labels = placeSunburstLabels(segments, QRectF(0, 0, 500, 400), {});
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_DOUBLE_EQ(labels[0].columnWidth, 26);
    EXPECT_FALSE(labels[0].size.has_value());
    EXPECT_DOUBLE_EQ(labels[0].nameTop.y(), labels[0].row.top() + 10.5);
    // 20 points of column are not enough for anything.
    EXPECT_TRUE(placeSunburstLabels(segments, QRectF(0, 0, 488, 400), {}).empty());
}

TEST(SunburstLabels, StraightUpAndDownGoRightAndTheLowestAreDroppedWhenRowsRunOut) {
    auto parent = folder("P", {file("x", 1)});
    // 120 high: (120 - 12) / 36 = 3 rows.
    std::vector<MapSegment> segments;
    // y grows downwards, so pi/2 is straight down and -pi/2 straight up. Their cosine is zero
    // apart from rounding, so its sign must not decide the side: both go right.
    const double angles[] = {kPi / 2, -kPi / 2 + 2 * kPi, 0.3, -0.3 + 2 * kPi, 0.1};
    int64_t id = -1;
    for (double a : angles)
        segments.push_back(labelledAt(parent, a, id--));
    const auto labels = placeSunburstLabels(segments, QRectF(0, 0, 600, 120), {});
    ASSERT_EQ(labels.size(), 3u);
    for (const auto& label : labels)
        EXPECT_FALSE(label.isLeftColumn);
    // Top to bottom on screen: straight up (-pi/2), then -0.3, then 0.1.
    EXPECT_EQ(labels[0].segment, &segments[1]);
    // Only the top three by height on screen survive; 0.3 and straight down are lower and lose
    // their place. Each label points into segments, so the vector must stay alive and unchanged
    // while the labels are used.
    EXPECT_EQ(labels[1].segment, &segments[3]);
    EXPECT_EQ(labels[2].segment, &segments[4]);
    // Three rows centred would start at 60 - 54 = 6, the top margin.
    EXPECT_DOUBLE_EQ(labels[0].row.top(), 6);

    // Under 48 points high there is still one row per side.
    EXPECT_EQ(placeSunburstLabels(segments, QRectF(0, 0, 600, 40), {}).size(), 1u);
}

TEST(TreemapLabels, RoomDependsOnTheKindAndTheSizeLineOnTheHeight) {
    auto node = file("movie.mkv", 5'000'000);
    auto parent = folder("P", {file("x", 1)});
    MapSegment aggregate = aggregateArc(parent, 1, 0, 0, -3);
    aggregate.rect = QRectF(10, 20, 30, 15);
    EXPECT_TRUE(placeTreemapLabel(aggregate, segmentLabel(aggregate)).has_value());
    const MapSegment small = box(node, QRectF(10, 20, 30, 15));
    EXPECT_FALSE(placeTreemapLabel(small, segmentLabel(small)).has_value());

    // A height of 29 leaves room for the name alone; at 30 the size joins it, 14 points below the
    // name.
    const MapSegment lowBox = box(node, QRectF(10, 20, 100, 29));
    const auto low = placeTreemapLabel(lowBox, segmentLabel(lowBox));
    ASSERT_TRUE(low.has_value());
    EXPECT_FALSE(low->size.has_value());
    EXPECT_EQ(low->nameTop, QPointF(14, 24));
    EXPECT_FALSE(low->usesLabelColors);

    const MapSegment tallBox = box(node, QRectF(10, 20, 100, 30));
    const auto tall = placeTreemapLabel(tallBox, segmentLabel(tallBox));
    ASSERT_TRUE(tall.has_value());
    ASSERT_TRUE(tall->size.has_value());
    EXPECT_EQ(tall->nameTop, QPointF(14, 23));
    EXPECT_EQ(tall->sizeTop, QPointF(14, 37));
    EXPECT_EQ(tall->clip, QRectF(10, 20, 100, 30));

    const auto smallerLabel = placeTreemapLabel(aggregate, segmentLabel(aggregate));
    EXPECT_TRUE(smallerLabel->usesLabelColors);
}

TEST(CheckmarkBadge, GrowsWithTheRoomUpTo18AndVanishesBelow6) {
    auto node = file("a", 1);
    // The diameter is 0.7 of the shorter side, capped at 18: 20 gives 14, 100 would give 70 and is
    // cut to 18, and 8 gives 5.6, too little for a badge. A rectangle's badge sits at its own
    // centre, so the second argument plays no part.
    EXPECT_DOUBLE_EQ(checkmarkBadge(box(node, QRectF(0, 0, 100, 20)), {})->diameter, 14);
    EXPECT_DOUBLE_EQ(checkmarkBadge(box(node, QRectF(0, 0, 100, 200)), {})->diameter, 18);
    EXPECT_FALSE(checkmarkBadge(box(node, QRectF(0, 0, 100, 8)), {}).has_value());
    EXPECT_EQ(checkmarkBadge(box(node, QRectF(0, 0, 100, 20)), {})->center, QPointF(50, 10));
    // Sunburst: the shorter of the arc at the middle radius (125 x 0.08 = 10) and the
    // ring's thickness (50).
    const auto badge = checkmarkBadge(arc(node, 1, 0, 0.08), QPointF(200, 200));
    ASSERT_TRUE(badge.has_value());
    EXPECT_NEAR(badge->diameter, 7, 1e-9);
    EXPECT_NEAR(badge->center.x(), 200 + 125 * std::cos(0.04), 1e-9);
    EXPECT_NEAR(badge->center.y(), 200 + 125 * std::sin(0.04), 1e-9);
}

TEST(HubGeometry, HubNameAndSizeLineNeedGrowingRoom) {
    struct Case {
        double side;
        bool hub, name, size;
    } cases[] = {
        {112, false, false, false}, {113, true, false, false}, {135, true, false, false},
        {136, true, true, false},   {214, true, true, false},  {215, true, true, true},
    };
    for (const Case& c : cases) {
        // The shorter side counts, here the height. Half of it times 0.355 is the hub's radius:
        // 19.9 at 112 and 20.1 at 113, 23.96 at 135 and 24.1 at 136, 37.99 at 214 and 38.2 at 215,
        // so the steps lie at radii of 20, 24 and 38.
        const HubGeometry hub = hubGeometry(QSizeF(c.side + 300, c.side), 0.355);
        EXPECT_EQ(hub.drawsHub, c.hub) << c.side;
        EXPECT_EQ(hub.drawsName, c.name) << c.side;
        EXPECT_EQ(hub.drawsSize, c.size) << c.side;
    }
}

// Every colour the treemap fills with, at every depth, gets a label that reads: white where
// white reaches 4.5:1, otherwise the darker text when it reads better. White on the light
// hues (yellow, lime, light green) used to reach about 1.3:1.
TEST(TreemapLabelColor, EveryFillGetsTheTextThatReadsBetterAndWhiteStaysWhereItReads) {
    const MapStyle& style = kMapStyle;
    int dark = 0;
    int light = 0;
    for (int depth = 1; depth <= 6; ++depth) {
        for (int hue = 0; hue < 12; ++hue) {
            const QColor fill = style.nodeColor(hue, 12, depth, CloudStatus::notApplicable);
            // The fill moved 3.5 % of the way to white in each channel. The label has to read on
            // both colours, so the lower of the two contrasts counts below.
            const QColor sheen = QColor::fromRgbF(fill.redF() + (1 - fill.redF()) * 0.035,
                                                  fill.greenF() + (1 - fill.greenF()) * 0.035,
                                                  fill.blueF() + (1 - fill.blueF()) * 0.035);
            const QColor chosen = treemapLabelColor(sheen, fill);
            const double onWhite = std::min(contrastRatio(Qt::white, sheen), contrastRatio(Qt::white, fill));
            const double onChosen = std::min(contrastRatio(chosen, sheen), contrastRatio(chosen, fill));
            EXPECT_GE(onChosen, onWhite) << "hue " << hue << " depth " << depth;
            // White is kept as soon as it reaches 4.5, even if the dark text would have more
            // contrast.
            if (onWhite >= 4.5) {
                EXPECT_EQ(chosen, QColor(Qt::white)) << "hue " << hue << " depth " << depth;
            }
            EXPECT_GE(onChosen, 3.0) << "hue " << hue << " depth " << depth << ": neither reads";
            (chosen == kDarkTreemapLabel ? dark : light) += 1;
        }
    }
    // Both colours must have been picked at least once, otherwise the loop above would prove only
    // one side of the choice.
    EXPECT_GT(dark, 0);
    EXPECT_GT(light, 0);
    // The hues the fault was seen on.
    for (const QColor fill : {QColor::fromHsvF(1.0f / 6, 0.875f, 0.95f),
                              QColor::fromHsvF(0.25f, 0.875f, 0.95f), QColor::fromHsvF(0.33f, 0.5f, 0.95f)}) {
        EXPECT_LT(contrastRatio(Qt::white, fill), 2.0);
        EXPECT_EQ(treemapLabelColor(fill, fill), kDarkTreemapLabel);
        EXPECT_GE(contrastRatio(kDarkTreemapLabel, fill), 4.5);
    }
    // The ends of the ratio's range: (1 + 0.05) / (0 + 0.05) = 21 for black and white, 1 for equal
    // colours.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::red, Qt::red), 1.0, 1e-9);
}

} // namespace
} // namespace qv

/*
 * Turns map segments into what gets drawn over their shapes: label texts and positions, leader
 * lines, badges, the hub's lines and a readable text colour. In the sunburst, sunburstLabelEntries
 * picks the segments to label and takes their texts from segmentLabel, then placeSunburstLabels
 * arranges them in two columns. In the treemap, a finished SegmentLabel goes into
 * placeTreemapLabel one rectangle at a time. Long names are cut between grapheme clusters, so a
 * letter keeps its combining marks. Nothing is remembered between calls.
 */
#include "map/MapLabels.h"

#include "items/SizeText.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

const QString kEllipsis = QString(QChar(0x2026));

// Offsets of the grapheme cluster boundaries of `text`, 0 and text.size() included.
std::vector<qsizetype> graphemeBoundaries(const QString& text) {
    // Offsets count UTF-16 units: "a", an emoji stored as a surrogate pair and "b" give 0, 1, 3,
    // 4. There is one entry more than there are clusters, so callers subtract 1 to count them.
    std::vector<qsizetype> bounds{0};
    if (text.isEmpty())
        return bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary returns -1 when no boundary is left, which ends the loop.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        bounds.push_back(at);
    if (bounds.back() != text.size())
        bounds.push_back(text.size());
    return bounds;
}

// The first `first` and the last `last` grapheme clusters around an ellipsis.
QString keepEnds(const QString& text, const std::vector<qsizetype>& bounds, int first, int last) {
    const int count = int(bounds.size()) - 1;
    // Clamping keeps both indexes inside `bounds`. Empty text has a count of 0 and comes out as
    // the ellipsis alone.
    first = std::clamp(first, 0, count);
    last = std::clamp(last, 0, count);
    // For "abcde" with first 1 and last 2 the tail starts at bounds[3], giving "a…de".
    return text.left(bounds[size_t(first)]) + kEllipsis + text.mid(bounds[size_t(count - last)]);
}

} // namespace

bool isHovered(const MapSegment& segment, std::optional<int64_t> highlightedID) {
    if (!highlightedID)
        return false;
    // An aggregate id decides alone: if it differs from the highlighted id, the node is not
    // consulted.
    if (segment.aggregateID)
        return *segment.aggregateID == *highlightedID;
    return segment.isNodeSegment() && segment.node && segment.node->id() == *highlightedID;
}

bool isSelected(const MapSegment& segment, std::optional<int64_t> selectionID) {
    return selectionID && segment.isNodeSegment() && segment.node && segment.node->id() == *selectionID;
}

bool isMarkedForCleanup(const MapSegment& segment, const MapMarks& marks) {
    return segment.isNodeSegment() && segment.node && marks.onCleanupList(segment.node->id());
}

QString displayNameText(std::string_view rawName) {
    // The length is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(rawName.data(), qsizetype(rawName.size()));
}

namespace {

double relativeLuminance(const QColor& color) {
    // Undoes the sRGB transfer curve, since the weights below apply to linear light. Alpha plays
    // no part.
    auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The lighter colour goes on top, so the argument order does not matter. The 0.05 also keeps
    // black from dividing by zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor treemapLabelColor(const QColor& lightest, const QColor& darkest) {
    constexpr double kReadable = 4.5;
    const QColor white(Qt::white);
    // A text colour is judged by the end of the fill where it contrasts least.
    const double onWhite = std::min(contrastRatio(white, lightest), contrastRatio(white, darkest));
    if (onWhite >= kReadable)
        return white;
    const double onDark =
        std::min(contrastRatio(kDarkTreemapLabel, lightest), contrastRatio(kDarkTreemapLabel, darkest));
    return onDark > onWhite ? kDarkTreemapLabel : white;
}

SegmentLabel segmentLabel(const MapSegment& segment) {
    auto aggregateSize = [&]() -> std::optional<QString> {
        if (!segment.aggregateSize)
            return std::nullopt;
        return byteCountText(*segment.aggregateSize);
    };
    // The flags come before the node, so a flagged segment gets its fixed text even if it has a
    // node. If several flags are set, the first one tested wins.
    if (segment.isHiddenAggregate)
        return {QCoreApplication::translate("QuorvaView", "Hidden items"), aggregateSize(), true};
    if (segment.isGroupedSmallerObjects)
        return {QCoreApplication::translate("QuorvaView", "Smaller objects"), aggregateSize(), true};
    if (segment.isInaccessibleSpace)
        return {QCoreApplication::translate("QuorvaView", "Inaccessible Space"), std::nullopt, true};
    if (segment.isFreeSpace)
        return {QCoreApplication::translate("QuorvaView", "Free Space"), std::nullopt, true};
    // Neither a flag nor a node: the label has an empty name and no size.
    if (!segment.node)
        return {};
    return {displayNameText(segment.node->name()), byteCountText(segment.node->allocatedSize()), false};
}

QString shortenedSunburstName(const QString& name) {
    const auto bounds = graphemeBoundaries(name);
    if (int(bounds.size()) - 1 <= 28)
        return name;
    return keepEnds(name, bounds, 20, 10);
}

QString middleTruncated(const QString& name, int k) {
    k = std::max(k, 0);
    // The tail takes what the head leaves, so both add up to k, with the ellipsis on top: k = 10
    // keeps 6 and 4.
    const int head = int(std::floor(0.65 * k));
    return keepEnds(name, graphemeBoundaries(name), head, k - head);
}

bool isLabelCandidate(const MapSegment& segment, const MapMarks& marks) {
    if (segment.rect)
        return false;
    if (!segment.isNodeSegment() && segment.depth == 1)
        return true;
    if (isMarkedForCleanup(segment, marks))
        return true;
    // An aggregate deeper than the first ring can still qualify here, by being hovered; selection
    // needs a node segment.
    return isHovered(segment, marks.highlightedID) || isSelected(segment, marks.selectionID);
}

std::vector<SunburstLabelEntry> sunburstLabelEntries(std::span<const MapSegment> segments, QPointF center,
                                                     const MapMarks& marks) {
    std::vector<SunburstLabelEntry> entries;
    for (const MapSegment& segment : segments) {
        if (!isLabelCandidate(segment, marks))
            continue;
        SunburstLabelEntry entry;
        // Points into the caller's span, and the placed labels copy the pointer, so the segments
        // must outlive both.
        entry.segment = &segment;
        entry.label = segmentLabel(segment);
        entry.midAngle = (segment.startAngle + segment.endAngle) / 2;
        const double m = (segment.innerRadius + segment.outerRadius) / 2;
        // y grows downward, so a positive sine lies below the centre: centre (200, 200), radii 60
        // and 100 and angle π/2 give (200, 280).
        entry.massPt =
            QPointF(center.x() + m * std::cos(entry.midAngle), center.y() + m * std::sin(entry.midAngle));
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<PlacedSunburstLabel> placeSunburstLabels(std::span<const MapSegment> segments,
                                                     const QRectF& canvas, const MapMarks& marks,
                                                     const SunburstLabelMetrics& metrics) {
    std::vector<PlacedSunburstLabel> placed;
    const QPointF center = canvas.center();
    std::vector<SunburstLabelEntry> entries = sunburstLabelEntries(segments, center, marks);
    if (entries.empty())
        return placed;

    const double rowH = metrics.rowHeight;
    // At least one row, which also keeps a negative value out of the size_t conversion on a very
    // low canvas. With the default metrics a height of 400 gives floor(388 / 36) = 10 rows.
    const size_t maxRows =
        size_t(std::max(std::floor((canvas.height() - metrics.reservedHeight) / rowH), 1.0));
    // Half the side of the disc's bounding square. On a 600 × 400 canvas it is 200, leaving a
    // margin of 100 on either side.
    const double half = std::min(canvas.width(), canvas.height()) / 2;
    const double leftMargin = (center.x() - half) - canvas.left();
    const double rightMargin = canvas.right() - (center.x() + half);

    std::vector<SunburstLabelEntry> left;
    std::vector<SunburstLabelEntry> right;
    // Straight up and straight down belong to the right column; cos(3π/2) comes out a
    // hair below zero in floating point, which must not send it left.
    for (SunburstLabelEntry& entry : entries)
        (std::cos(entry.midAngle) < -1e-12 ? left : right).push_back(std::move(entry));

    auto placeColumn = [&](std::vector<SunburstLabelEntry>& column, bool isLeft) {
        if (column.empty() || (isLeft ? leftMargin : rightMargin) < metrics.minMargin)
            return;
        std::stable_sort(column.begin(), column.end(),
                         [](const SunburstLabelEntry& a, const SunburstLabelEntry& b) {
                             return a.massPt.y() < b.massPt.y();
                         });
        // Must follow the sort: the cut then drops the lowest entries, whatever made them
        // candidates.
        if (column.size() > maxRows)
            column.resize(maxRows);
        const double edge =
            isLeft ? center.x() - half - metrics.textGap : center.x() + half + metrics.textGap;
        // On that 600 × 400 canvas the left text edge is at 80 and the width is 76, below the
        // default 80 for size lines, so only names show.
        const double width =
            isLeft ? edge - canvas.left() - metrics.edgeGap : canvas.right() - edge - metrics.edgeGap;
        if (width <= metrics.minColumnWidth)
            return;
        // Centres the column on the disc: three rows of 36 around y = 200 start at 146. With the
        // default metrics the upper limit matters only when the single guaranteed row does not
        // really fit.
        const double top =
            std::max(canvas.top() + metrics.topMargin, center.y() - double(column.size()) * rowH / 2);
        for (size_t i = 0; i < column.size(); ++i) {
            const SunburstLabelEntry& entry = column[i];
            PlacedSunburstLabel label;
            label.segment = entry.segment;
            label.isLeftColumn = isLeft;
            label.textEdgeX = edge;
            label.columnWidth = width;
            const double rowTop = top + double(i) * rowH;
            label.row = QRectF(isLeft ? canvas.left() : edge, rowTop, width, rowH);
            label.leader = QLineF(entry.massPt, QPointF(edge, rowTop + rowH / 2));
            const bool showsSize = entry.label.size && width >= metrics.sizeColumnWidth;
            // By default a lone name sits 10.5 below the row's top, centred; with a size the name
            // moves up to 2 and the size starts at 17.
            const double nameTop =
                showsSize ? rowTop + metrics.nameTopWithSize : rowTop + (rowH - metrics.nameHeight) / 2;
            label.nameTop = QPointF(edge, nameTop);
            label.name = shortenedSunburstName(entry.label.name);
            if (showsSize) {
                label.size = entry.label.size;
                label.sizeTop = QPointF(edge, nameTop + metrics.nameHeight);
            }
            label.isAggregate = entry.label.isAggregate;
            placed.push_back(std::move(label));
        }
    };
    placeColumn(left, true);
    placeColumn(right, false);
    return placed;
}

std::optional<PlacedTreemapLabel> placeTreemapLabel(const MapSegment& segment, const SegmentLabel& label) {
    if (!segment.rect)
        return std::nullopt;
    const QRectF& r = *segment.rect;
    const bool fits =
        label.isAggregate ? (r.width() >= 22 && r.height() >= 13) : (r.width() >= 44 && r.height() >= 17);
    if (!fits)
        return std::nullopt;
    PlacedTreemapLabel placed;
    placed.clip = r;
    placed.usesLabelColors = segment.isFreeSpace || segment.isGroupedSmallerObjects;
    // From a height of 30 there is room for two lines, the name 3 and the size 17 below the top.
    // The name is not shortened here; `clip` bounds it.
    const bool showsSize = label.size && r.height() >= 30;
    const double nameTop = showsSize ? r.top() + 3 : r.top() + 4;
    placed.name = label.name;
    placed.nameTop = QPointF(r.left() + 4, nameTop);
    if (showsSize) {
        placed.size = label.size;
        placed.sizeTop = QPointF(r.left() + 4, nameTop + 14);
    }
    return placed;
}

std::optional<BadgeGeometry> checkmarkBadge(const MapSegment& segment, QPointF canvasCenter,
                                            double maxDiameter) {
    QPointF at;
    double room = 0;
    if (segment.rect) {
        at = segment.rect->center();
        room = std::min(segment.rect->width(), segment.rect->height());
    } else {
        const double m = (segment.innerRadius + segment.outerRadius) / 2;
        const double a = (segment.startAngle + segment.endAngle) / 2;
        at = QPointF(canvasCenter.x() + m * std::cos(a), canvasCenter.y() + m * std::sin(a));
        // The smaller of the arc length along the middle radius and the ring's thickness. At
        // radius 80 a span of 0.1 leaves 8, so the diameter is 5.6 and there is no badge.
        room =
            std::min(m * (segment.endAngle - segment.startAngle), segment.outerRadius - segment.innerRadius);
    }
    const double diameter = std::min(std::max(room * 0.7, 0.0), maxDiameter);
    if (diameter < 6)
        return std::nullopt;
    return BadgeGeometry{at, diameter};
}

HubGeometry hubGeometry(QSizeF canvas, double centerHoleRatio) {
    HubGeometry hub;
    hub.radius = std::min(canvas.width(), canvas.height()) * 0.5 * centerHoleRatio;
    const double diameter = 2 * hub.radius;
    // Each line needs the one before it. A 400 × 300 canvas with ratio 0.2 has radius 30 and
    // diameter 60: hub and name, but no size.
    hub.drawsHub = hub.radius >= 20;
    hub.drawsName = hub.drawsHub && diameter >= 48;
    hub.drawsSize = hub.drawsName && diameter >= 76;
    hub.maxTextWidth = 0.82 * diameter;
    return hub;
}

HubName fitHubName(const QString& name, double maxWidth,
                   const std::function<double(const QString&, int)>& widthAt) {
    for (int size : {15, 13, 11}) {
        if (widthAt(name, size) <= maxWidth)
            return {name, size};
    }
    const int n = int(graphemeBoundaries(name).size()) - 1;
    // Too short to search: the ellipsis and the last cluster are returned unmeasured.
    if (n < 3)
        return {middleTruncated(name, 1), 11};
    // Searches for the largest k that fits, assuming width grows with k. k = n is left out, as it
    // would add an ellipsis to a name already too wide. k = 1 is never measured and is the
    // fallback.
    int lo = 1;
    int hi = n - 1;
    while (lo < hi) {
        // Rounds up so that `lo = mid` always advances; rounding down would loop forever at hi =
        // lo + 1. With n = 10 and six clusters fitting, mid goes 5, 7, 6 and the search ends at 6.
        const int mid = (lo + hi + 1) / 2;
        if (widthAt(middleTruncated(name, mid), 11) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    return {middleTruncated(name, lo), 11};
}

} // namespace qv

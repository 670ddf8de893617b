#pragma once

#include "map/MapSegment.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qv {

// What the map marks on its segments besides their colour: the hovered id (a node id
// or an aggregate id), the node last clicked, and the nodes on the cleanup list.
struct MapMarks {
    std::optional<int64_t> highlightedID;
    std::optional<int64_t> selectionID;
    // Whether a node id is on the cleanup list; empty means nothing is.
    std::function<bool(int64_t)> isOnCleanupList;

    bool onCleanupList(int64_t id) const { return isOnCleanupList && isOnCleanupList(id); }
};

// Hovered: the highlighted id is the segment's aggregate id, or (for a node segment)
// its node's id. Selected: a node segment whose node is the selection.
bool isHovered(const MapSegment& segment, std::optional<int64_t> highlightedID);
bool isSelected(const MapSegment& segment, std::optional<int64_t> selectionID);
// A node segment whose node is on the cleanup list.
bool isMarkedForCleanup(const MapSegment& segment, const MapMarks& marks);

// A name as the map shows it: the raw bytes read as UTF-8, invalid sequences replaced.
QString displayNameText(std::string_view rawName);

// The two lines of a segment's label.
struct SegmentLabel {
    QString name;
    std::optional<QString> size;
    bool isAggregate = false;
};

SegmentLabel segmentLabel(const MapSegment& segment);

// Sunburst names longer than 28 characters (grapheme clusters) keep their first 20
// and last 10 around an ellipsis.
QString shortenedSunburstName(const QString& name);

// The first floor(0.65 k) characters of `name`, "…", then the last k - floor(0.65 k)
// (fewer when the name is shorter). Characters are grapheme clusters.
QString middleTruncated(const QString& name, int k);

// Fixed numbers of the sunburst label columns.
struct SunburstLabelMetrics {
    double rowHeight = 36;
    double reservedHeight = 12;  // kept free when counting rows
    double minMargin = 44;       // free room beside the disc a column needs
    double textGap = 20;         // from the disc's bounding square to the text edge
    double edgeGap = 4;          // kept to the canvas edge
    double minColumnWidth = 20;  // a column at most this wide is not drawn
    double sizeColumnWidth = 80; // a column narrower than this shows no size lines
    double topMargin = 6;
    double nameTopWithSize = 2;
    double nameHeight = 15; // the size line starts this far below the name's top
};

// A segment that gets a label in the sunburst: first-ring aggregates, nodes on the
// cleanup list, the hovered and the selected segment. Treemap segments never do.
bool isLabelCandidate(const MapSegment& segment, const MapMarks& marks);

struct SunburstLabelEntry {
    const MapSegment* segment = nullptr;
    SegmentLabel label;
    double midAngle = 0;
    QPointF massPt; // the segment's middle; the leader line starts here
};

std::vector<SunburstLabelEntry> sunburstLabelEntries(std::span<const MapSegment> segments, QPointF center,
                                                     const MapMarks& marks);

// One label of a sunburst column, ready to draw.
struct PlacedSunburstLabel {
    const MapSegment* segment = nullptr;
    bool isLeftColumn = false; // left column: text right-aligned to textEdgeX
    double textEdgeX = 0;
    double columnWidth = 0;
    QRectF row;                  // the label's row
    QLineF leader;               // from the segment's middle to the text edge at the row's middle
    QPointF nameTop;             // (textEdgeX, top of the name line)
    QString name;                // shortened
    std::optional<QString> size; // present when shown
    QPointF sizeTop;             // (textEdgeX, top of the size line) when shown
    bool isAggregate = false;
};

// Both label columns of a sunburst drawn in `canvas`, left column first. Entries go
// left when their middle angle points left (cos < 0), right otherwise; each column is
// ordered top to bottom and keeps as many as fit in rows.
std::vector<PlacedSunburstLabel> placeSunburstLabels(std::span<const MapSegment> segments,
                                                     const QRectF& canvas, const MapMarks& marks,
                                                     const SunburstLabelMetrics& metrics = {});

// A treemap rectangle's label, ready to draw, or none when the rectangle is too small
// (44 × 17 for a node, 22 × 13 for an aggregate).
struct PlacedTreemapLabel {
    QRectF clip;     // the segment's rectangle; the label never draws outside it
    QPointF nameTop; // top-left of the name line
    QString name;
    std::optional<QString> size;
    QPointF sizeTop;              // top-left of the size line when shown
    bool usesLabelColors = false; // free space and smaller objects: the palette's text
                                  // colours; everything else white on the colour
};

std::optional<PlacedTreemapLabel> placeTreemapLabel(const MapSegment& segment, const SegmentLabel& label);

// The contrast ratio of two opaque colours as the accessibility guidelines define it, from
// 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// The text colour of a treemap label (white or near-black) for a rectangle whose fill under
// the label runs from `lightest` to `darkest` (the sheen lightens its top). White stays
// where it reads (4.5:1 against the whole fill); otherwise the colour that reads better
// against the fill's worst part. The light hues (yellow, lime, light green) get the dark
// text.
inline const QColor kDarkTreemapLabel{0x0b, 0x0b, 0x0c};
QColor treemapLabelColor(const QColor& lightest, const QColor& darkest);

// The checkmark badge of a segment on the cleanup list: centred at the segment's middle,
// 0.7 of the room there, at most `maxDiameter`; none under 6 points.
struct BadgeGeometry {
    QPointF center;
    double diameter = 0;
};

std::optional<BadgeGeometry> checkmarkBadge(const MapSegment& segment, QPointF canvasCenter,
                                            double maxDiameter = 18);

// The hub in the sunburst's centre hole and which of its lines fit.
struct HubGeometry {
    double radius = 0;
    bool drawsHub = false;   // radius of at least 20 points
    bool drawsName = false;  // at least 48 points across
    bool drawsSize = false;  // at least 76 points across
    double maxTextWidth = 0; // 0.82 of the diameter
};

HubGeometry hubGeometry(QSizeF canvas, double centerHoleRatio);

// The hub's name line: the name at the first of 15, 13, 11 points (semibold) that fits
// `maxWidth`, otherwise the longest middle-truncated form that fits at 11 points (or
// the shortest form when none does). `widthAt(text, pointSize)` measures one line.
struct HubName {
    QString text;
    int pointSize = 15;
};

HubName fitHubName(const QString& name, double maxWidth,
                   const std::function<double(const QString&, int)>& widthAt);

} // namespace qv

#pragma once

// The shapes the map paints, in its logical coordinates. Internal to the map's
// painting: only map/ files include this.

#include "map/MapSegment.h"
#include "map/MapStyle.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <cmath>

namespace qv::mapdraw {

inline QPointF polar(QPointF center, double radius, double angle) {
    return {center.x() + radius * std::cos(angle), center.y() + radius * std::sin(angle)};
}

inline QRectF circleRect(QPointF center, double radius) {
    return {center.x() - radius, center.y() - radius, 2 * radius, 2 * radius};
}

// Continues `path` along the circle about `center` from angle `from` to `to`.
void arcTo(QPainterPath& path, QPointF center, double radius, double from, double to);

// The arc between two radii and two angles.
QPainterPath sunburstPath(QPointF center, double inner, double outer, double start, double end);
QPainterPath sunburstPath(const MapSegment& segment, QPointF center);

// A rounded rectangle whose corners ease into its sides.
QPainterPath continuousRoundedRect(const QRectF& r, double radius);

// A segment's outline: its rounded rectangle, or its arc.
QPainterPath segmentPath(const MapSegment& segment, QPointF center, const MapStyle& style);

QPainterPath circlePath(QPointF center, double radius);

// The ring between two radii (a circle outline, for instance), for a winding fill.
QPainterPath annulusPath(QPointF center, double inner, double outer);

// The bounding box of an arc between two radii, for skipping what a tile cannot show.
QRectF sunburstBounds(QPointF center, double inner, double outer, double start, double end);

// The area a highlighted segment's white fill and outline cover.
QRectF highlightBounds(const MapSegment& segment, QPointF center, const MapStyle& style);

} // namespace qv::mapdraw

#pragma once

#include "map/MapSegment.h"
#include "map/MapStyle.h"

#include <QPointF>
#include <QRectF>

#include <span>

namespace qv {

// Pure hit tests over the segments a layout returned, for the view's hover and clicks.
// `layoutRect` is the rectangle the sunburst was laid out in (the view's (0, 0, w, h)).

// Whether `point` lies in the sunburst's centre hole: closer to the rectangle's centre
// than min(w, h) / 2 × style.centerHoleRatio.
bool isInSunburstHole(QPointF point, const QRectF& layoutRect, const MapStyle& style = kMapStyle);

// The first segment, in array order, whose ring and angular span contain `point`
// (bounds inclusive); the angle is atan2(dy, dx) brought into [0, 2π), clockwise on
// screen. Null when none does. Segments with a rect are ignored.
const MapSegment* sunburstSegmentAt(std::span<const MapSegment> segments, QPointF point,
                                    const QRectF& layoutRect);

// The first segment, in array order, whose rect contains `point` (left and top edges
// inside, right and bottom edges outside); segments without a rect are skipped.
const MapSegment* treemapSegmentAt(std::span<const MapSegment> segments, QPointF point);

// A point inside the segment, away from its edges: the middle of a treemap rect, or
// the point at the middle angle and middle radius of a sunburst arc.
QPointF segmentMidPoint(const MapSegment& segment, const QRectF& layoutRect);

} // namespace qv

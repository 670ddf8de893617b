/*
 * Finds the segment under a point by plain geometry, and a point inside a given segment. Both
 * searches scan in order and return a pointer into the caller's span, which is valid only as long
 * as that storage.
 */
#include "map/MapHitTest.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

bool isInSunburstHole(QPointF point, const QRectF& layoutRect, const MapStyle& style) {
    const double dx = point.x() - layoutRect.center().x();
    const double dy = point.y() - layoutRect.center().y();
    const double hole = std::min(layoutRect.width(), layoutRect.height()) * 0.5 * style.centerHoleRatio;
    return std::hypot(dx, dy) < hole;
}

const MapSegment* sunburstSegmentAt(std::span<const MapSegment> segments, QPointF point,
                                    const QRectF& layoutRect) {
    const double dx = point.x() - layoutRect.center().x();
    const double dy = point.y() - layoutRect.center().y();
    double angle = std::atan2(dy, dx); // y grows downward: clockwise on screen
    // Straight above the centre atan2 gives -π/2, which becomes 3π/2.
    if (angle < 0)
        angle += 2 * std::numbers::pi;
    const double radius = std::sqrt(dx * dx + dy * dy);
    for (const MapSegment& s : segments) {
        if (s.rect)
            continue;
        // A point on an edge shared by two arcs matches both, and the earlier one wins.
        if (s.innerRadius <= radius && radius <= s.outerRadius && s.startAngle <= angle &&
            angle <= s.endAngle)
            return &s;
    }
    return nullptr;
}

const MapSegment* treemapSegmentAt(std::span<const MapSegment> segments, QPointF point) {
    for (const MapSegment& s : segments) {
        if (!s.rect)
            continue;
        const QRectF& r = *s.rect;
        // With rects spanning 0 to 10 and 10 to 20, x = 10 belongs to the second only.
        if (point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom())
            return &s;
    }
    return nullptr;
}

QPointF segmentMidPoint(const MapSegment& segment, const QRectF& layoutRect) {
    if (segment.rect)
        return segment.rect->center();
    const double angle = (segment.startAngle + segment.endAngle) / 2;
    const double radius = (segment.innerRadius + segment.outerRadius) / 2;
    return layoutRect.center() + QPointF(radius * std::cos(angle), radius * std::sin(angle));
}

} // namespace qv

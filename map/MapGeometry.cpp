#include "map/MapGeometry.h"

#include <algorithm>
#include <limits>
#include <numbers>

namespace qv::mapdraw {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

} // namespace

// Our angles grow clockwise on screen (y down); QPainterPath's grow counter-clockwise
// in degrees, so every angle and sweep changes sign on the way in.
void arcTo(QPainterPath& path, QPointF center, double radius, double from, double to) {
    path.arcTo(circleRect(center, radius), -from * kDegreesPerRadian, -(to - from) * kDegreesPerRadian);
}

// Shapes are filled with the non-zero winding rule throughout, so a stretch where an
// outline overlaps itself stays filled instead of cancelling out.
QPainterPath sunburstPath(QPointF center, double inner, double outer, double start, double end) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(polar(center, outer, start));
    arcTo(path, center, outer, start, end);
    path.lineTo(polar(center, inner, end));
    arcTo(path, center, inner, end, start);
    path.closeSubpath();
    return path;
}

QPainterPath sunburstPath(const MapSegment& segment, QPointF center) {
    return sunburstPath(center, segment.innerRadius, segment.outerRadius, segment.startAngle,
                        segment.endAngle);
}

// The corners ease into the straight sides instead of meeting them at a circle's
// tangent point, like the continuous corners of the desktop's own controls.
QPainterPath continuousRoundedRect(const QRectF& r, double radius) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const double shortSide = std::min(r.width(), r.height());
    radius = std::clamp(radius, 0.0, shortSide / 2);
    if (radius <= 0.01) {
        path.addRect(r);
        return path;
    }
    // How far the curve reaches along each side, and how close its control points stay
    // to the corner: a circle would use (radius, 0.448).
    const double reach = std::min(radius * 1.28, shortSide / 2);
    const double pull = reach * 0.30;
    const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    path.moveTo(l + reach, t);
    path.lineTo(rt - reach, t);
    path.cubicTo(rt - pull, t, rt, t + pull, rt, t + reach);
    path.lineTo(rt, b - reach);
    path.cubicTo(rt, b - pull, rt - pull, b, rt - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + pull, b, l, b - pull, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + pull, l + pull, t, l + reach, t);
    path.closeSubpath();
    return path;
}

QPainterPath segmentPath(const MapSegment& segment, QPointF center, const MapStyle& style) {
    if (segment.rect)
        return continuousRoundedRect(*segment.rect, style.treemapCornerRadius);
    return sunburstPath(segment, center);
}

QPainterPath circlePath(QPointF center, double radius) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(circleRect(center, radius));
    return path;
}

QPainterPath annulusPath(QPointF center, double inner, double outer) {
    QPainterPath path;
    path.addEllipse(circleRect(center, outer));
    path.addEllipse(circleRect(center, std::max(inner, 0.0)));
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

QRectF sunburstBounds(QPointF center, double inner, double outer, double start, double end) {
    double left = std::numeric_limits<double>::max();
    double top = left;
    double right = std::numeric_limits<double>::lowest();
    double bottom = right;
    auto include = [&](QPointF p) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    };
    for (double radius : {inner, outer}) {
        include(polar(center, radius, start));
        include(polar(center, radius, end));
    }
    // The arc bulges out where it passes the axes.
    for (double axis = 0; axis < 4 * std::numbers::pi; axis += std::numbers::pi / 2) {
        if (axis > start && axis < end)
            include(polar(center, outer, axis));
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-2, -2, 2, 2);
}

QRectF highlightBounds(const MapSegment& segment, QPointF center, const MapStyle& style) {
    const double margin = style.selectionStrokeWidth / 2 + 2;
    const QRectF shape = segment.rect ? *segment.rect
                                      : sunburstBounds(center, segment.innerRadius, segment.outerRadius,
                                                       segment.startAngle, segment.endAngle);
    return shape.adjusted(-margin, -margin, margin, margin);
}

} // namespace qv::mapdraw

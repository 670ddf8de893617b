#include "map/MapRenderer.h"

#include "map/MapColors.h"
#include "map/MapGeometry.h"
#include "map/MapPaintPrimitives.h"
#include "map/MapRenderPasses.h"
#include "map/SunburstPainter.h"
#include "map/TreemapPainter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <optional>
#include <vector>

namespace qv::mapdraw {

namespace {

void drawCheckmarkBadge(QPainter& painter, const MapSegment& segment, QPointF center, const MapScene& scene) {
    const std::optional<BadgeGeometry> badge = checkmarkBadge(segment, center);
    if (!badge)
        return;
    const double d = badge->diameter;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(scene.palette.accent, 1.2));
    painter.drawEllipse(circleRect(badge->center, d / 2));
    // The check glyph, drawn as strokes so it needs no symbol font.
    const double g = d * 0.65;
    QPainterPath check;
    check.moveTo(badge->center + QPointF(-0.30 * g, 0.02 * g));
    check.lineTo(badge->center + QPointF(-0.08 * g, 0.24 * g));
    check.lineTo(badge->center + QPointF(0.32 * g, -0.22 * g));
    QPen pen(scene.palette.accent, std::max(g * 0.16, 1.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(check);
}

void paintHighlights(QPainter& painter, const MapScene& scene, QPointF center) {
    const MapStyle& style = *scene.style;
    for (const MapSegment& segment : scene.segments) {
        if (!isHovered(segment, scene.marks.highlightedID) && !isSelected(segment, scene.marks.selectionID))
            continue;
        const QPainterPath path = segmentPath(segment, center, style);
        fillShape(painter, path, white(style.selectionFillOpacity), false);
        strokeShape(painter, path, style.selectionStrokeWidth, white(style.selectionStrokeOpacity));
        // A segment's badge and label lie above its highlight.
        if (isMarkedForCleanup(segment, scene.marks))
            drawCheckmarkBadge(painter, segment, center, scene);
        if (segment.rect)
            drawTreemapLabel(painter, segment, scene);
    }
}

} // namespace

void paintStage(QPainter& painter, const MapScene& scene) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRectF(QPointF(0, 0), scene.size), scene.palette.windowBackground);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!scene.isTreemap)
        drawStageGlow(painter, scene.size, *scene.style);
}

// The segments' shapes: fills, sheen and separators. `visible` is the part of the
// canvas being painted, for painting the layer in strips.
void paintSegmentShapes(QPainter& painter, const MapScene& scene, const QRectF& visible) {
    const QPointF center(scene.size.width() / 2, scene.size.height() / 2);
    if (scene.isTreemap)
        paintTreemapSegments(painter, scene, visible);
    else
        paintSunburstSegments(painter, scene, center, visible);
}

// What the base layer shows on top of the shapes: the cleanup badges, the treemap's
// labels and the sunburst's hub (no label or highlight reaches into the centre hole, so
// it can lie beneath them). Few and mostly text, so painted in one piece.
void paintSegmentMarks(QPainter& painter, const MapScene& scene) {
    const QPointF center(scene.size.width() / 2, scene.size.height() / 2);
    for (const MapSegment& segment : scene.segments) {
        if (isMarkedForCleanup(segment, scene.marks))
            drawCheckmarkBadge(painter, segment, center, scene);
        if (scene.isTreemap && segment.rect)
            drawTreemapLabel(painter, segment, scene);
    }
    if (!scene.isTreemap)
        paintHub(painter, scene, center);
}

} // namespace qv::mapdraw

namespace qv {

using namespace mapdraw;

MapFonts MapFonts::fromBase(const QFont& base) {
    auto make = [&](int pixelSize, QFont::Weight weight) {
        QFont font = base;
        font.setPixelSize(pixelSize);
        font.setWeight(weight);
        return font;
    };
    MapFonts fonts;
    fonts.label = make(11, QFont::Medium);
    fonts.labelSize = make(10, QFont::Normal);
    fonts.sunburstLabel = make(13, QFont::Medium);
    fonts.sunburstLabelSize = make(11, QFont::Normal);
    fonts.hubName = make(15, QFont::DemiBold);
    fonts.hubSize = make(11, QFont::Normal);
    return fonts;
}

void MapRenderer::paintBase(QPainter& painter, const MapScene& scene) {
    painter.save();
    setUpPainter(painter);
    paintStage(painter, scene);
    paintSegmentShapes(painter, scene, QRectF(QPointF(0, 0), scene.size));
    paintSegmentMarks(painter, scene);
    painter.restore();
}

void MapRenderer::paintOverlay(QPainter& painter, const MapScene& scene) {
    painter.save();
    setUpPainter(painter);
    const QPointF center(scene.size.width() / 2, scene.size.height() / 2);
    paintHighlights(painter, scene, center);
    if (!scene.isTreemap)
        paintSunburstLabels(painter, scene);
    painter.restore();
}

QRegion MapRenderer::overlayRegion(const MapScene& scene) {
    QRegion region;
    const QPointF center(scene.size.width() / 2, scene.size.height() / 2);
    for (const MapSegment& segment : scene.segments) {
        if (isHovered(segment, scene.marks.highlightedID) || isSelected(segment, scene.marks.selectionID))
            region += highlightBounds(segment, center, *scene.style).toAlignedRect();
    }
    if (scene.isTreemap)
        return region;
    for (const PlacedSunburstLabel& label :
         placeSunburstLabels(scene.segments, QRectF(QPointF(0, 0), scene.size), scene.marks)) {
        // Names are not clipped to their column and may run past it.
        QRectF text = label.row;
        if (label.isLeftColumn)
            text.setLeft(0);
        else
            text.setRight(scene.size.width());
        region += text.adjusted(-2, -2, 2, 2).toAlignedRect();
        region +=
            QRectF(label.leader.p1(), label.leader.p2()).normalized().adjusted(-2, -2, 2, 2).toAlignedRect();
    }
    return region;
}

void MapRenderer::paintFrame(QPainter& painter, const MapScene& scene) {
    paintBase(painter, scene);
    paintOverlay(painter, scene);
}

} // namespace qv

#include "map/TreemapPainter.h"

#include "map/MapColors.h"
#include "map/MapGeometry.h"
#include "map/MapPaintPrimitives.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <optional>

namespace qv::mapdraw {

namespace {

// Below this side a treemap rectangle's sheen cannot be seen (its strongest white is
// 3.5 %), and it is left out.
constexpr double kTreemapSheenMinSide = 8;

// Below this side a treemap rectangle's rounded corners cannot be seen, and it is
// drawn as a plain rectangle, which Qt fills several times faster.
constexpr double kTreemapPlainRectSide = 6;

// Colour `over` composed on the opaque `under`.
QColor composedOver(const QColor& over, const QColor& under) {
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                            float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)), 1.0f);
}

// The text colour of a coloured rectangle's label, chosen against the fill as drawn: its
// colour on the window's background, lightened by the sheen at the top and by the hover or
// selection highlight when it has one.
QColor treemapLabelColorFor(const MapSegment& segment, const MapScene& scene) {
    const MapStyle& style = *scene.style;
    QColor darkest = composedOver(baseColor(segment), scene.palette.windowBackground);
    if (isHovered(segment, scene.marks.highlightedID) || isSelected(segment, scene.marks.selectionID))
        darkest = underWhite(darkest, style.selectionFillOpacity);
    const QColor lightest = underWhite(darkest, style.segmentGradientDepth * 0.26);
    return treemapLabelColor(lightest, darkest);
}

} // namespace

void drawTreemapLabel(QPainter& painter, const MapSegment& segment, const MapScene& scene) {
    // Most rectangles of a large folder are too small for any label: leave them before
    // their texts are made.
    if (!segment.rect || segment.rect->width() < 22 || segment.rect->height() < 13)
        return;
    const std::optional<PlacedTreemapLabel> label = placeTreemapLabel(segment, segmentLabel(segment));
    if (!label)
        return;
    const QColor onFill = label->usesLabelColors ? QColor() : treemapLabelColorFor(segment, scene);
    const bool isWhite = !label->usesLabelColors && onFill == QColor(Qt::white);
    const QColor primary = label->usesLabelColors ? scene.palette.label : onFill;
    const QColor secondary = label->usesLabelColors ? scene.palette.secondaryLabel : withAlpha(onFill, 0.75);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setClipRect(label->clip, Qt::IntersectClip);
    if (isWhite) {
        // White text keeps a faint shadow, which lifts it off the sheen at the top.
        const QPointF drop(0, 0.75);
        painter.setPen(withAlpha(Qt::black, 0.3));
        drawTextTopLeft(painter, scene.fonts->label, label->nameTop + drop, label->name);
        if (label->size)
            drawTextTopLeft(painter, scene.fonts->labelSize, label->sizeTop + drop, *label->size);
    }
    painter.setPen(primary);
    drawTextTopLeft(painter, scene.fonts->label, label->nameTop, label->name);
    if (label->size) {
        painter.setPen(secondary);
        drawTextTopLeft(painter, scene.fonts->labelSize, label->sizeTop, *label->size);
    }
    painter.restore();
}

void paintTreemapSegments(QPainter& painter, const MapScene& scene, const QRectF& visible) {
    const MapStyle& style = *scene.style;
    const double inset = style.separatorStrokeWidth / 2;
    const double sheen = style.segmentGradientDepth * 0.26;
    for (const MapSegment& segment : scene.segments) {
        if (!segment.rect || !visible.intersects(segment.rect->adjusted(-1, -1, 1, 1)))
            continue;
        const QRectF& r = *segment.rect;
        const QColor color = baseColor(segment);
        const bool opaque = color.alpha() == 255;
        const double shortSide = std::min(r.width(), r.height());
        const QRectF lineRect = r.adjusted(inset, inset, -inset, -inset);
        if (shortSide < kTreemapPlainRectSide) {
            painter.setCompositionMode(opaque ? QPainter::CompositionMode_Source
                                              : QPainter::CompositionMode_SourceOver);
            painter.fillRect(r, color);
            if (lineRect.width() > 0 && lineRect.height() > 0) {
                setSeparatorPen(painter, style, color);
                painter.drawRect(lineRect);
            }
        } else {
            const QPainterPath path = continuousRoundedRect(r, style.treemapCornerRadius);
            if (shortSide >= kTreemapSheenMinSide) {
                QLinearGradient gradient(QPointF(r.center().x(), r.top()),
                                         QPointF(r.center().x(), r.bottom()));
                if (opaque) {
                    // White over an opaque colour is an opaque colour: one fill does both.
                    gradient.setColorAt(0, underWhite(color, sheen));
                    gradient.setColorAt(0.85, color);
                    gradient.setColorAt(1, color);
                    fillShape(painter, path, gradient, true);
                } else {
                    fillShape(painter, path, color, false);
                    gradient.setColorAt(0, white(sheen));
                    gradient.setColorAt(0.85, white(0));
                    gradient.setColorAt(1, white(0));
                    fillShape(painter, path, gradient, false);
                }
            } else {
                fillShape(painter, path, color, opaque);
            }
            setSeparatorPen(painter, style, color);
            painter.drawPath(continuousRoundedRect(lineRect, style.treemapCornerRadius - inset));
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

} // namespace qv::mapdraw
